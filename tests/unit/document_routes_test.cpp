/*
 * Drives the document and category endpoints over HTTPS the way a LAN client does, then compares
 * the answers with the archive folder on disk and with rows in the database. Storing a file and
 * registering it are two steps: an upload writes bytes into the archive and answers a name and
 * path, and a document exists once that path is posted to /api/documents. The fixture's call runs
 * the same services as the desktop user does, so a test can set one path from either side and
 * compare what the LAN may then read. Category 1, made before each test, is the one the documents
 * are filed under.
 */
#include "support/lan_route_test.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <future>
#include <regex>

namespace quorbel {
namespace {

using commands::Json;
using testing::HttpReply;
using testing::HttpRequest;
using testing::HttpsClient;
using Verb = testing::http::verb;
using Field = testing::http::field;

// The same text has to stand in the Content-Type header and in the body, where two hyphens precede
// it and two more follow the last one.
constexpr char const* kBoundary = "QuorbelBoundary";

// Opens a part but doesn't close the form, so that several parts can be joined before the final
// delimiter. The disposition_extra text is pasted in raw and has to bring its own leading
// semicolon; left empty, the part has no file name.
std::string form_part(std::string const& name, std::string const& disposition_extra, std::string const& content)
{
    // The line break after the content belongs to the next delimiter, so a parser doesn't count it
    // as part of the file.
    return "--" + std::string(kBoundary) + "\r\nContent-Disposition: form-data; name=\"" + name + "\""
        + disposition_extra + "\r\n\r\n" + content + "\r\n";
}

// A complete form whose one part is the file. Further parts can be put in front of it, but not
// behind, since it ends with the closing delimiter. The file name goes between the quotes
// unescaped.
std::string file_form(std::string const& file_name, std::string const& content)
{
    return form_part("file", "; filename=\"" + file_name + "\"", content) + "--" + kBoundary + "--\r\n";
}

// Gives a test two ways in: send speaks HTTPS with the bearer token, while the inherited call runs
// a command directly as the desktop does.
class DocumentRoutesTest : public testing::LanRouteTest {
protected:
    void SetUp() override
    {
        LanRouteTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the next call would run on a half-prepared fixture.
        if (HasFatalFailure())
            return;
        // The first category in a fresh database gets id 1, which file_over_lan and the request
        // bodies below write out as a number. The next one a test creates is therefore 2.
        ASSERT_TRUE(
            call("create_document_category", { { "category", { { "code", "CE" }, { "name", "Certificati" } } } }));
    }

    // Builds a new client for each request, so parallel callers share no connection. A transport
    // failure is recorded and answered with an empty reply, which lets the caller go on to its own
    // checks.
    HttpReply send(Verb method, std::string target, std::string body = {},
                   std::string content_type = "application/json")
    {
        HttpRequest request(method, std::move(target), { { "Authorization", testing::bearer(m_token) } },
                            std::move(body));
        // Looks at request.body because body itself has just been moved from. Requests without a
        // body, such as the GET and DELETE calls, go out with no content type.
        if (!request.body.empty())
            request.headers.emplace_back("Content-Type", content_type);
        auto reply = HttpsClient(m_port).send(request);
        EXPECT_TRUE(reply) << request.target;
        return reply.value_or(HttpReply {});
    }

    // The default type names the boundary that form_part writes; the tests of refused uploads pass
    // another type to break that match.
    HttpReply upload(std::string body,
                     std::string content_type = std::string("multipart/form-data; boundary=") + kBoundary)
    {
        return send(Verb::post, "/api/documents/upload", std::move(body), std::move(content_type));
    }

    // Files a document over the LAN with this path; answers its id.
    std::int64_t file_over_lan(std::string const& path, std::string const& name = "")
    {
        auto const reply = send(
            Verb::post, "/api/documents",
            Json({ { "category_id", 1 }, { "title", "Dal tablet" }, { "file_name", name }, { "file_path", path } })
                .dump());
        // ASSERT_EQ can't be used in a function that returns a value, so a wrong status is only
        // recorded. If the body is then a plain-text refusal, parse throws and the test ends
        // there.
        EXPECT_EQ(reply.status, 200U) << reply.body;
        return Json::parse(reply.body)["id"].get<std::int64_t>();
    }

    std::filesystem::path archive() const { return m_temp.path() / "data" / "documents"; }

