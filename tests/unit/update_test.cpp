#include "support/https_test_server.hpp"
#include "support/test_database.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

namespace quorbel {
namespace {

using app::Json;
using testing::CoreTest;
using testing::HttpsTestServer;
using testing::TempDir;
using testing::TestResponse;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace fs = std::filesystem;

constexpr std::string_view kInstallFailure = "Errore durante il download/installazione: ";

std::string quoted(fs::path const& path) { return "'" + path.string() + "'"; }

// Runs a shell command and answers its standard output; throws when it fails.
std::string run(std::string const& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    std::array<char, 4096> piece {};
    while (auto const read = std::fread(piece.data(), 1, piece.size(), pipe.get()))
        output.append(piece.data(), read);
    if (pclose(pipe.release()) != 0)
        throw std::runtime_error("failed: " + command);
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

void write_file(fs::path const& path, std::string const& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string signing_tool() { return quoted(QUORBEL_UPDATE_SIGNING_TOOL); }

std::string sign(fs::path const& keys, fs::path const& package, std::string const& comment = "release")
{
    return run(fmt::format("{} sign {} {} '{}'", signing_tool(), quoted(keys), quoted(package), comment));
}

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
    std::map<std::string, std::string> package_tree;

    fs::path trusted() const { return dir.path() / "trusted"; }
    fs::path untrusted() const { return dir.path() / "untrusted"; }

    SuiteFiles()
    {
        auto const& root = dir.path();
        make_certificate(trusted());
        make_certificate(untrusted());
        pubkey = run(fmt::format("{} keygen {}", signing_tool(), quoted(root / "keys")));
        run(fmt::format("{} keygen {}", signing_tool(), quoted(root / "foreign-keys")));

        package_tree = { { "bin/quorbel", "new program\n" }, { "share/quorbel/locales/it.json", "{\"k\":\"v\"}" } };
        for (auto const& [name, content] : package_tree)
            write_file(root / "tree" / name, content);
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
        run(fmt::format("tar -czPf {} -C {} bin/quorbel ../../escape.txt", quoted(escaping),
                        quoted(root / "escaping/a/b")));
        escaping_package = testing::read_file(escaping);
        escaping_signature = sign(root / "keys", escaping);

        auto const programless = root / "programless.tar.gz";
        run(fmt::format("tar -czf {} -C {} share", quoted(programless), quoted(root / "tree")));
        programless_package = testing::read_file(programless);
        programless_signature = sign(root / "keys", programless);
    }

    // A genuine signature whose trusted comment was changed afterwards.
    std::string forge_trusted_comment(fs::path const& archive) const
    {
        sign(dir.path() / "keys", archive, "release");
        auto text = testing::read_file(archive.string() + ".sig");
        auto const at = text.find("trusted comment: release");
        text.replace(at, std::string_view("trusted comment: release").size(), "trusted comment: hotfix");
        write_file(dir.path() / "forged.sig", text);
        return run("base64 -w 0 " + quoted(dir.path() / "forged.sig"));
    }
};

SuiteFiles* g_files = nullptr;

std::map<std::string, std::string> snapshot(fs::path const& root)
{
    std::map<std::string, std::string> files;
    for (auto const& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = testing::read_file(entry.path());
    }
    return files;
}

std::vector<std::string> names_in(fs::path const& directory)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

unsigned short closed_port()
{
    boost::asio::io_context context;
    boost::asio::ip::tcp::acceptor acceptor(context, { boost::asio::ip::make_address("127.0.0.1"), 0 });
    return acceptor.local_endpoint().port();
}

class UpdateTest : public CoreTest {
protected:
    static void SetUpTestSuite()
    {
        g_files = new SuiteFiles();
        setenv("SSL_CERT_FILE", (g_files->trusted() / "cert.pem").c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete g_files;
        g_files = nullptr;
    }

    void SetUp() override
    {
        make_install_tree();
        m_shell.set_install_dir(install_dir());
        m_shell.set_updater_settings({ .active = true, .server = m_server.address(), .pubkey = g_files->pubkey });
        offer({ { "version", "9.1.0" }, { "notes", "Correzioni" } });
        m_server.answer("/quorbel.tar.gz", TestResponse::ok(g_files->package));
        start();
    }

    fs::path install_dir() const { return m_temp.path() / "opt" / "quorbel"; }

    void make_install_tree() const
    {
        fs::remove_all(install_dir());
        write_file(install_dir() / "bin/quorbel", "old program\n");
        write_file(install_dir() / "share/quorbel/locales/it.json", "{}");
    }

    // Answers the endpoint with `answer` plus this target's package entry.
    void offer(Json answer, std::string const& signature = g_files->signature)
    {
        answer["platforms"] = { { "linux-x86_64",
                                  { { "url", m_server.address() + "/quorbel.tar.gz" }, { "signature", signature } } } };
        m_server.answer("/updater/latest.php", TestResponse::ok(answer.dump()));
    }

    void expect_install_untouched() const
    {
        EXPECT_EQ(snapshot(install_dir()), (std::map<std::string, std::string> { { "bin/quorbel", "old program\n" },
                                                                                  { "share/quorbel/locales/it.json", "{}" } }));
        EXPECT_EQ(names_in(install_dir().parent_path()), std::vector<std::string> { "quorbel" });
    }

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

    HttpsTestServer m_server { g_files->trusted() / "cert.pem", g_files->trusted() / "key.pem" };
};

TEST_F(UpdateTest, NothingNewerOnOfferMeansUpToDate)
{
    Json const up_to_date = { { "update_available", false },
                              { "new_version", nullptr },
                              { "notes", nullptr },
                              { "message", "Sei aggiornato all'ultima versione." } };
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
        make_install_tree();
        auto const events_before = m_shell.events().size();
        m_server.answer("/quorbel.tar.gz", TestResponse::ok(g_files->package, announce_length));

        auto const installed = call("install_update");
        ASSERT_TRUE(installed) << installed.error().dump();
        EXPECT_EQ(*installed, Json("Aggiornamento installato. L'applicazione verrà riavviata."));
        EXPECT_EQ(snapshot(install_dir()), g_files->package_tree);
        EXPECT_EQ(names_in(install_dir().parent_path()), std::vector<std::string> { "quorbel" });

        auto progress = progress_events();
        progress.erase(progress.begin(), progress.begin() + static_cast<std::ptrdiff_t>(events_before));
        ASSERT_GE(progress.size(), 3U) << "several pieces, then the end";
        EXPECT_EQ(progress.back().dump(), R"({"done":true})");
        progress.pop_back();
        Json const total = announce_length ? Json(g_files->package.size()) : Json(nullptr);
        std::uint64_t previous = 0;
        for (auto const& event : progress) {
            EXPECT_EQ(event["total"], total);
            EXPECT_GT(event["downloaded"].get<std::uint64_t>(), previous);
            previous = event["downloaded"].get<std::uint64_t>();
        }
        EXPECT_EQ(previous, g_files->package.size());
    }
}

TEST_F(UpdateTest, FailedInstallLeavesTheInstallTreeAsItWas)
{
    struct Case {
        std::string name;
        std::string signature;
        std::optional<TestResponse> package;
        std::string reason;
    };
    auto tampered = g_files->package;
    tampered[tampered.size() / 2] ^= 0x01;
    std::vector<Case> const cases {
        { "tampered package", g_files->signature, TestResponse::ok(tampered),
          "the package signature does not verify" },
        { "another key", g_files->foreign_signature, std::nullopt, "is signed with the key" },
        { "forged trusted comment", g_files->forged_comment_signature, std::nullopt,
          "the trusted comment of the package signature does not verify" },
        { "download failure", g_files->signature, TestResponse::empty(404),
          "Download request failed with status: 404 Not Found" },
        { "entry outside the tree", g_files->escaping_signature, TestResponse::ok(g_files->escaping_package),
          "the package holds an entry outside its tree: ../../escape.txt" },
        { "package without the program", g_files->programless_signature,
          TestResponse::ok(g_files->programless_package), "the package holds no bin/quorbel" },
    };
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
    HttpsTestServer untrusted(g_files->untrusted() / "cert.pem", g_files->untrusted() / "key.pem");
    auto const down = fmt::format("https://127.0.0.1:{}", closed_port());
    struct Case {
        std::string server;
        std::string pubkey;
        std::optional<TestResponse> answer;
        std::string rejection;
    };
    std::vector<Case> const cases {
        { "", g_files->pubkey, {}, "Endpoint updater non valido: no update server is configured" },
        { "not an address", g_files->pubkey, {}, "Endpoint updater non valido: \"not an address\" is not an absolute address" },
        { "http://127.0.0.1:1", g_files->pubkey, {}, "Configurazione endpoint updater: the endpoint is not an https address" },
        { m_server.address(), "", {}, "Errore inizializzazione updater: the configured public key is not valid" },
        { down, g_files->pubkey, {}, "Errore durante il controllo aggiornamenti: connecting to 127.0.0.1:" },
        { untrusted.address(), g_files->pubkey, {},
          "Errore durante il controllo aggiornamenti: the TLS handshake with 127.0.0.1 failed: certificate verify failed" },
        { m_server.address(), g_files->pubkey, TestResponse::empty(500),
          "Errore durante il controllo aggiornamenti: the update server answered 500 Internal Server Error" },
        { m_server.address(), g_files->pubkey, TestResponse::ok("<html>"),
          "Errore durante il controllo aggiornamenti: the update server's answer is not a JSON object" },
        { m_server.address(), g_files->pubkey, TestResponse::ok(R"({"version":"9.1","platforms":{}})"),
          "Errore durante il controllo aggiornamenti: the update server offers an invalid version: 9.1" },
        { m_server.address(), g_files->pubkey, TestResponse::ok(R"({"version":"9.1.0","platforms":{}})"),
          "Errore durante il controllo aggiornamenti: the update server offers no package for linux-x86_64" },
    };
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

TEST_F(UpdateTest, InstallReplacesOnlyATreeOfTheProgramsOwn)
{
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
    m_shell.set_install_dir(m_temp.path() / "nowhere");
    auto const installed = call("install_update");
    ASSERT_FALSE(installed);
    EXPECT_THAT(installed.error().get<std::string>(), StartsWith(kInstallFailure));
    EXPECT_FALSE(fs::exists(m_temp.path() / "nowhere"));
    EXPECT_EQ(m_shell.events().size(), 0U) << "nothing downloaded";
}

} // namespace
} // namespace quorbel
