/*
 * Files, changes, lists and withdraws documents, whose rows hold a path to a file rather than its
 * content. A write trims and checks title and path, works out file name, size and MIME type, and
 * runs through `audited_write`. Each path carries who set it, the desktop or a LAN client, and
 * that decides whether the file system may be asked about it: a LAN client's path counts only
 * inside the archive folder. Changing a document therefore settles the path's origin first and
 * reads the file's facts afterwards. The functions at the end answer where a file may be opened
 * and derive names and types from the path's text alone.
 */
#include "services/document_service.hpp"

#include "ground/logging.hpp"
#include "ground/reachable_file.hpp"
#include "ground/text.hpp"
#include "repositories/document_reference_repository.hpp"
#include "repositories/document_repository.hpp"
#include "services/audited_write.hpp"
#include "services/service_support.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace quorbel::document_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::document_service";
constexpr std::string_view kTable = "documents";
constexpr std::string_view kTitleMissing = "Inserisci un titolo per il documento";
constexpr std::string_view kFileMissingAtFiling = "Seleziona il file da caricare";
constexpr std::string_view kFileMissingAtChange = "Seleziona il file";

// Keys are lower case because the lookup lowers the extension before comparing, and the first
// match wins. The size must equal the number of rows: a spare slot would hold an empty key, which
// a name ending in a dot, such as "note.", would match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 26> kMimeTypes { {
    { "pdf", "application/pdf" },
    { "jpg", "image/jpeg" },
    { "jpeg", "image/jpeg" },
    { "png", "image/png" },
    { "gif", "image/gif" },
    { "bmp", "image/bmp" },
    { "webp", "image/webp" },
    { "txt", "text/plain" },
    { "csv", "text/csv" },
    { "htm", "text/html" },
    { "html", "text/html" },
    { "json", "application/json" },
    { "xml", "application/xml" },
    { "doc", "application/msword" },
    { "docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
    { "xls", "application/vnd.ms-excel" },
    { "xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" },
    { "xlsm", "application/vnd.ms-excel.sheet.macroenabled.12" },
    { "ppt", "application/vnd.ms-powerpoint" },
    { "pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation" },
    { "zip", "application/zip" },
    { "rar", "application/vnd.rar" },
    { "7z", "application/x-7z-compressed" },
    { "mp3", "audio/mpeg" },
    { "mp4", "video/mp4" },
    { "avi", "video/x-msvideo" },
} };

// Both separators count on any platform, so a Windows path is split correctly on a system that
// uses "/"; a backslash inside a Unix file name splits it too.
bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Changes A to Z alone and leaves other bytes, such as those of UTF-8 letters, as they are; unlike
// `std::tolower` it depends on no locale and takes negative `char` values.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Exactly a letter and a colon: "C:" is a drive, "C:cert.pdf" is an ordinary component.
bool is_drive(std::string_view component)
{
    return component.size() == 2 && component[1] == ':' && is_ascii_letter(component[0]);
}

// The last component of a path that is a name: "." components and trailing
// separators are skipped; a drive or root alone, or a path ending in "..",
// has none.
std::optional<std::string_view> last_name(std::string_view path)
{
    std::optional<std::string_view> last;
    bool first = true;
    // Takes one component per round and remembers the latest name. "C:\docs\.\cert.pdf\" gives
    // "C:" (skipped as a drive), "docs", "." (skipped) and "cert.pdf", which is the answer.
    while (!path.empty()) {
        auto const end = std::ranges::find_if(path, is_separator) - path.begin();
        auto const component = path.substr(0, static_cast<std::size_t>(end));
        // A drive counts as one only at the very start; "docs/C:" has "C:" as its name.
        bool const is_prefix = first && is_drive(component);
        if (!component.empty() && component != "." && !is_prefix)
            last = component;
        first = false;
        // Without a further separator `end` is the whole remaining size, and `end + 1` would pass
        // it, which `remove_prefix` does not allow.
        path.remove_prefix(std::min(path.size(), static_cast<std::size_t>(end) + 1));
    }
    // Tested after the loop, so ".." matters only at the end: "a/../b.pdf" still gives "b.pdf",
    // while "a/.." names a folder this text alone cannot tell.
    if (last == "..")
        return std::nullopt;
    return last;
}

// What is stored about a file besides its path. The size stays empty when it was neither sent nor
// could be read; name and type always get a value.
struct FileFacts {
    std::string file_name;
    std::optional<std::int64_t> file_size;
    std::string mime_type;
};