    // The folder may not exist yet when nothing has been stored, and iterating a missing folder
    // would fail, so that case counts as no names.
    std::vector<std::string> archive_names() const
    {
        return std::filesystem::exists(archive()) ? testing::names_in(archive()) : std::vector<std::string> {};
    }
};

// Follows one file through its whole life: uploaded, registered under another name, downloaded,
// withdrawn, and at last removed from the disk.
TEST_F(DocumentRoutesTest, AnUploadIsFiledAndDownloadedByteForByte)
{
    // The explicit length of 23 keeps the zero byte, at which the literal would otherwise end
    // after four characters. What follows it is a delimiter short of its last letter, which a
    // parser must hand back as data, and then 3000 bytes that are not valid UTF-8, so 3023 bytes
    // have to return unchanged.
    std::string const content = std::string("%PDF\0\r\n--QuorbelBoundar", 23) + std::string(3000, '\xff');
    auto const uploaded = upload(form_part("note", "", "prima") + file_form("Relazione.finale.PDF", content));
    ASSERT_EQ(uploaded.status, 200U) << uploaded.body;
    auto const stored = Json::parse(uploaded.body);
    auto const name = stored["file_name"].get<std::string>();
    // Of the client's name only the text from the last dot survives, with its capitals:
    // "Relazione.finale.PDF" ends as ".PDF", not ".finale.PDF" or ".pdf".
    EXPECT_TRUE(std::regex_match(name, std::regex("doc_[0-9]{13}\\.PDF"))) << name;
    EXPECT_EQ(stored["file_path"], Json((archive() / name).string()));
    EXPECT_EQ(testing::read_file(archive() / name), content);
    // The keyword is needed because stat names both the structure and the function called on the
    // next line.
    struct stat facts { };
    ASSERT_EQ(::stat((archive() / name).c_str(), &facts), 0);
    // The octal mask covers the execute bits of owner, group and others, so one of them being set
    // is enough to fail.
    EXPECT_EQ(facts.st_mode & 0111, 0U) << "an upload is never executable";

    // Registers the stored path under a display name of its own. The download must offer this name
    // and not the doc_ name on the disk.
    auto const id = file_over_lan(stored["file_path"].get<std::string>(), "Verbale n°3.pdf");
    auto const downloaded = send(Verb::get, "/api/documents/" + std::to_string(id) + "/file");
    ASSERT_EQ(downloaded.status, 200U) << downloaded.body;
    EXPECT_EQ(downloaded.body, content);
    EXPECT_EQ(downloaded.header(Field::content_type), "application/pdf");
    // The header carries a plain ASCII name and an encoded one. In the second the space becomes
    // %20 and the degree sign its two UTF-8 bytes, %C2%B0, after which the 3 of "n°3" follows
    // directly.
    EXPECT_EQ(downloaded.header(Field::content_disposition),
              "attachment; filename=\"download\"; filename*=UTF-8''Verbale%20n%C2%B03.pdf");
    EXPECT_EQ(downloaded.header(Field::cache_control), "private, no-store");

    // Withdrawn documents are still served; a missing file or document is not.
    EXPECT_EQ(send(Verb::delete_, "/api/documents/" + std::to_string(id)).body, "Documento eliminato");
    EXPECT_EQ(send(Verb::get, "/api/documents/" + std::to_string(id) + "/file").status, 200U);
    // Removes only the file and leaves the document's row, so the 404 that follows speaks of the
    // file.
    std::filesystem::remove(archive() / name);
    auto const gone = send(Verb::get, "/api/documents/" + std::to_string(id) + "/file");
    EXPECT_EQ(gone.status, 404U);
    EXPECT_EQ(gone.body, "File non presente sul server");
    // No row has id 99. That is answered as a failed database read, with another status and text
    // than a known document whose file is gone.
    auto const unknown = send(Verb::get, "/api/documents/99/file");
    EXPECT_EQ(unknown.status, 500U);
    EXPECT_EQ(unknown.body, "Database error");
}

// The text after the last dot becomes the extension, with characters other than letters and digits
// turned into underscores. A name without a dot, a name whose only dot comes first, and a part
// without a file name get ".bin".
TEST_F(DocumentRoutesTest, UploadNamesKeepOnlyACleanedExtension)
{
    struct Case {
        // Raw header text appended after the part's name, so that a case can leave out the file
        // name altogether.
        std::string disposition;
        std::string extension;
    };
    // The euro sign takes three bytes in UTF-8 but gives one underscore, so replacement goes by
    // character and not by byte. "scheda." has nothing after its dot and keeps the dot alone. In
    // the last case the hex escape stops before h, which is no hex digit, so the extension holds
    // s, a control byte and h.
    Case const cases[] = {
        { "; filename=\"archivio.tar.gz\"", ".gz" },
        { "; filename=\"LEGGIMI\"", ".bin" },
        { "; filename=\".profile\"", ".bin" },
        { "", ".bin" },
        { "; filename=\"scheda.\"", "." },
        { "; filename=\"foto.jp-g\"", ".jp_g" },
        { "; filename=\"nota.tx€\"", ".tx_" },
        { "; filename=\"../../quorbel.db\"", ".db" },
        { "; filename=\"..\\\\..\\\\x.e xe\"", ".e_xe" },
        { "; filename=\"a.s\x01h\"", ".s_h" },
    };
    for (auto const& c : cases) {
        auto const reply = upload(form_part("file", c.disposition, "dati") + "--" + kBoundary + "--\r\n");
        ASSERT_EQ(reply.status, 200U) << c.disposition << " " << reply.body;
        auto const stored = Json::parse(reply.body);
        auto const name = stored["file_name"].get<std::string>();
        EXPECT_TRUE(name.starts_with("doc_") && name.ends_with(c.extension)) << c.disposition << " -> " << name;
        // Folders in the client's name have no effect: "../../quorbel.db" still lands directly in
        // the archive, with only ".db" kept.
        EXPECT_EQ(std::filesystem::path(stored["file_path"].get<std::string>()).parent_path(), archive());
    }
    // Three of the ten cases end in ".bin" and are stored one right after another. Ten files at
    // the end show that none of them took another's name.
    EXPECT_EQ(archive_names().size(), std::size(cases));
    EXPECT_FALSE(std::filesystem::exists(m_temp.path() / "data" / "quorbel.db.bak"));
}

// Covers a missing, empty or cut-off file, a wrong header, too large a body and a name the disk
// refuses. One look at the archive after the loop shows that no case left a file, not even a
// partial one.
TEST_F(DocumentRoutesTest, ABadUploadWritesNothing)
{
    // A well-formed body, reused with wrong content types so that only the header can be the cause
    // of the refusal.
    std::string const good = file_form("a.pdf", "dati");
    struct Case {
        std::string body;
        std::string content_type;
        unsigned status;
        std::string text;
    };
    std::string const multipart = std::string("multipart/form-data; boundary=") + kBoundary;
    // The closing delimiter with its line break is 21 characters long. Cutting 12 off the form
    // leaves "--Quorbel", so the part never ends and parsing fails with 500. A file part with no
    // content gets the same answer as no file part at all. In the 413 case the content alone is
    // two mebibytes, and the form's own text comes on top.
    Case const cases[] = {
        { form_part("altro", "; filename=\"a.pdf\"", "dati") + "--" + kBoundary + "--\r\n", multipart, 400,
          "Nessun file ricevuto" },
        { file_form("a.pdf", ""), multipart, 400, "Nessun file ricevuto" },
        { good.substr(0, good.size() - 12), multipart, 500, "Error parsing `multipart/form-data` request" },
        { good, "application/json", 400, "Invalid `boundary` for `multipart/form-data` request" },
        { good, "multipart/form-data", 400, "Invalid `boundary` for `multipart/form-data` request" },
        { file_form("a.pdf", std::string(2 * 1024 * 1024, 'x')), multipart, 413,
          "Failed to buffer the request body: length limit exceeded" },
        // Too long a name for the file system; the answer names no folder of the server.
        { file_form("a." + std::string(300, 'x'), "dati"), multipart, 500, "The uploaded file could not be stored" },
    };
    for (auto const& c : cases) {
        auto const reply = upload(c.body, c.content_type);
        // EXPECT lets the later cases run after a mismatch, and the expected text tells which one
        // it was.
        EXPECT_EQ(reply.status, c.status) << c.text;
        EXPECT_EQ(reply.body, c.text);
    }
    EXPECT_EQ(archive_names(), std::vector<std::string> {});
}

// The parts are read in order up to the one named "file": a part without a
// name before it is passed over, and what follows it is never read.
TEST_F(DocumentRoutesTest, OnlyThePartsUpToTheFileAreRead)
{
    std::string const nameless = "--" + std::string(kBoundary)
        + "\r\nContent-Disposition: form-data\r\n\r\nsenza nome\r\n";
    std::string const file = form_part("file", "; filename=\"a.pdf\"", "dati");
    // The header line has no colon and the form isn't closed after it, so reading this part would
    // be a parse error.
    std::string const broken_after = "--" + std::string(kBoundary) + "\r\nnot a header\r\n\r\nx";
    struct Case {
        std::string label;
        std::string body;
        unsigned status;
    };
    // The second case can give 200 only because reading stops at the file part. The third reaches
    // the end of the form without meeting a part called "file".
    Case const cases[] = {
        { "a nameless part first", nameless + file + "--" + kBoundary + "--\r\n", 200 },
        { "a broken part after the file", file + broken_after, 200 },
        { "only a nameless part", nameless + "--" + kBoundary + "--\r\n", 400 },
    };
    for (auto const& c : cases) {
        auto const reply = upload(c.body);
        EXPECT_EQ(reply.status, c.status) << c.label << ": " << reply.body;
        if (c.status == 200)
            EXPECT_EQ(testing::read_file(Json::parse(reply.body)["file_path"].get<std::string>()), "dati") << c.label;
        else
            EXPECT_EQ(reply.body, "Nessun file ricevuto") << c.label;
    }
    // Two of the three cases store a file; the refused one adds none.
    EXPECT_EQ(archive_names().size(), 2U);
}

// The uploads share one file name and arrive together, but each carries its own number as content,
// so a file that was overwritten can be told from its bytes.
TEST_F(DocumentRoutesTest, ParallelUploadsNeverReplaceOneAnother)
{
    constexpr int kUploads = 12;
    std::vector<std::future<HttpReply>> replies;
    // The async policy forces a thread for each upload; the default one may put the work off until
    // get and so run the uploads one after another. The index is captured by copy because the loop
    // goes on changing it.
    for (int i = 0; i < kUploads; ++i)
        replies.push_back(
            std::async(std::launch::async, [this, i] { return upload(file_form("a.txt", std::to_string(i))); }));
    // A set drops duplicates: if two uploads had ended in one file, both reads would give the same
    // number and 11 entries would remain instead of 12.
    std::set<std::string> contents;
    for (auto& reply : replies) {
        // An early return from the assertion below still waits for the other uploads, since
        // futures from std::async block when destroyed. The fixture therefore outlives the threads
        // that use it.
        auto const answered = reply.get();
        ASSERT_EQ(answered.status, 200U) << answered.body;
        contents.insert(testing::read_file(Json::parse(answered.body)["file_path"].get<std::string>()));
    }
    EXPECT_EQ(contents.size(), static_cast<std::size_t>(kUploads));
    EXPECT_EQ(archive_names().size(), static_cast<std::size_t>(kUploads));
}

// Checks that two things decide whether a path is served to the LAN: where it leads once links and
// ".." are resolved, and whether the desktop set it for this very document.
TEST_F(DocumentRoutesTest, APathALanClientSetIsServedOnlyInsideTheArchive)
{
    auto const secret = m_temp.path() / "chiave.pem";
    std::ofstream(secret) << "segreto";
    std::filesystem::create_directories(archive());
    // A link whose own path lies in the archive while its target lies outside, which a comparison
    // of path texts alone would let through.
    std::filesystem::create_symlink(secret, archive() / "collegamento.pdf");
    std::ofstream(archive() / "vero.pdf") << "vero";

    // Folds the answer into one string: the bare content on 200, otherwise the status and the
    // message, such as "404 File non presente sul server".
    auto const served = [&](std::int64_t id) {
        auto const reply = send(Verb::get, "/api/documents/" + std::to_string(id) + "/file");
        return reply.status == 200U ? reply.body : std::to_string(reply.status) + " " + reply.body;
    };
    // The answer equals the one for a file that isn't there, so it doesn't tell the client whether
    // the path exists.
    auto const missing = std::string("404 File non presente sul server");
    EXPECT_EQ(served(file_over_lan(secret.string())), missing);
    EXPECT_EQ(served(file_over_lan(database_path().string())), missing);
    EXPECT_EQ(served(file_over_lan((archive() / "collegamento.pdf").string())), missing);
    // As text this begins with the archive's path, but it resolves to quorbel.db one folder above.
    // The next line also uses "..", yet ends inside the archive and is served.
    EXPECT_EQ(served(file_over_lan((archive() / ".." / "documents" / ".." / "quorbel.db").string())), missing);
    EXPECT_EQ(served(file_over_lan((archive() / ".." / "documents" / "vero.pdf").string())), "vero");

    // A desktop user's pick is served; a LAN change keeps that trust only while the path stays the same.
    auto const desktop = call("create_document",
                              { { "document",
                                  { { "category_id", 1 },
                                    { "title", "Scrivania" },
                                    { "file_name", "" },
                                    { "file_path", secret.string() } } } });
    ASSERT_TRUE(desktop) << desktop.error().dump();
    auto const id = (*desktop)["id"].get<std::int64_t>();
    EXPECT_EQ(served(id), "segreto");
    // The id in the body is wrong on purpose. The answer to the later change shows that the id in
    // the address picks the document.
    Json change { { "id", 999 },
                  { "category_id", 1 },
                  { "title", "Rinominato" },
                  { "file_name", "" },
                  { "file_path", secret.string() },
                  { "active", 1 } };
    EXPECT_EQ(send(Verb::put, "/api/documents/" + std::to_string(id), change.dump()).status, 200U);
    EXPECT_EQ(served(id), "segreto");
    // A different path sent by the client ends the desktop's grant for this document, so now only
    // a place inside the archive would be served.
    change["file_path"] = (m_temp.path() / "data" / "quorbel.db").string();
    auto const moved = send(Verb::put, "/api/documents/" + std::to_string(id), change.dump());
    EXPECT_EQ(Json::parse(moved.body)["title"], Json("Rinominato")) << "the path's id names the document";
    EXPECT_EQ(served(id), missing);
    // Put back as the desktop set it, the path is the desktop's again; another one stays the client's.
    for (auto const& [path, expected] :
         std::vector<std::pair<std::filesystem::path, std::string>> { { secret, "segreto" },
                                                                      { archive() / "vero.pdf", "vero" },
                                                                      { database_path(), missing },
                                                                      { secret, "segreto" },
                                                                      { secret, "segreto" } }) {
        // Every step changes the same document, so their order matters. The first undoes the move
        // to the database above; the fourth returns to the desktop's path after two others, which
        // shows that the path is remembered across changes; the last saves it again unchanged.
        change["file_path"] = path.string();
        EXPECT_EQ(send(Verb::put, "/api/documents/" + std::to_string(id), change.dump()).status, 200U);
        EXPECT_EQ(served(id), expected) << path;
    }
    // A client's own document never takes a desktop path as trusted.
    auto const own = file_over_lan((archive() / "vero.pdf").string());
    // This path has just been served for the document with the other id. The grant belongs to a
    // document and not to the path.
    change["file_path"] = secret.string();
    EXPECT_EQ(send(Verb::put, "/api/documents/" + std::to_string(own), change.dump()).status, 200U);
    EXPECT_EQ(served(own), missing);
}

// Whether a file exists, and its size, tell a LAN client as much as the file's
// bytes about what lies on the machine: for a path it set, they are read only
// where the download may reach.
TEST_F(DocumentRoutesTest, FileFactsOfAPathALanClientSetAreReadOnlyInsideTheArchive)
{
    // The content is seven bytes long, the size expected further down when the desktop registers
    // this file.
    auto const secret = m_temp.path() / "chiave.pem";
    std::ofstream(secret) << "segreto";
    std::filesystem::create_directories(archive());
    std::filesystem::create_symlink(secret, archive() / "collegamento.pdf");
    std::ofstream(archive() / "vero.pdf") << "vero";
    // The size is held as Json so that null and a number are compared in the same way.
    struct Case {
        std::string path;
        bool exists;
        Json size;
    };
    // The private key file and the link's target do exist here, so false means that the answer is
    // withheld and not that the file is missing. Only vero.pdf, four bytes inside the archive,
    // shows its facts.
    std::vector<Case> const cases {
        { "/etc/passwd", false, nullptr },
        { database_path().string(), false, nullptr },
        { secret.string(), false, nullptr },
        { (archive() / "collegamento.pdf").string(), false, nullptr },
        { (archive() / ".." / "quorbel.db").string(), false, nullptr },
        { (archive() / "vero.pdf").string(), true, 4 },
    };
    for (auto const& [path, exists, size] : cases) {
        auto const reply = send(
            Verb::post, "/api/documents",
            Json({ { "category_id", 1 }, { "title", "Dal tablet" }, { "file_name", "" }, { "file_path", path } })
                .dump());
        ASSERT_EQ(reply.status, 200U) << path << ": " << reply.body;
        auto const filed = Json::parse(reply.body);
        EXPECT_EQ(filed["file_exists"], Json(exists)) << path;
        EXPECT_EQ(filed["file_size"], size) << path;
    }
    // The list gives the facts again, apart from the answer to the filing, and has to withhold the
    // same ones.
    auto const listed = Json::parse(send(Verb::get, "/api/documents").body);
    ASSERT_EQ(listed.size(), cases.size());
    for (auto const& document : listed) {
        // Looks rows up by path, as the list's order differs from that of the cases. This works
        // because the paths differ as text, even where two of them could lead to one file.
        auto const known = std::ranges::find(cases, document["file_path"].get<std::string>(), &Case::path);
        ASSERT_NE(known, cases.end());
        EXPECT_EQ(document["file_exists"], Json(known->exists)) << known->path;
        EXPECT_EQ(document["file_size"], known->size) << known->path;
    }

    // A desktop user's pick keeps its facts, also when a LAN client renames it.
    auto const desktop = call("create_document",
                              { { "document",
                                  { { "category_id", 1 },
                                    { "title", "Scrivania" },
                                    { "file_name", "" },
                                    { "file_path", secret.string() } } } });
    ASSERT_TRUE(desktop) << desktop.error().dump();
    EXPECT_EQ((*desktop)["file_size"], Json(7));
    auto const id = (*desktop)["id"].get<std::int64_t>();
    Json change { { "id", id },
                  { "category_id", 1 },
                  { "title", "Rinominato" },
                  { "file_name", "" },
                  { "file_path", secret.string() },
                  { "active", 1 } };
    // The client sends the path back unchanged, so the facts of the desktop's pick stay visible
    // although the title is new.
    auto const renamed = Json::parse(send(Verb::put, "/api/documents/" + std::to_string(id), change.dump()).body);
    EXPECT_EQ(renamed["file_exists"], Json(true));
    EXPECT_EQ(renamed["file_size"], Json(7));
}

// Walks through the remaining routes in one sequence. Later counts and ids depend on what the
// earlier requests created, so a request put in between can shift them.
TEST_F(DocumentRoutesTest, CategoryAndDocumentRoutesCallTheServices)
{
    // The code arrives with blanks around it and is stored trimmed. This category gets id 2.
    auto const created = send(Verb::post, "/api/document-categories", R"({"code":" AN ","name":"Analisi"})");
    EXPECT_EQ(Json::parse(created.body)["code"], Json("AN"));
    // The body says id 1 and the address says 2; the address wins, or the category Certificati
    // would be renamed.
    auto const changed = send(Verb::put, "/api/document-categories/2",
                              R"({"id":1,"code":"AN","name":"Analisi chimiche","active":1,"sort_order":3})");
    EXPECT_EQ(Json::parse(changed.body)["name"], Json("Analisi chimiche"));
    // Unlike the accepted body above, this one has neither id nor sort_order, and it is refused
    // with 422.
    EXPECT_EQ(send(Verb::put, "/api/document-categories/2", R"({"code":"AN","name":"X","active":1})").status, 422U);
    EXPECT_EQ(send(Verb::delete_, "/api/document-categories/2").body, "Categoria eliminata");
    EXPECT_EQ(send(Verb::delete_, "/api/document-categories/9").body, "Record not found");
    EXPECT_EQ(send(Verb::post, "/api/document-categories", R"({"code":"A","name":"Analisi"})").body,
              "Validation error: Il codice della categoria deve essere di almeno 2 caratteri");
    // Still two: the deleted category stays in this list, and the refused one was never added.
    EXPECT_EQ(Json::parse(send(Verb::get, "/api/document-categories").body).size(), 2U);

    // Both the title and the path are blank, and the answer names the title, which is checked
    // first.
    EXPECT_EQ(send(Verb::post, "/api/documents", R"({"category_id":1,"title":" ","file_name":"","file_path":""})").body,
              "Validation error: Inserisci un titolo per il documento");
    // The file doesn't have to exist to be registered, and with no name sent, the last part of the
    // path becomes the file name.
    file_over_lan("/nessuno/piano.pdf");
    auto const listed = Json::parse(send(Verb::get, "/api/documents").body);
    ASSERT_EQ(listed.size(), 1U);
    EXPECT_EQ(listed[0]["category_name"], Json("Certificati"));
    EXPECT_EQ(listed[0]["file_name"], Json("piano.pdf"));
    EXPECT_EQ(send(Verb::delete_, "/api/documents/7").body, "Record not found");
    EXPECT_EQ(send(Verb::get, "/api/documents/reference-options").body,
              R"({"ncs":[],"lots":[],"temperature_incidents":[]})");
    // One entry, INSERT by user 1: the refused filing and the failed deletion left no trace in the
    // log.
    EXPECT_EQ(query_text("SELECT group_concat(operation || user_id) FROM audit_logs WHERE table_name = 'documents'"),
              "INSERT1");

    file_over_lan("/nessuno/verbale.pdf");
    // With a limit the answer turns from an array into an object with rows and total. The total
    // counts the matches, so it is 1 although two documents are filed.
    auto const window = Json::parse(send(Verb::get, "/api/documents?limit=1&search=PIANO").body);
    ASSERT_EQ(window["rows"].size(), 1U);
    EXPECT_EQ(window["rows"][0]["file_name"], Json("piano.pdf"));
    EXPECT_EQ(window["total"], Json(1));
    // The newest document, verbale.pdf, comes first, so skipping one leaves piano.pdf.
    EXPECT_EQ(Json::parse(send(Verb::get, "/api/documents?offset=1&limit=1").body)["rows"][0]["file_name"],
              Json("piano.pdf"));
    execute_sql("INSERT INTO temperature_incidents (id, storage_unit_id, detected_at, resolved_at, "
                "detected_temperature, description) VALUES (1, 1, '2024-01-01 10:00:00', NULL, 9, 'Cella calda'),"
                " (2, 1, '2024-01-02 10:00:00', NULL, 9, 'Banco caldo')");
    EXPECT_EQ(
        send(Verb::get, "/api/documents/reference-options?referenceTable=temperature_incidents&limit=5&search=cella")
            .body,
        R"([{"id":1,"reference_table":"temperature_incidents","label":"Cella calda"}])");
    execute_sql("INSERT INTO delivery_controls (id, delivery_document_id, protocol_number, inspector_user_id, "
                "inspection_date) VALUES (1, 1, 'P20240312-01', 1, '2024-03-12');"
                "INSERT INTO delivery_control_issues (id, delivery_control_id, issue_type_id, controlled_quantity, "
                "accepted_quantity, rejected_quantity, outcome, description, created_by) VALUES"
                " (1, 1, 1, 1, 1, 0, 'ok', 'Imballo già rotto', 1), (2, 1, 1, 1, 1, 0, 'ok', 'Colli', 1)");
    // Decoded, the search reads "01] IMBALLO GIÀ". It starts in the protocol number, crosses the
    // bracket and ends in the description, where the stored letter is a small à.
    EXPECT_EQ(send(Verb::get,
                   "/api/documents/reference-options?referenceTable=delivery_control_issues&limit=5"
                   "&search=01%5D%20IMBALLO%20GI%C3%80")
                  .body,
              R"([{"id":1,"reference_table":"delivery_control_issues","label":"[P20240312-01] Imballo già rotto"}])")
        << "across the label's separator, by an accented capital";
    // The word isn't a number, so the query string is refused with 400 on both routes instead of
    // falling back to the unlimited list.
    for (auto const* target : { "/api/documents?limit=many", "/api/documents/reference-options?limit=many" }) {
        auto const refused = send(Verb::get, target);
        EXPECT_EQ(refused.status, 400U) << target;
        EXPECT_EQ(refused.body, "Failed to deserialize query string: invalid digit found in string") << target;
    }
}

} // namespace
} // namespace quorbel
