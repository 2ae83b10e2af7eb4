/*
 * Runs the update commands against a local HTTPS server and a throwaway install tree, and compares
 * answers, progress events and files on disk with what each case expects. `SuiteFiles` builds
 * certificates, signing keys, packages and signatures with command line tools before a suite's
 * first test, and the tests share them through `g_files`. The fixture then gives each test a
 * server and an old install tree, with a valid offer of 9.1.0 in place, so a test changes only the
 * part it is about. Failure cases check the reason given and also that the install tree and its
 * parent folder are as they were.
 */
#include "support/https_test_server.hpp"
#include "support/test_database.hpp"
#include "updater/https_client.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/url/parse.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

namespace quorbel {
namespace {

using commands::Json;
using testing::CoreTest;
using ::testing::HasSubstr;
using testing::HttpsTestServer;
using ::testing::StartsWith;
using testing::TempDir;
using testing::TestResponse;

namespace fs = std::filesystem;

constexpr std::string_view kInstallFailure = "Errore durante il download/installazione: ";

// The quotes keep a path such as "program as a link" one shell word. The path must not contain a
// single quote itself.
std::string quoted(fs::path const& path) { return "'" + path.string() + "'"; }

// Runs a shell command and answers its standard output; throws when it fails.
std::string run(std::string const& command)
{
    // The deleter closes the pipe if reading throws. On the normal path `release` hands it over,
    // so that it is closed once and its exit status can be read.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    std::array<char, 4096> piece {};
    while (auto const read = std::fread(piece.data(), 1, piece.size(), pipe.get()))
        output.append(piece.data(), read);
    // The status is that of the shell, which for a pipeline is the status of its last command.
    if (pclose(pipe.release()) != 0)
        throw std::runtime_error("failed: " + command);
    // Stripping the line ends, as a shell does in a command substitution, lets a printed key or
    // signature go straight into a setting or a JSON answer.
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

void write_file(fs::path const& path, std::string const& content)
{
    // The stream below is a temporary, closed at the end of its statement, so the content is on
    // disk before a shell command reads it.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string signing_tool() { return quoted(QUORBEL_UPDATE_SIGNING_TOOL); }

// Answers the signature as the tool prints it, ready for an offer. The tool also leaves the
// readable form in a `.sig` file beside the package, which the helpers that alter signatures read,
// so signing the same package again replaces that file.
std::string sign(fs::path const& keys, fs::path const& package, std::string const& version = "9.1.0",
                 std::string const& target = "linux")
{
    return run(
        fmt::format("{} sign {} {} {} {} x86_64", signing_tool(), quoted(keys), quoted(package), version, target));
}

// A package whose one entry is `name`, made by `prepare` in an empty folder.
fs::path package_of(fs::path const& root, std::string const& name, std::string const& prepare)
{
    auto const tree = root / name;
    write_file(tree / "bin/quorbel", "new program\n");
    // The program is made executable before `prepare` runs, so a case can take that back, as
    // "program not executable" does with mode 0644.
    run(fmt::format("cd {} && chmod 0755 bin/quorbel && {}", quoted(tree), prepare));
    auto const archive = root / (name + ".tar.gz");
    // Packing `.` gives entries that start with `./`, which is why the expected reasons name
    // `./share-pipe` and the like.
    run(fmt::format("tar -czf {} -C {} .", quoted(archive), quoted(tree)));
    return archive;
}

// Makes a self-signed certificate, so trusting it means trusting exactly this server. The address
// stands in the subject alternative name because that is where a client looks for an IP address,
// and `-nodes` leaves the key without a passphrase for the server to load.
void make_certificate(fs::path const& directory)
{
    fs::create_directories(directory);
    run(fmt::format("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "
                    "/CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout {} -out {} 2>/dev/null",
                    quoted(directory / "key.pem"), quoted(directory / "cert.pem")));
}

// Everything the suite serves, made once: two server certificates (only the
// first trusted), two signing key pairs (only the first configured), a
// package and signed variants of it.
struct SuiteFiles {
    // Owns the files on disk, among them the certificate that `SSL_CERT_FILE` points to, so it has
    // to live as long as the suite.
    TempDir dir;
    std::string pubkey;
    std::string package;
    std::string signature;
    std::string foreign_signature;
    std::string forged_comment_signature;
    std::string escaping_package;
    std::string escaping_signature;
    std::string programless_package;
    std::string programless_signature;
    std::string older_release_signature;
    std::string other_target_signature;
    std::string unversioned_signature;
    std::string later_signature;
    std::string earlier_signature;
    // An archive with one forbidden entry and a genuine signature for it. Because the signature
    // verifies, only the inspection of the contents can refuse it, with `reason`.
    struct Refused {
        std::string name;
        std::string package;
        std::string signature;
        std::string reason;
    };
    std::vector<Refused> refused_packages;
    // Relative path to content, the same form `snapshot` answers, so an installed tree can be
    // compared with it directly.
    std::map<std::string, std::string> package_tree;

    fs::path trusted() const { return dir.path() / "trusted"; }
    fs::path untrusted() const { return dir.path() / "untrusted"; }

    SuiteFiles()
    {
        auto const& root = dir.path();
        make_certificate(trusted());
        make_certificate(untrusted());
        pubkey = run(fmt::format("{} keygen {}", signing_tool(), quoted(root / "keys")));
        // The printed public key is dropped: this pair only serves to make signatures that the
        // configured key must not accept.
        run(fmt::format("{} keygen {}", signing_tool(), quoted(root / "foreign-keys")));

        package_tree = { { "bin/quorbel", "new program\n" }, { "share/quorbel/locales/it.json", "{\"k\":\"v\"}" } };
        for (auto const& [name, content] : package_tree)
            write_file(root / "tree" / name, content);
        // `write_file` leaves the program without its execute bit, and a package whose program is
        // not executable is refused.
        fs::permissions(root / "tree/bin/quorbel", fs::perms::owner_exec, fs::perm_options::add);
        // Random bytes keep the package large enough to arrive in several pieces.
        run(fmt::format("openssl rand -out {} 262144", quoted(root / "tree/share/quorbel/blob")));
        package_tree["share/quorbel/blob"] = testing::read_file(root / "tree/share/quorbel/blob");
        auto const archive = root / "package.tar.gz";
        run(fmt::format("tar -czf {} -C {} .", quoted(archive), quoted(root / "tree")));
        package = testing::read_file(archive);
        signature = sign(root / "keys", archive);
        foreign_signature = sign(root / "foreign-keys", archive);
        forged_comment_signature = forge_trusted_comment(archive);

        write_file(root / "escaping/a/b/bin/quorbel", "new program\n");
        write_file(root / "escaping/escape.txt", "outside\n");
        auto const escaping = root / "escaping.tar.gz";
        // `-P` keeps the leading `../../` in the entry name, which tar would otherwise strip. Seen
        // from `a/b`, `../../escape.txt` is `escaping/escape.txt`, so the entry climbs two levels
        // above wherever the package is unpacked.
        run(fmt::format("tar -czPf {} -C {} bin/quorbel ../../escape.txt", quoted(escaping),
                        quoted(root / "escaping/a/b")));
        escaping_package = testing::read_file(escaping);
        escaping_signature = sign(root / "keys", escaping);

        auto const programless = root / "programless.tar.gz";
        // Packs only `share`, so the archive is sound and properly signed but lacks the program.
        run(fmt::format("tar -czf {} -C {} share", quoted(programless), quoted(root / "tree")));
        programless_package = testing::read_file(programless);
        programless_signature = sign(root / "keys", programless);

        // The same bytes signed for other releases: the package signature holds, and only the
        // trusted comment tells that it is not 9.1.0 for linux.
        older_release_signature = sign(root / "keys", archive, "1.0.0");
        other_target_signature = sign(root / "keys", archive, "9.1.0", "windows");
        // The comment has a time but no version, target or size. The tool is given a version and
        // target on each call, so this one is put together by hand.
        unversioned_signature = resigned_with_comment(archive, "timestamp:1700000000");
        // Two signatures made this way agree in version, target and size and differ only in the
        // time, so a test using them can depend on nothing else.
        auto const release_signed_at = [&](std::string_view signed_at) {
            return resigned_with_comment(archive,
                                         fmt::format("version:9.1.0\ttarget:linux\tarch:x86_64\tsize:{}\ttimestamp:{}",
                                                     package.size(), signed_at));
        };
        later_signature = release_signed_at("1800000000");
        earlier_signature = release_signed_at("1700000000");
        sign(root / "keys", archive);

        // A tar header that announces 5 GiB, with none of it behind it.
        auto const oversized = root / "oversized.tar.gz";
        // `5<<30` is 5368709120 bytes, above the 4294967296 the installer allows. The archive is
        // one compressed header, so the refusal has to come from the announced size and not from
        // counting unpacked data.
        run(fmt::format("python3 -c \"import tarfile,io,gzip,sys; i=tarfile.TarInfo('share/big'); i.size=5<<30; "
                        "sys.stdout.buffer.write(gzip.compress(i.tobuf(format=tarfile.GNU_FORMAT)))\" > {}",
                        quoted(oversized)));
        // Each row gives a name, the shell command that spoils the tree and the expected reason.
        // Mode 0666 also removes the execute bit, yet the reason is the write permission, so that
        // check has to come before the one on the program. From `share`, `../` is the top of the
        // tree and `../../home` is already outside it. The link `bin/quorbel -> real` stays
        // inside, so it is refused for not being a program file, not for where it points.
        for (auto const& [name, prepare, reason] : std::vector<std::array<std::string, 3>> {
                 { "fifo", "mkfifo share-pipe", "the package holds a special file: ./share-pipe" },
                 { "setuid", "chmod 4755 bin/quorbel", "the package holds a setuid or setgid entry: ./bin/quorbel" },
                 { "writable", "chmod 0666 bin/quorbel", "the package holds an entry anyone may write: ./bin/quorbel" },
                 { "absolute link", "ln -s /etc/passwd passwd",
                   "the package holds a link out of its tree: ./passwd -> /etc/passwd" },
                 { "climbing link", "mkdir share && ln -s ../../home share/home",
                   "the package holds a link out of its tree: ./share/home -> ../../home" },
                 { "program as a link", "mv bin/quorbel bin/real && ln -s real bin/quorbel",
                   "the package's bin/quorbel is not an executable file" },
                 { "program not executable", "chmod 0644 bin/quorbel",
                   "the package's bin/quorbel is not an executable file" },
             }) {
            auto const special = package_of(root, name, prepare);
            refused_packages.push_back({ name, testing::read_file(special), sign(root / "keys", special), reason });
        }
        // Added separately because this archive is written by Python and has no folder that
        // `package_of` could pack.
        refused_packages.push_back({ "oversized", testing::read_file(oversized), sign(root / "keys", oversized),
                                     "the package unpacks to more than 4294967296 bytes" });
    }

    // A signature of the package with a trusted comment of one's choosing,
    // signed properly: made by hand, as an older tool would have.
    std::string resigned_with_comment(fs::path const& archive, std::string const& comment) const
    {
        // Signing afresh makes sure the `.sig` file read below belongs to this archive.
        sign(dir.path() / "keys", archive);
        auto const keys = dir.path() / "keys";
        auto const text = testing::read_file(archive.string() + ".sig");
        // Takes the second line of the file. With the first line end at 10 and "\ntrusted" at 20,
        // it starts at 11 and runs for 20 - 10 - 1 = 9 characters. The leading line end in the
        // search keeps it from matching inside "untrusted" on the first line.
        auto const signature_line = text.substr(text.find('\n') + 1, text.find("\ntrusted") - text.find('\n') - 1);
        write_file(dir.path() / "sig-line", signature_line);
        // The decoded line ends in the 64 bytes of the signature itself; what stands before them
        // is not part of what the second signature covers.
        run(fmt::format("base64 -d {} | tail -c 64 > {}", quoted(dir.path() / "sig-line"),
                        quoted(dir.path() / "sig.bin")));
        write_file(dir.path() / "comment", comment);
        // The second signature covers the first signature followed directly by the comment text.
        // `write_file` adds no line end, and one extra byte here would make the result fail to
        // verify.
        run(fmt::format("cat {} {} > {}", quoted(dir.path() / "sig.bin"), quoted(dir.path() / "comment"),
                        quoted(dir.path() / "global-input")));
        run(fmt::format("openssl pkeyutl -sign -rawin -inkey {} -in {} -out {}", quoted(keys / "update-secret.pem"),
                        quoted(dir.path() / "global-input"), quoted(dir.path() / "global.bin")));
        auto const global = run("base64 -w 0 " + quoted(dir.path() / "global.bin"));
        // Puts the four lines together again: the original signature line unchanged, then the new
        // comment and the signature that covers it.
        auto const resigned = fmt::format("untrusted comment: signature\n{}\ntrusted comment: {}\n{}\n", signature_line,
                                          comment, global);
        write_file(dir.path() / "resigned.sig", resigned);
        // An offer carries the whole signature file as base64, and `-w 0` keeps that on one line.
        return run("base64 -w 0 " + quoted(dir.path() / "resigned.sig"));
    }

    // A genuine signature whose trusted comment was changed afterwards.
    std::string forge_trusted_comment(fs::path const& archive) const
    {
        sign(dir.path() / "keys", archive);
        auto text = testing::read_file(archive.string() + ".sig");
        // The change is made after signing and leaves both signature lines alone, so the package
        // signature still verifies and only the one over the comment fails. The tool has to write
        // the version first in the comment: if the text is not found, `replace` throws.
        auto const at = text.find("trusted comment: version:9.1.0");
        text.replace(at, std::string_view("trusted comment: version:9.1.0").size(), "trusted comment: version:9.9.9");
        write_file(dir.path() / "forged.sig", text);
        return run("base64 -w 0 " + quoted(dir.path() / "forged.sig"));
    }
};

// Set in `SetUpTestSuite` and freed in `TearDownTestSuite`, so the costly files are made only when
// a suite that needs them runs. It is null outside of that span.
SuiteFiles* g_files = nullptr;

// Maps the path of each regular file, relative to `root`, to its content. Empty folders and
// permission bits do not show, so two equal snapshots say nothing about those.
std::map<std::string, std::string> snapshot(fs::path const& root)
{
    std::map<std::string, std::string> files;
    for (auto const& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = testing::read_file(entry.path());
    }
    return files;
}

// The installed files without the record of when their release was signed.
std::map<std::string, std::string> program_files(fs::path const& root)
{
    // The installer adds this record itself, so it is not in `package_tree` and would spoil the
    // comparison.
    auto files = snapshot(root);
    files.erase("share/quorbel/update-signed-at");
    return files;
}

// Includes hidden names, so a staging folder left behind shows up. The order is whatever the file
// system gives, and a caller that expects several names has to sort them.
std::vector<std::string> names_in(fs::path const& directory)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

// Binding to port 0 lets the system pick a free port. The acceptor closes on return, so nothing
// listens there and a connection is refused.
unsigned short closed_port()
{
    boost::asio::io_context context;
    boost::asio::ip::tcp::acceptor acceptor(context, { boost::asio::ip::make_address("127.0.0.1"), 0 });
    return acceptor.local_endpoint().port();
}

class UpdateTest : public CoreTest {
protected:
    // Runs before the first fixture object is built, which matters because the `m_server` member
    // already reads `g_files`. `UpdateLeftoverTest` inherits it and is a suite of its own, so the
    // files are made again there.
    static void SetUpTestSuite()
    {
        g_files = new SuiteFiles();
        // OpenSSL takes its default trusted certificates from this variable, so the client accepts
        // the first server certificate and not the second. It has to be set before the client
        // loads them.
        setenv("SSL_CERT_FILE", (g_files->trusted() / "cert.pem").c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete g_files;
        g_files = nullptr;
    }

    void SetUp() override
    {
        // The tree and the shell settings come before `start`, because starting also clears away
        // leftovers beside the install folder and has to know where that is.
        make_install_tree();
        m_shell.set_install_dir(install_dir());
        m_shell.set_updater_settings({ .active = true, .server = m_server.address(), .pubkey = g_files->pubkey });
        offer({ { "version", "9.1.0" }, { "notes", "Correzioni" } });
        m_server.answer("/quorbel.tar.gz", TestResponse::ok(g_files->package));
        start();
        act_as_owner();
    }

    // The extra `opt` level gives the install folder a parent with nothing else in it, so whatever
    // an update leaves beside the tree is easy to see.
    fs::path install_dir() const { return m_temp.path() / "opt" / "quorbel"; }

    void make_install_tree() const
    {
        // Clears what an earlier round installed, including the record of its signing time, so a
        // test can install several times from the same start.
        fs::remove_all(install_dir());
        write_file(install_dir() / "bin/quorbel", "old program\n");
        write_file(install_dir() / "share/quorbel/locales/it.json", "{}");
    }

    // Answers the endpoint with `answer` plus this target's package entry.
    void offer(Json answer, std::string const& signature = g_files->signature)
    {
        // Replaces any `platforms` in the answer. The default signature is looked up at each call,
        // not when the class is defined, so `g_files` is already set by then.
        answer["platforms"] = { { "linux-x86_64",
                                  { { "url", m_server.address() + "/quorbel.tar.gz" }, { "signature", signature } } } };
        m_server.answer("/updater/latest.php", TestResponse::ok(answer.dump()));
    }

    void expect_install_untouched() const
    {
        EXPECT_EQ(snapshot(install_dir()),
                  (std::map<std::string, std::string> { { "bin/quorbel", "old program\n" },
                                                        { "share/quorbel/locales/it.json", "{}" } }));
        // The parent folder must hold the install tree alone: a failed update has to remove its
        // staging folder as well.
        EXPECT_EQ(names_in(install_dir().parent_path()), std::vector<std::string> { "quorbel" });
    }

    // Answers the payloads of all events since the test began, oldest first. A test that installs
    // more than once has to skip those of earlier rounds itself.
    std::vector<Json> progress_events() const
    {
        std::vector<Json> payloads;
        for (auto const& event : m_shell.events()) {
            EXPECT_EQ(event.event, "update:progress");
            EXPECT_EQ(event.label, "");
            payloads.push_back(event.payload);
        }
        return payloads;
    }

    // Built anew for each test, before `SetUp` puts its address into the settings and the offer.
    HttpsTestServer m_server { g_files->trusted() / "cert.pem", g_files->trusted() / "key.pem" };
};

TEST_F(UpdateTest, NothingNewerOnOfferMeansUpToDate)
{
    Json const up_to_date = { { "update_available", false },
                              { "new_version", nullptr },
                              { "notes", nullptr },
                              { "message", "Sei aggiornato all'ultima versione." } };
    // The running program is 4.5.4, as the request checked below shows: one answer is empty, one
    // offers the same version and one an older version. The empty `platforms` does no harm here,
    // since a package is only looked for when the version is newer, and the notes "x" are not
    // passed on.
    std::vector<TestResponse> const answers {
        TestResponse::empty(204),
        TestResponse::ok(R"({"version":"4.5.4","notes":"x","platforms":{}})"),
        TestResponse::ok(R"({"version":"4.4.9","platforms":{}})"),
    };
    for (auto const& answer : answers) {
        m_server.answer("/updater/latest.php", answer);
        auto const checked = call("check_for_updates");
        ASSERT_TRUE(checked) << checked.error().dump();
        EXPECT_EQ(checked->dump(), up_to_date.dump()) << answer.body;
        EXPECT_EQ(call("install_update"), std::unexpected(Json("Nessun aggiornamento disponibile."))) << answer.body;
    }
    EXPECT_EQ(m_server.targets().front(), "/updater/latest.php?target=linux&arch=x86_64&current_version=4.5.4");
    expect_install_untouched();
}

TEST_F(UpdateTest, OfferedUpdateAnswersItsVersionAndNotes)
{
    struct Case {
        Json answer;
        Json notes;
    };
    // Notes that are null and notes that are missing must both come out as null, with the member
    // still present in the answer.
    std::vector<Case> const cases {
        { { { "version", "4.6.0" }, { "notes", "Nuove stampe" } }, "Nuove stampe" },
        { { { "version", "4.6.0" }, { "notes", nullptr } }, nullptr },
        { { { "version", "4.6.0" } }, nullptr },
    };
    for (auto const& offered : cases) {
        offer(offered.answer);
        auto const checked = call("check_for_updates");
        ASSERT_TRUE(checked) << checked.error().dump();
        Json const expected = { { "update_available", true },
                                { "new_version", "4.6.0" },
                                { "notes", offered.notes },
                                { "message", "Aggiornamento disponibile: v4.6.0" } };
        EXPECT_EQ(checked->dump(), expected.dump());
    }
}

TEST_F(UpdateTest, InstallSwapsInThePackageAndReportsProgress)
{
    for (bool const announce_length : { true, false }) {
        // The first round replaced the old tree, so the second needs it back to show that the swap
        // happened again.
        make_install_tree();
        // Events pile up over both rounds; this count marks where those of the current round
        // begin.
        auto const events_before = m_shell.events().size();
        m_server.answer("/quorbel.tar.gz", TestResponse::ok(g_files->package, announce_length));

        auto const installed = call("install_update");
        ASSERT_TRUE(installed) << installed.error().dump();
        EXPECT_EQ(*installed, Json("Aggiornamento installato. L'applicazione verrà riavviata."));
        EXPECT_EQ(program_files(install_dir()), g_files->package_tree);
        EXPECT_EQ(names_in(install_dir().parent_path()), std::vector<std::string> { "quorbel" });

        auto progress = progress_events();
        progress.erase(progress.begin(), progress.begin() + static_cast<std::ptrdiff_t>(events_before));
        ASSERT_GE(progress.size(), 3U) << "several pieces, then the end";
        EXPECT_EQ(progress.back().dump(), R"({"done":true})");
        progress.pop_back();
        // A body sent without a length leaves the total unknown, which is reported as null and not
        // as 0 or a guess.
        Json const total = announce_length ? Json(g_files->package.size()) : Json(nullptr);
        std::uint64_t previous = 0;
        for (auto const& event : progress) {
            EXPECT_EQ(event["total"], total);
            // `downloaded` is a running sum that has to grow with each event, so a repeated or
            // empty piece fails here. The last value must be the full package size.
            EXPECT_GT(event["downloaded"].get<std::uint64_t>(), previous);
            previous = event["downloaded"].get<std::uint64_t>();
        }
        EXPECT_EQ(previous, g_files->package.size());
    }
}

TEST_F(UpdateTest, FailedInstallLeavesTheInstallTreeAsItWas)
{
    // An empty `package` means the genuine one is served, so the signature alone is what fails.
    struct Case {
        std::string name;
        std::string signature;
        std::optional<TestResponse> package;
        std::string reason;
    };
    auto tampered = g_files->package;
    // Flips one bit and keeps the size, so neither the length nor the archive's outer form gives
    // the change away before the signature is checked.
    tampered[tampered.size() / 2] ^= 0x01;
    std::vector<Case> const cases {
        { "tampered package", g_files->signature, TestResponse::ok(tampered), "the package signature does not verify" },
        { "another key", g_files->foreign_signature, std::nullopt, "is signed with the key" },
        { "forged trusted comment", g_files->forged_comment_signature, std::nullopt,
          "the trusted comment of the package signature does not verify" },
        { "download failure", g_files->signature, TestResponse::empty(404),
          "Download request failed with status: 404 Not Found" },
        { "entry outside the tree", g_files->escaping_signature, TestResponse::ok(g_files->escaping_package),
          "the package holds an entry outside its tree: ../../escape.txt" },
        { "package without the program", g_files->programless_signature, TestResponse::ok(g_files->programless_package),
          "the package holds no bin/quorbel" },
    };
    // The cases share one install tree without a reset, which works because each has to leave it
    // as it was.
    for (auto const& failing : cases) {
        offer({ { "version", "9.1.0" } }, failing.signature);
        m_server.answer("/quorbel.tar.gz", failing.package.value_or(TestResponse::ok(g_files->package)));
        auto const installed = call("install_update");
        ASSERT_FALSE(installed) << failing.name;
        EXPECT_THAT(installed.error().get<std::string>(), StartsWith(kInstallFailure)) << failing.name;
        EXPECT_THAT(installed.error().get<std::string>(), HasSubstr(failing.reason)) << failing.name;
        expect_install_untouched();
    }
}

TEST_F(UpdateTest, UnusableUpdaterOrServerRejectsBothCommands)
{
    // Serves a certificate that `SSL_CERT_FILE` does not name, so the handshake has to fail before
    // a request is sent.
    HttpsTestServer untrusted(g_files->untrusted() / "cert.pem", g_files->untrusted() / "key.pem");
    auto const down = fmt::format("https://127.0.0.1:{}", closed_port());
    // `answer` is empty where the failure comes from the settings or the connection and the
    // server's answer plays no part.
    struct Case {
        std::string server;
        std::string pubkey;
        std::optional<TestResponse> answer;
        std::string rejection;
    };
    std::vector<Case> const cases {
        { "", g_files->pubkey, {}, "Endpoint updater non valido: no update server is configured" },
        { "not an address",
          g_files->pubkey,
          {},
          "Endpoint updater non valido: \"not an address\" is not an absolute address" },
        { "http://127.0.0.1:1",
          g_files->pubkey,
          {},
          "Configurazione endpoint updater: the endpoint is not an https address" },
        { m_server.address(), "", {}, "Errore inizializzazione updater: the configured public key is not valid" },
        { down, g_files->pubkey, {}, "Errore durante il controllo aggiornamenti: connecting to 127.0.0.1:" },
        { untrusted.address(),
          g_files->pubkey,
          {},
          "Errore durante il controllo aggiornamenti: the TLS handshake with 127.0.0.1 failed: certificate verify "
          "failed" },
        { m_server.address(), g_files->pubkey, TestResponse::empty(500),
          "Errore durante il controllo aggiornamenti: the update server answered 500 Internal Server Error" },
        { m_server.address(), g_files->pubkey, TestResponse::ok("<html>"),
          "Errore durante il controllo aggiornamenti: the update server's answer is not a JSON object" },
        { m_server.address(), g_files->pubkey, TestResponse::ok(R"({"version":"9.1","platforms":{}})"),
          "Errore durante il controllo aggiornamenti: the update server offers an invalid version: 9.1" },
        { m_server.address(), g_files->pubkey, TestResponse::ok(R"({"version":"9.1.0","platforms":{}})"),
          "Errore durante il controllo aggiornamenti: the update server offers no package for linux-x86_64" },
    };
    // Both commands must give the same rejection, without the prefix of install failures:
    // `install_update` goes through the same check for an offer before it begins to install.
    for (auto const& failing : cases) {
        m_shell.set_updater_settings({ .active = true, .server = failing.server, .pubkey = failing.pubkey });
        if (failing.answer)
            m_server.answer("/updater/latest.php", *failing.answer);
        for (auto const* command : { "check_for_updates", "install_update" }) {
            auto const answered = call(command);
            ASSERT_FALSE(answered) << command << " " << failing.rejection;
            EXPECT_THAT(answered.error().get<std::string>(), StartsWith(failing.rejection)) << command;
        }
    }
    expect_install_untouched();
}

// The server chooses what to offer; the publisher's signature decides which
// release a package is. Each refusal comes before the package is fetched.
TEST_F(UpdateTest, OnlyTheSignedReleaseThatWasOfferedAndConfirmedIsInstalled)
{
    struct Case {
        std::string name;
        std::string signature;
        // The version the user agreed to, sent as the `version` argument. When it is empty the
        // argument is left out, and the install goes ahead with whatever is offered.
        std::optional<std::string> confirmed;
        std::string reason;
    };
    std::vector<Case> const cases {
        { "an older signed package offered as new", g_files->older_release_signature, std::nullopt,
          "the package is signed as version 1.0.0, not as the offered 9.1.0" },
        { "a package for another target", g_files->other_target_signature, std::nullopt,
          "the package is signed for windows-x86_64, not for linux-x86_64" },
        { "a signature that names no release", g_files->unversioned_signature, std::nullopt,
          "the package signature names no version of the release" },
        { "an offer that changed after the user confirmed", g_files->signature, "9.0.0",
          "the update server now offers version 9.1.0, not the confirmed 9.0.0" },
    };
    for (auto const& refused : cases) {
        offer({ { "version", "9.1.0" } }, refused.signature);
        Json arguments = Json::object();
        if (refused.confirmed)
            arguments["version"] = *refused.confirmed;
        auto const installed = call("install_update", arguments);
        ASSERT_FALSE(installed) << refused.name;
        EXPECT_THAT(installed.error().get<std::string>(), StartsWith(kInstallFailure)) << refused.name;
        EXPECT_THAT(installed.error().get<std::string>(), HasSubstr(refused.reason)) << refused.name;
        expect_install_untouched();
    }
    auto const targets = m_server.targets();
    // Counted over all the cases: the trusted comment and the confirmed version are enough to
    // decide, so the package address is never requested.
    EXPECT_EQ(std::ranges::count(targets, "/quorbel.tar.gz"), 0) << "nothing was downloaded";

    // The same offer with a matching signature and confirmation goes through, which shows that the
    // refusals above came from the mismatch.
    offer({ { "version", "9.1.0" } });
    auto const installed = call("install_update", { { "version", "9.1.0" } });
    ASSERT_TRUE(installed) << installed.error().dump();
    EXPECT_EQ(program_files(install_dir()), g_files->package_tree);
}

// A release signed before the installed one is an old release replayed, even
// when it is newer than the running program.
TEST_F(UpdateTest, ReleaseSignedBeforeTheInstalledOneIsRefused)
{
    // Nothing is recorded in the old tree yet, so the first install has no earlier time to be
    // measured against and leaves its own.
    offer({ { "version", "9.1.0" } }, g_files->later_signature);
    auto const installed = call("install_update");
    ASSERT_TRUE(installed) << installed.error().dump();
    EXPECT_EQ(testing::read_file(install_dir() / "share/quorbel/update-signed-at"), "1800000000\n");
    auto const after_update = snapshot(install_dir());

    // Version, target, size and package are the same as before. Only 1700000000 being below
    // 1800000000 can cause the refusal.
    offer({ { "version", "9.1.0" } }, g_files->earlier_signature);
    auto const replayed = call("install_update");
    ASSERT_FALSE(replayed);
    EXPECT_THAT(replayed.error().get<std::string>(),
                HasSubstr("the package was signed at 1700000000, before the installed release signed at 1800000000"));
    // Includes the record of the signing time, so a refused release must not move it back either.
    EXPECT_EQ(snapshot(install_dir()), after_update);

    // Equal times are accepted; only an earlier one counts as a replay.
    offer({ { "version", "9.1.0" } }, g_files->later_signature);
    EXPECT_TRUE(call("install_update")) << "the same release again is no replay";
}

// The package of a release build carries the release's signing time, and the
// tool signs it with that time, so that a tree unpacked from it, or installed
// from the Debian package of the same build, refuses what was signed before.
TEST(UpdateSigningTest, APackageIsSignedWithTheTimeItsTreeCarries)
{
    TempDir dir;
    run(fmt::format("{} keygen {}", signing_tool(), quoted(dir.path() / "keys")));
    // Packs and signs a small tree, with the time record if one is given, and answers the trusted
    // comment. The `^` in the sed pattern passes over the "untrusted comment" line.
    auto const signed_comment = [&](std::string const& name, std::optional<std::string> const& record) {
        auto const tree = dir.path() / name;
        write_file(tree / "bin/quorbel", "program\n");
        if (record)
            write_file(tree / "share/quorbel/update-signed-at", *record);
        auto const archive = dir.path() / (name + ".tar.gz");
        run(fmt::format("tar -czf {} -C {} .", quoted(archive), quoted(tree)));
        sign(dir.path() / "keys", archive);
        return run(fmt::format("sed -n 's/^trusted comment: //p' {}.sig", quoted(archive)));
    };
    // The line end in the record must not get into the comment, and the time has to be the last
    // field, which the parsing below relies on too.
    EXPECT_THAT(signed_comment("release", "1750000000\n"), ::testing::EndsWith("\ttimestamp:1750000000"));
    // Taken before signing, so the time the tool puts in by itself cannot be smaller.
    auto const now = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    auto const unrecorded = signed_comment("unrecorded", std::nullopt);
    // Takes the digits after the last colon: a comment ending in `timestamp:1750000000` gives
    // 1750000000.
    auto const signed_at = std::stoll(unrecorded.substr(unrecorded.rfind(':') + 1));
    EXPECT_GE(signed_at, now.count()) << unrecorded;
    // A record that is not a number must stop the tool with an error, which `run` turns into the
    // exception, instead of falling back to the current time.
    EXPECT_THROW(signed_comment("garbled", "soon\n"), std::runtime_error);
}

// A server that sends more than the signed size is cut off there, whether it
// announces the size or streams a chunked body.
TEST_F(UpdateTest, DownloadTakesNoMoreThanTheSignedSize)
{
    // The genuine package comes first and 16 MiB of filler after it, so the body is right up to
    // the signed size and wrong only in going on.
    auto const padded = g_files->package + std::string(16 << 20, 'x');
    for (bool const announce_length : { true, false }) {
        m_server.answer("/quorbel.tar.gz", TestResponse::ok(padded, announce_length));
        auto const installed = call("install_update");
        ASSERT_FALSE(installed) << announce_length;
        EXPECT_THAT(installed.error().get<std::string>(),
                    HasSubstr(fmt::format("bytes or more, not its signed {}", g_files->package.size())))
            << announce_length;
        expect_install_untouched();
        std::uint64_t downloaded = 0;
        // The closing `done` event has no `downloaded`, so it counts as 0 and does not disturb the
        // maximum.
        for (auto const& event : progress_events())
            downloaded = std::max(downloaded, event.value("downloaded", std::uint64_t { 0 }));
        // No more than the signed size may be reported even when the body arrives in pieces with
        // no length to refuse beforehand.
        EXPECT_LE(downloaded, g_files->package.size());
    }
}

// However steadily a slow server sends, the fetch ends at its deadline.
TEST_F(UpdateTest, FetchEndsAtItsDeadline)
{
    m_server.answer("/slow", TestResponse::trickle(std::string(200, 'x'), std::chrono::milliseconds(50)));
    // Kept in a variable because the parsed address only refers to these characters and does not
    // own them.
    auto const address = m_server.address() + "/slow";
    auto const url = boost::urls::parse_absolute_uri(address);
    ASSERT_TRUE(url);
    // Both handlers accept whatever comes, so the fetch can end early only through its deadline.
    updater::FetchHandlers const handlers {
        .on_head = [](updater::ResponseHead const&) -> std::expected<void, std::string> { return {}; },
        .on_body = [](std::span<char const>) -> std::expected<void, std::string> { return {}; },
    };
    auto const started = std::chrono::steady_clock::now();
    // The deadline is a fixed point in time, not a wait that starts again with each byte. With a
    // byte every 50 ms, a limit on idle time would never be reached.
    auto const fetched = updater::https_get(*url, handlers, started + std::chrono::seconds(1));
    auto const took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(fetched) << "200 bytes at one per 50 ms take 10 s";
    EXPECT_THAT(fetched.error(), HasSubstr("timeout"));
    // Four seconds leave room for a slow machine and are still far below the 10 s the whole body
    // takes.
    EXPECT_LT(took, std::chrono::seconds(4));
}

TEST_F(UpdateTest, PackageWithSpecialOrOversizedEntriesIsRefused)
{
    // Every signature here is genuine, so the download and the signature check pass and the
    // refusal comes from looking at the entries.
    for (auto const& refused : g_files->refused_packages) {
        offer({ { "version", "9.1.0" } }, refused.signature);
        m_server.answer("/quorbel.tar.gz", TestResponse::ok(refused.package));
        auto const installed = call("install_update");
        ASSERT_FALSE(installed) << refused.name;
        EXPECT_THAT(installed.error().get<std::string>(), StartsWith(kInstallFailure)) << refused.name;
        EXPECT_THAT(installed.error().get<std::string>(), HasSubstr(refused.reason)) << refused.name;
        expect_install_untouched();
    }
}

// Puts the remains of an interrupted update beside the install folder before the program starts.
class UpdateLeftoverTest : public UpdateTest {
protected:
    void SetUp() override
    {
        // These files have to be there before the base `SetUp` calls `start`. That one clears only
        // the install folder itself, so they survive until then.
        write_file(leftover() / "tree/bin/quorbel", "half an update\n");
        // Shares the start of its name with a staging folder, so a cleanup that went by the prefix
        // alone would delete it.
        write_file(install_dir().parent_path() / ".quorbel.update-notes/keep", "not a staging folder");
        write_file(install_dir().parent_path() / "other/keep", "another program");
        UpdateTest::SetUp();
    }

    fs::path leftover() const { return install_dir().parent_path() / ".quorbel.update-Ab12Cd"; }
};

TEST_F(UpdateLeftoverTest, StartRemovesWhatAnInterruptedUpdateLeft)
{
    // The cleanup may still be running when `start` returns, so this polls for up to 100 times 50
    // ms, 5 s in all, and goes on as soon as the folder is gone.
    for (int wait = 0; wait < 100 && fs::exists(leftover()); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto names = names_in(install_dir().parent_path());
    // Folder order is not defined, so the names are sorted to compare; a dot sorts before the
    // letters.
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string> { ".quorbel.update-notes", "other", "quorbel" }));
    EXPECT_EQ(snapshot(install_dir()),
              (std::map<std::string, std::string> { { "bin/quorbel", "old program\n" },
                                                    { "share/quorbel/locales/it.json", "{}" } }));
}

TEST_F(UpdateTest, InstallReplacesOnlyATreeOfTheProgramsOwn)
{
    // The package has only `bin` and `share` at its top. An update swaps the whole tree, so this
    // `lib` would be lost; the install has to stop instead.
    write_file(install_dir() / "lib/libother.so", "another program's library");
    auto const before = snapshot(install_dir());
    auto const installed = call("install_update");
    ASSERT_FALSE(installed);
    EXPECT_THAT(installed.error().get<std::string>(), StartsWith(kInstallFailure));
    EXPECT_THAT(installed.error().get<std::string>(), HasSubstr("holds lib, which the package does not"));
    EXPECT_EQ(snapshot(install_dir()), before);
    EXPECT_EQ(names_in(install_dir().parent_path()), std::vector<std::string> { "quorbel" });
}

TEST_F(UpdateTest, InstallNeedsAnInstalledProgram)
{
    // The folder does not exist. The refusal has to come before the download, hence no progress
    // events, and the path must not be created along the way.
    m_shell.set_install_dir(m_temp.path() / "nowhere");
    auto const installed = call("install_update");
    ASSERT_FALSE(installed);
    EXPECT_THAT(installed.error().get<std::string>(), StartsWith(kInstallFailure));
    EXPECT_FALSE(fs::exists(m_temp.path() / "nowhere"));
    EXPECT_EQ(m_shell.events().size(), 0U) << "nothing downloaded";
}

} // namespace
} // namespace quorbel