// Answers nothing instead of failing, so a missing file does not stop a document from being filed.
// The error code covers a file that disappears between the two calls.
std::optional<std::int64_t> size_on_disk(std::filesystem::path const& path)
{
    if (!reachable_file::names_regular_file(path))
        return std::nullopt;
    std::error_code ec;
    auto const size = std::filesystem::file_size(path, ec);
    return ec ? std::nullopt : std::optional(static_cast<std::int64_t>(size));
}

// A desktop user's path is the file they picked and is reached as stored; a
// LAN client's path only inside the archive folder (ground/reachable_file).
// Its facts (whether it exists, its size) are read only where it may be
// reached. The archive is given resolved, once for every path tested against
// it; none when it cannot be, and then no LAN client's path is reached.
std::optional<std::filesystem::path> reachable_path(std::string const& file_path, PathSetBy set_by,
                                                    std::optional<std::filesystem::path> const& archive)
{
    return reachable_file::reachable_path(file_path, set_by == PathSetBy::Desktop, archive);
}

PathSetBy set_by(DocumentRow const& row) { return row.path_set_at_desktop ? PathSetBy::Desktop : PathSetBy::LanClient; }

// Whose a changed document's path is. A path sent unchanged keeps its
// origin, so re-saving a document never turns a LAN client's path into a
// trusted one. A new path from the desktop is the file the user picked. A
// new path from a LAN client is the client's own unless it is the one a
// desktop user set: put back after a move, it is trusted again, so no client
// takes the desktop's right to open it.
PathOrigin origin_after_change(DocumentRow const& current, std::string const& path, PathSetBy changed_by)
{
    // The last path a desktop user set: the current one if it came from the desktop, otherwise the
    // one remembered beside a LAN client's path.
    auto const current_desktop_path = current.path_set_at_desktop ? std::optional(current.document.file_path)
                                                                  : current.desktop_file_path;
    // Comes first, so a desktop user who saves a LAN client's path unchanged does not take it over
    // as their own.
    if (path == current.document.file_path)
        return { .set_by = set_by(current), .desktop_file_path = current_desktop_path };
    if (changed_by == PathSetBy::Desktop)
        return { .set_by = PathSetBy::Desktop, .desktop_file_path = path };
    // With desktop path X, a LAN client's change to Y gives `LanClient` while X stays remembered;
    // a later change back to X matches it and gives `Desktop` again. Dropping X at the first step
    // would lose that.
    return { .set_by = current_desktop_path == path ? PathSetBy::Desktop : PathSetBy::LanClient,
             .desktop_file_path = current_desktop_path };
}

// The archive folder of the documents of this database, "documents" beside
// it, resolved.
std::optional<std::filesystem::path> archive_of(db::Pool const& pool)
{
    return reachable_file::resolved_path(archive_dir(pool.database_path().parent_path()));
}

// A template because creating and updating send different records with the same file fields.
// `reachable` is empty for a path that must not be looked at, and then no size is read.
template <class Record>
FileFacts file_facts(Record const& document, std::string const& trimmed_path,
                     std::optional<std::filesystem::path> const& reachable)
{
    auto file_name = resolve_file_name(trimmed_path, document.file_name);
    // Taken from the resolved name before that is moved below. A type sent by the caller wins over
    // the extension.
    auto mime_type = document.mime_type.value_or(std::string(mime_type_from_extension(file_name)));
    return FileFacts {
        .file_name = std::move(file_name),
        .file_size = document.file_size ? document.file_size
            : reachable                 ? size_on_disk(*reachable)
                                        : std::nullopt,
        .mime_type = std::move(mime_type),
    };
}

// Title and path as `validated` gives them: trimmed and not empty.
struct TitleAndPath {
    std::string title;
    std::string file_path;
};

// The title is checked first, so with both blank the user is told about the title. The trimmed
// path is what gets stored, and `origin_after_change` relies on that when it compares a sent path
// with the stored one character by character.
Result<TitleAndPath> validated(std::string_view title, std::string_view file_path, std::string_view file_missing)
{
    auto const trimmed_title = text::trim(title);
    auto const trimmed_path = text::trim(file_path);
    if (trimmed_title.empty())
        return refused(std::string(kTitleMissing));
    if (trimmed_path.empty())
        return refused(std::string(file_missing));
    return TitleAndPath { .title = std::string(trimmed_title), .file_path = std::string(trimmed_path) };
}

// Builds the full set of fields that both insert and update write. The path is used for the file
// facts first and moved into the result afterwards; the other order would look up an emptied
// string.
template <class Record>
CreateDocument fields_of(Record const& document, TitleAndPath valid, PathSetBy path_set_by,
                         std::optional<std::filesystem::path> const& archive)
{
    auto facts = file_facts(document, valid.file_path, reachable_path(valid.file_path, path_set_by, archive));
    return CreateDocument {
        .category_id = document.category_id,
        .title = std::move(valid.title),
        .description = document.description,
        .file_name = std::move(facts.file_name),
        .file_path = std::move(valid.file_path),
        .file_size = facts.file_size,
        .mime_type = std::move(facts.mime_type),
        .issue_date = document.issue_date,
        .expiry_date = document.expiry_date,
        .issuer_name = document.issuer_name,
        .reference_table = document.reference_table,
        .reference_id = document.reference_id,
    };
}

// Whether the file is there can change without the row changing, so it is found out anew for the
// answer, by the same origin and archive rule as the size.
Document with_file_presence(DocumentRow const& row, std::optional<std::filesystem::path> const& archive)
{
    auto document = row.document;
    document.file_exists = reachable_file::reaches_regular_file(document.file_path, row.path_set_at_desktop, archive);
    return document;
}

std::vector<Document> with_file_presence(std::vector<DocumentRow> const& rows,
                                         std::optional<std::filesystem::path> const& archive)
{
    std::vector<Document> documents;
    documents.reserve(rows.size());
    std::ranges::transform(rows, std::back_inserter(documents),
                           [&](DocumentRow const& row) { return with_file_presence(row, archive); });
    return documents;
}

} // namespace

Result<Document> create_document(db::Pool& pool, CreateDocument const& document, std::int64_t user_id,
                                 PathSetBy path_set_by)
{
    // Resolved once and used twice, for the file facts before the insert and for the presence of
    // the file in the answer.
    auto const archive = archive_of(pool);
    auto const fields = fields_of(document, TRY(validated(document.title, document.file_path, kFileMissingAtFiling)),
                                  path_set_by, archive);
    auto const insert = [&](db::WriteTransaction& transaction) {
        return document_repository::insert(transaction, fields, user_id, path_set_by);
    };
    auto const created = TRY(
        audited_write::create(pool, { kTable, user_id }, insert, document_repository::get_document_by_id));
    logging::debug(kTarget, "Created document with id=" + std::to_string(created.document.id));
    return with_file_presence(created, archive);
}

Result<Document> update_document(db::Pool& pool, UpdateDocument const& document, std::int64_t user_id,
                                 PathSetBy path_set_by)
{
    auto const valid = TRY(validated(document.title, document.file_path, kFileMissingAtChange));
    auto const archive = archive_of(pool);
    auto const change = [&](db::WriteTransaction& transaction) -> Result<int> {
        // The current row is read in the transaction that updates it, so the origin is judged
        // against the path being replaced and not one another write has changed meanwhile.
        auto const current = TRY(document_repository::find_document_by_id(transaction, document.id));
        // Zero changed rows tells `audited_write::update` that there was nothing to change.
        if (!current)
            return 0;
        auto const origin = origin_after_change(*current, valid.file_path, path_set_by);
        // Uses the settled origin, not `path_set_by`: when the desktop saves a LAN client's path
        // again, its size is still read only inside the archive. `valid` is copied here, as the
        // callback does not own it.
        auto const fields = fields_of(document, valid, origin.set_by, archive);
        return document_repository::update(transaction, document.id, fields, document.active, user_id, origin);
    };
    auto const updated = TRY(
        audited_write::update(pool, { kTable, user_id }, document.id, change, document_repository::get_document_by_id));
    logging::debug(kTarget, "Updated document with id=" + std::to_string(document.id));
    return with_file_presence(updated, archive);
}

Result<std::vector<Document>> get_documents(db::Pool& pool)
{
    auto const rows = TRY(service_support::logged_list(
        service_support::read_pooled(pool, document_repository::list_active), kTarget, "documents"));
    // The presence check runs for each row after the pooled read is done, against an archive
    // resolved once for the whole list.
    return with_file_presence(rows, archive_of(pool));
}

Result<DocumentWindow> get_document_window(db::Pool& pool, DocumentListQuery const&, ListWindow const& window)
{
    // Here the archive goes into the query as text, and the rows' documents are answered as the
    // query gives them, without `with_file_presence`. An archive that cannot be resolved is passed
    // on as none.
    auto const archive = archive_of(pool);
    auto const archive_text = archive ? std::optional(archive->string()) : std::nullopt;
    auto found = TRY(service_support::logged_list(
        [&]() -> Result<document_repository::DocumentWindowRows> {
            auto connection = TRY(pool.acquire());
            return document_repository::get_window(*connection, window, archive_text);
        }(),
        kTarget, "documents"));
    return DocumentWindow { found.count,
                            service_support::records_of<Document>(std::move(found.rows), &DocumentRow::document) };
}

Result<void> delete_document(db::Pool& pool, std::int64_t id, std::int64_t user_id)
{
    TRY(audited_write::remove(pool, { kTable, user_id }, id, [id](db::WriteTransaction& transaction) {
        // Withdraws the document by deactivating its row; the file at its path is not touched
        // here.
        return document_repository::deactivate(transaction, id);
    }));
    logging::debug(kTarget, "Deleted document with id=" + std::to_string(id));
    return {};
}

Result<DocumentReferenceOptions> get_document_reference_options(db::Pool& pool)
{
    namespace references = document_reference_repository;
    // One connection serves the three lists, and the first that fails ends the call, so no partly
    // filled set of options is answered.
    auto connection = TRY(pool.acquire());
    auto ncs = TRY(references::list_non_conformities(*connection));
    auto lots = TRY(references::list_active_lots(*connection));
    auto incidents = TRY(references::list_open_temperature_incidents(*connection));
    return DocumentReferenceOptions { .ncs = std::move(ncs),
                                      .lots = std::move(lots),
                                      .temperature_incidents = std::move(incidents) };
}

Result<std::vector<ReferenceOption>> find_reference_options(db::Pool& pool, ReferenceOptionQuery const& query,
                                                            ListWindow const& window)
{
    auto connection = TRY(pool.acquire());
    return document_reference_repository::find_options(*connection, query.referenceTable.value_or(""), window);
}

std::filesystem::path archive_dir(std::filesystem::path const& data_dir) { return data_dir / "documents"; }

// Both sides are resolved before they are compared, and if either cannot be, the answer is no.
bool lies_in_archive(std::filesystem::path const& path, std::filesystem::path const& archive_dir)
{
    auto const resolved = reachable_file::resolved_path(path);
    auto const archive = reachable_file::resolved_path(archive_dir);
    return resolved && archive && reachable_file::lies_inside(*resolved, *archive);
}

Result<bool> may_open_path(db::Pool& pool, std::filesystem::path const& path, std::filesystem::path const& archive_dir)
{
    auto connection = TRY(pool.acquire());
    // The archive rule applies just to a path the repository reports as held only by LAN clients;
    // otherwise the path may be opened wherever it lies. A failed query is answered as an error,
    // never as permission.
    if (!TRY(document_repository::holds_only_lan_client_path(*connection, path.string())))
        return true;
    return lies_in_archive(path, archive_dir);
}

Result<DocumentFile> get_document_file(db::Pool& pool, std::int64_t id, std::filesystem::path const& archive_dir)
{
    // The connection lives only inside the lambda, so it is gone before the file system is asked
    // to resolve paths. A path that may not be reached still answers the document, with
    // `reachable_path` empty.
    auto const row = TRY([&]() -> Result<DocumentRow> {
        auto connection = TRY(pool.acquire());
        return document_repository::get_document_by_id(*connection, id);
    }());
    return DocumentFile { .document = row.document,
                          .reachable_path = reachable_path(row.document.file_path, set_by(row),
                                                           reachable_file::resolved_path(archive_dir)) };
}

std::string resolve_file_name(std::string_view file_path, std::string_view file_name)
{
    // A name that is more than blanks is kept exactly as sent, outer spaces included. Otherwise
    // "/srv/in/cert.pdf" gives "cert.pdf", and a path without a name, such as "C:\", gives
    // "document".
    if (!text::trim(file_name).empty())
        return std::string(file_name);
    return std::string(last_name(file_path).value_or("document"));
}

std::string_view mime_type_from_extension(std::string_view file_name)
{
    auto extension = file_extension(file_name);
    if (!extension)
        return kUnknownMimeType;
    // The extension is a string of its own and can be lowered in place: "Report.PDF" gives "PDF",
    // then "pdf", then "application/pdf".
    std::ranges::transform(*extension, extension->begin(), ascii_lower);
    auto const found = std::ranges::find(kMimeTypes, *extension, &std::pair<std::string_view, std::string_view>::first);
    return found == kMimeTypes.end() ? kUnknownMimeType : found->second;
}

std::optional<std::string> file_extension(std::string_view file_path)
{
    auto const name = last_name(file_path);
    if (!name)
        return std::nullopt;
    auto const dot = name->rfind('.');
    // A dot in first place marks a hidden file, not an extension: ".profile" has none, "a.tar.gz"
    // has "gz", and "note." has an empty one, which is not the same as none. The letter case is
    // kept for the caller.
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    return std::string(name->substr(dot + 1));
}

} // namespace quorbel::document_service
