#include "ground/local_time.hpp"
#include "services/access_token_service.hpp"
#include "shell/lan_address.hpp"
#include "support/https_client.hpp"
#include "support/piped_tls.hpp"
#include "support/test_database.hpp"
#include "web/request_parts.hpp"
#include "web/tls.hpp"

#include <SQLiteCpp/Database.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <chrono>
#include <thread>
#include <fstream>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorbel {
namespace {

using commands::Json;
using testing::HttpRequest;
using testing::HttpsClient;
using Verb = testing::http::verb;

constexpr char const* kRunning = "running";

class LanServerTest : public testing::CoreTest {
protected:
    void SetUp() override
    {
        start();
        act_as_owner();
    }
    void TearDown() override
    {
        if (m_application)
            (void)call("lan_server_stop");
    }

    std::string start_server()
    {
        auto const url = call("lan_server_start", { { "port", 0 } });
        EXPECT_TRUE(url) << url.error().dump();
        return url ? url->get<std::string>() : std::string();
    }

    static std::uint16_t port_of(std::string const& url)
    {
        return static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
    }

    std::string create_token(std::int64_t user_id = 1)
    {
        auto const token = call("lan_access_token_create", { { "userId", user_id }, { "daysValid", 30 } });
        EXPECT_TRUE(token) << token.error().dump();
        return token ? (*token)["token"].get<std::string>() : std::string();
    }

    // A token row written directly, for states the commands never produce.
    std::string stored_token(std::optional<std::string> const& expires_at, int active = 1, std::int64_t user_id = 1)
    {
        auto const token = access_token_service::new_token_text();
        SQLite::Database db(database_path().string(), SQLite::OPEN_READWRITE);
        SQLite::Statement insert(
            db, "INSERT INTO access_tokens (user_id, token_hash, expires_at, active) VALUES (?, ?, ?, ?)");
        insert.bind(1, user_id);
        insert.bind(2, access_token_service::hash_token(token));
        if (expires_at)
            insert.bind(3, *expires_at);
        insert.bind(4, active);
        insert.exec();
        return token;
    }

    std::vector<Json> status_events() const
    {
        std::vector<Json> statuses;
        for (auto const& event : m_shell.events()) {
            if (event.event == "lan:status-changed") {
                EXPECT_TRUE(event.label.empty());
                statuses.push_back(event.payload);
            }
        }
        return statuses;
    }

    std::filesystem::path certificate_dir() const { return m_temp.path() / "data" / "lan_server"; }
};

Json running(std::string const& url) { return Json { { kRunning, Json { { "url", url } } } }; }
Json failed(std::string const& message) { return Json { { "error", Json { { "message", message } } } }; }

TEST_F(LanServerTest, StartAnswersTheLinkOnceAndStopTurnsTheStatusOff)
{
    EXPECT_EQ(call("lan_server_status"), Json("off"));
    auto const url = start_server();
    EXPECT_TRUE(url.starts_with("https://127.0.0.1:")) << url;
    EXPECT_NE(port_of(url), 0);
    EXPECT_EQ(call("lan_server_start", { { "port", nullptr } }), Json(url)) << "a running server answers its own link";
    EXPECT_EQ(call("lan_server_status"), running(url));
    EXPECT_EQ(call("lan_server_info"), (Json { { "status", running(url) } }));
    EXPECT_NE(log_text().find("[quorbel_lib::web::lan_server][INFO] Accesso LAN: server avviato su " + url
                              + ", in ascolto su 127.0.0.1:" + std::to_string(port_of(url))),
              std::string::npos);

    EXPECT_EQ(call("lan_server_stop"), Json("Server Accesso LAN fermato"));
    EXPECT_EQ(call("lan_server_status"), Json("off"));
    EXPECT_NE(log_text().find("[quorbel_lib::web::lan_server][INFO] Accesso LAN: server fermato"), std::string::npos);
    EXPECT_EQ(call("lan_server_stop"), Json("Server Accesso LAN fermato"));
    EXPECT_EQ(status_events(), (std::vector<Json> { running(url), Json("off"), Json("off") }));
}

TEST_F(LanServerTest, FailedStartsSetTheErrorStatusAndAStopClearsIt)
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor taken(io, { boost::asio::ip::address_v4::loopback(), 0 });
    auto const port = taken.local_endpoint().port();
    std::string const in_use = "Porta " + std::to_string(port) + " non disponibile: Address already in use";
    EXPECT_EQ(call("lan_server_start", { { "port", port } }).error(), Json(in_use));
    EXPECT_EQ(call("lan_server_status"), failed(in_use));

    m_shell.set_lan_address(std::unexpected(std::string("nessuna rotta predefinita")));
    EXPECT_EQ(call("lan_server_start", { { "port", 0 } }).error(), Json("Rilevamento IP: nessuna rotta predefinita"));
    EXPECT_EQ(call("lan_server_info"), (Json { { "status", failed("Rilevamento IP: nessuna rotta predefinita") } }));

    EXPECT_EQ(call("lan_server_stop"), Json("Server Accesso LAN fermato"));
    EXPECT_EQ(status_events(),
              (std::vector<Json> { failed(in_use), failed("Rilevamento IP: nessuna rotta predefinita"), Json("off") }));
}

TEST_F(LanServerTest, PortArgumentsOutsideTheRangeAreRefusedBeforeTheStart)
{
    std::string const prefix = "invalid args `port` for command `lan_server_start`: ";
    EXPECT_EQ(call("lan_server_start", { { "port", 70000 } }).error(),
              Json(prefix + "invalid value: integer `70000`, expected u16"));
    EXPECT_EQ(call("lan_server_start", { { "port", "9000" } }).error(),
              Json(prefix + "invalid type: string \"9000\", expected u16"));
    EXPECT_TRUE(status_events().empty());
}

TEST_F(LanServerTest, CertificateIsMadeOnceForTheLanAddressAndKeptPrivate)
{
    m_shell.set_lan_address(boost::asio::ip::make_address_v4("192.0.2.7"));
    auto const url = start_server();
    EXPECT_TRUE(url.starts_with("https://192.0.2.7:")) << url;
    auto const certificate = testing::read_file(certificate_dir() / "cert.pem");
    auto const key = testing::read_file(certificate_dir() / "key.pem");
    EXPECT_TRUE(certificate.starts_with("-----BEGIN CERTIFICATE-----\r\n"));
    EXPECT_TRUE(key.starts_with("-----BEGIN PRIVATE KEY-----\r\n"));
    struct stat info { };
    ASSERT_EQ(::stat((certificate_dir() / "key.pem").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);

    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(certificate.data(), static_cast<int>(certificate.size())), BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> parsed(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr),
                                                       X509_free);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(X509_check_ip_asc(parsed.get(), "192.0.2.7", 0), 1);
    EXPECT_EQ(X509_check_ca(parsed.get()), 0);

    ASSERT_TRUE(call("lan_server_stop"));
    start_server();
    EXPECT_EQ(testing::read_file(certificate_dir() / "cert.pem"), certificate) << "an existing pair is reused";
    ASSERT_TRUE(call("lan_server_stop"));

    std::filesystem::remove(certificate_dir() / "key.pem");
    start_server();
    EXPECT_NE(testing::read_file(certificate_dir() / "cert.pem"), certificate) << "a lone certificate is replaced";
}

TEST_F(LanServerTest, UnusableCertificateFilesFailTheStartAndStayAsTheyAre)
{
    start_server();
    ASSERT_TRUE(call("lan_server_stop"));
    auto const other = lan_server::generate_certificate(boost::asio::ip::address_v4::loopback());
    ASSERT_TRUE(other);
    struct Case {
        std::string certificate;
        std::string key;
        std::string rejection_prefix;
    };
    auto const certificate = testing::read_file(certificate_dir() / "cert.pem");
    std::vector<Case> const cases {
        { certificate, "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", "Chiave privata mancante" },
        { other->certificate_pem, testing::read_file(certificate_dir() / "key.pem"), "Config TLS: " },
        { "-----BEGIN CERTIFICATE-----\n!!\n-----END CERTIFICATE-----\n", other->key_pem, "Lettura certificato: " },
        { certificate, "-----BEGIN PRIVATE KEY-----\n!!\n-----END PRIVATE KEY-----\n", "Lettura chiave: " },
    };
    for (auto const& [certificate_text, key_text, prefix] : cases) {
        std::ofstream(certificate_dir() / "cert.pem", std::ios::binary | std::ios::trunc) << certificate_text;
        std::ofstream(certificate_dir() / "key.pem", std::ios::binary | std::ios::trunc) << key_text;
        auto const refused = call("lan_server_start", { { "port", 0 } });
        ASSERT_FALSE(refused) << prefix;
        EXPECT_TRUE(refused.error().get<std::string>().starts_with(prefix)) << refused.error().dump();
        EXPECT_EQ(testing::read_file(certificate_dir() / "key.pem"), key_text);
    }
}

TEST_F(LanServerTest, APairMadeElsewhereWithAnEcKeyAndAChainIsUsed)
{
    auto const leaf = lan_server::generate_certificate(boost::asio::ip::address_v4::loopback());
    auto const other = lan_server::generate_certificate(boost::asio::ip::address_v4::loopback());
    ASSERT_TRUE(leaf && other);
    std::unique_ptr<BIO, decltype(&BIO_free)> in(
        BIO_new_mem_buf(leaf->key_pem.data(), static_cast<int>(leaf->key_pem.size())), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
    ASSERT_EQ(PEM_write_bio_PrivateKey_traditional(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
    char* sec1 = nullptr;
    auto const length = BIO_get_mem_data(out.get(), &sec1);
    std::string const sec1_key(sec1, static_cast<std::size_t>(length));
    ASSERT_TRUE(sec1_key.starts_with("-----BEGIN EC PRIVATE KEY-----"));

    std::filesystem::create_directories(certificate_dir());
    std::ofstream(certificate_dir() / "cert.pem", std::ios::binary) << leaf->certificate_pem << other->certificate_pem;
    std::ofstream(certificate_dir() / "key.pem", std::ios::binary)
        << "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"
        << sec1_key;
    auto const url = start_server();
    HttpsClient client(port_of(url));
    EXPECT_TRUE(client.handshake_succeeded());
}

TEST_F(LanServerTest, ClosingTheProgramDoesNotWaitForARunningServer)
{
    HttpsClient idle(port_of(start_server()));
    ASSERT_TRUE(idle.get("/api/i18n/locale"));
    m_application.reset();
    EXPECT_TRUE(idle.closed_by_server());
    EXPECT_EQ(log_text().find("Accesso LAN: server fermato"), std::string::npos);
}

// What a client offering only these settings agrees on with the server,
// over a pair of memory pipes: the group and suite, or nothing when the
// handshake is refused.
struct Offer {
    int version;
    std::string groups;
    std::string suites {};
};
struct Agreed {
    std::string group;
    std::string suite;
};

std::optional<Agreed> agree(boost::asio::ssl::context& server_context, Offer const& offer)
{
    auto const client_context = testing::client_offering(offer.version, offer.groups.c_str(), offer.suites.c_str());
    if (!client_context)
        return std::nullopt;
    auto const sessions = testing::piped_sessions(server_context.native_handle(), client_context.get());
    if (!testing::shake_hands(sessions))
        return std::nullopt;
    SSL* const server = sessions.server.get();
    return Agreed { .group = SSL_group_to_name(server, SSL_get_negotiated_group(server)),
                    .suite = SSL_get_cipher_name(server) };
}

// A finite-field group costs the server far more than a curve, so only
// curves are agreed on, and only AEAD suites; the server's order decides.
TEST(LanTls, OnlyCurvesAndAeadSuitesAreAgreedInTheServersOrder)
{
    auto const pair = lan_server::generate_certificate(boost::asio::ip::address_v4::loopback());
    ASSERT_TRUE(pair);
    auto const server = lan_server::load_tls_config(pair->certificate_pem, pair->key_pem);
    ASSERT_TRUE(server);
    struct Case {
        Offer offer;
        std::optional<std::string> group;
        std::string suite {};
    };
    std::vector<Case> const cases {
        { { TLS1_3_VERSION, "ffdhe8192" }, std::nullopt },
        { { TLS1_3_VERSION, "ffdhe2048:ffdhe3072" }, std::nullopt },
        { { TLS1_3_VERSION, "P-521" }, std::nullopt },
        { { TLS1_3_VERSION, "X25519" }, "x25519", "TLS_AES_128_GCM_SHA256" },
        { { TLS1_3_VERSION, "P-256" }, "secp256r1", "TLS_AES_128_GCM_SHA256" },
        // P-384 costs several times X25519; a client offering it is asked for a cheaper share.
        { { TLS1_3_VERSION, "ffdhe8192:P-384" }, std::nullopt },
        { { TLS1_3_VERSION, "P-384:X25519" }, "x25519", "TLS_AES_128_GCM_SHA256" },
        { { TLS1_3_VERSION, "P-384:P-256" }, "secp256r1", "TLS_AES_128_GCM_SHA256" },
        { { TLS1_2_VERSION, "ffdhe8192" }, std::nullopt },
        { { TLS1_2_VERSION, "X25519", "ECDHE-ECDSA-AES128-SHA:ECDHE-ECDSA-AES256-SHA384" }, std::nullopt },
        // A TLS 1.2 client must name the certificate's curve too.
        { { TLS1_2_VERSION, "X25519:P-256", "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-ECDSA-AES128-GCM-SHA256" },
          "x25519",
          "ECDHE-ECDSA-AES128-GCM-SHA256" },
    };
    for (auto const& [offer, group, suite] : cases) {
        auto const description = fmt::format("version {:#x}, groups {}, suites {}", offer.version, offer.groups,
                                             offer.suites);
        auto const agreed = agree(**server, offer);
        ASSERT_EQ(agreed.has_value(), group.has_value()) << description;
        if (agreed) {
            EXPECT_EQ(agreed->group, *group) << description;
            EXPECT_EQ(agreed->suite, suite) << description;
        }
    }
}

// Sends `count` KeyUpdates from the client, each asking for one back, and
// lets the server read them; answers whether the server still answers.
bool storm_key_updates(testing::PipedSessions const& sessions, int count)
{
    char byte = 0;
    for (int i = 0; i < count; ++i) {
        if (SSL_key_update(sessions.client.get(), SSL_KEY_UPDATE_REQUESTED) != 1
            || SSL_do_handshake(sessions.client.get()) != 1)
            return false;
        SSL_read(sessions.server.get(), &byte, 1);
        SSL_read(sessions.client.get(), &byte, 1);
    }
    return true;
}

// Each KeyUpdate costs the server a key derivation: past a few on one
// connection its socket is shut down, which ends the read in progress.
TEST(LanTls, KeyUpdatesPastTheBoundShutTheSocketDown)
{
    auto const pair = lan_server::generate_certificate(boost::asio::ip::address_v4::loopback());
    auto const server = lan_server::load_tls_config(pair->certificate_pem, pair->key_pem);
    ASSERT_TRUE(server);
    auto const client = testing::client_offering(TLS1_3_VERSION, "X25519");
    auto const sessions = testing::piped_sessions((*server)->native_handle(), client.get());
    ASSERT_TRUE(testing::shake_hands(sessions));
    int sockets[2] = { -1, -1 };
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    lan_server::bound_key_updates(sessions.server.get(), sockets[0]);
    auto const still_open = [&] {
        char byte = 0;
        return ::recv(sockets[1], &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
    };

    ASSERT_TRUE(storm_key_updates(sessions, lan_server::kMostKeyUpdates));
    EXPECT_EQ(lan_server::key_updates_received(sessions.server.get()), lan_server::kMostKeyUpdates);
    EXPECT_TRUE(still_open()) << "a client may send a few";

    storm_key_updates(sessions, 1);
    EXPECT_EQ(lan_server::key_updates_received(sessions.server.get()), lan_server::kMostKeyUpdates + 1);
    EXPECT_FALSE(still_open()) << "one more shuts the socket down";
    ::close(sockets[0]);
    ::close(sockets[1]);
}

TEST(LanAddress, DefaultRoutesNameTheirInterfaces)
{
    std::string const table = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
                              "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\n"
                              "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n"
                              "wlan0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n"
                              "tun0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\n";
    EXPECT_EQ(platform::default_route_interfaces(table), (std::set<std::string, std::less<>> { "eth0", "tun0" }));
    EXPECT_TRUE(platform::default_route_interfaces("Iface\tDestination\n").empty());
}

class LanRequestTest : public LanServerTest {
protected:
    void SetUp() override
    {
        LanServerTest::SetUp();
        m_port = port_of(start_server());
    }

    std::uint16_t m_port {};
};

TEST_F(LanRequestTest, BearerHeaderRulesDecideBeforeAnyRoute)
{
    auto const valid = create_token();
    auto const revoked = create_token();
    ASSERT_TRUE(call("lan_access_token_revoke", { { "id", 2 } }));
    auto const expired = stored_token("2000-01-01 00:00:00");
    auto const expires_today = stored_token(local_time::timestamp().substr(0, 10));
    auto const never_expires = stored_token(std::string());
    auto encoded = valid;
    encoded.replace(0, 1, "%" + fmt::format("{:02X}", static_cast<int>(valid[0])));

    struct Case {
        testing::Headers headers;
        unsigned status;
        std::string body;
    };
    std::string const refused = "Accesso non autorizzato";
    std::string const invalid = "Token non valido o scaduto";
    std::vector<Case> const cases {
        { {}, 401, refused },
        { { { "Authorization", "Bearer" } }, 401, refused },
        { { { "Authorization", "bearer " + valid } }, 401, refused },
        { { { "Authorization", "Basic " + valid } }, 401, refused },
        { { { "Authorization", "Token Bearer " + valid } }, 401, refused },
        { { { "Authorization", "Bearer " + valid + "\xc3\xa9" } }, 401, refused },
        { { { "Authorization", "Bearer  " + valid } }, 401, invalid },
        { { { "Authorization", "Bearer " + encoded } }, 401, invalid },
        { { { "Authorization", "Bearer " + revoked } }, 401, invalid },
        { { { "Authorization", "Bearer " + expired } }, 401, invalid },
        { { { "Authorization", "Bearer " + expires_today } }, 401, invalid },
        // Trailing blanks of a header value are not part of it, so an empty token never arrives.
        { { { "Authorization", "Bearer " } }, 401, refused },
        { { { "Authorization", "Bearer nope" }, { "Authorization", "Bearer " + valid } }, 401, invalid },
        { { { "Authorization", "Bearer " + valid }, { "Authorization", "Bearer nope" } }, 200, "\"it\"" },
        { { { "authorization", "Bearer " + valid } }, 200, "\"it\"" },
        { { { "Authorization", "Bearer " + never_expires } }, 200, "\"it\"" },
    };
    for (auto const& [headers, status, body] : cases) {
        std::string description;
        for (auto const& [name, value] : headers)
            description += name + ": " + value + "; ";
        // A connection that proved no token carries only one answer.
        auto const reply = HttpsClient(m_port).send({ Verb::get, "/api/i18n/locale", headers });
        ASSERT_TRUE(reply) << description;
        EXPECT_EQ(reply->status, status) << description;
        EXPECT_EQ(reply->body, body) << description;
        EXPECT_EQ(reply->header(testing::http::field::content_type),
                  status == 200 ? "application/json" : "text/plain; charset=utf-8");
        EXPECT_EQ(reply->header(testing::http::field::www_authenticate), "");
    }
    EXPECT_EQ(log_text().find(valid), std::string::npos);
    EXPECT_EQ(log_text().find("quorbel_lib::web::auth"), std::string::npos);
}

TEST_F(LanRequestTest, CoreRoutesAnswerTheirJson)
{
    auto const token = create_token();
    HttpsClient client(m_port);
    auto const users = client.get("/api/users", token);
    ASSERT_TRUE(users);
    EXPECT_EQ(users->status, 200U);
    auto const list = Json::parse(users->body);
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list[0]["nick_name"], Json(testing::kOwnerNick));
    EXPECT_FALSE(list[0].contains("password_hash"));

    auto const translations = client.get("/api/i18n/translations", token);
    ASSERT_TRUE(translations);
    EXPECT_EQ(translations->status, 200U);
    auto const table = Json::parse(translations->body);
    EXPECT_TRUE(table.contains("it") && table.contains("en")) << translations->body;

    auto const head = client.send({ Verb::head, "/api/users", { { "Authorization", testing::bearer(token) } } });
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200U);
    EXPECT_EQ(head->body, "");
    EXPECT_EQ(head->header(testing::http::field::content_length), std::to_string(users->body.size()));
    auto const anonymous_head = client.send({ Verb::head, "/api/users" });
    ASSERT_TRUE(anonymous_head);
    EXPECT_EQ(anonymous_head->status, 401U);

    auto const locale = client.get("/api/i18n/locale", token);
    EXPECT_EQ(locale->body, "\"it\"");
    EXPECT_EQ(log_text().find("load_quorbel_language_from_db() starting..."), std::string::npos)
        << "a line per request stays out of the capped log";
    EXPECT_EQ(client.get("/api/i18n/translations")->status, 401U);
}

TEST_F(LanRequestTest, AuthRouteNamesTheOwnerOfAUsableToken)
{
    {
        SQLite::Database db(database_path().string(), SQLite::OPEN_READWRITE);
        db.exec("INSERT INTO users (nick_name, first_name, last_name, role) VALUES ('blank', ' ', '', NULL)");
        db.exec("INSERT INTO users (nick_name, first_name, last_name, role) VALUES "
                "('spaced', char(160) || 'Ada', 'Rossi' || char(12288), 'staff')");
    }
    auto const owner_token = create_token();
    auto const blank_token = create_token(2);
    auto const spaced_token = create_token(3);
    auto const revoked = create_token();
    ASSERT_TRUE(call("lan_access_token_revoke", { { "id", 4 } }));

    struct Case {
        std::string body;
        unsigned status;
        std::string answer;
    };
    auto const quoted = Json(owner_token).dump();
    std::vector<Case> const cases {
        { R"({"token":)" + quoted + "}", 200, "" },
        { "[" + quoted + "]", 200, "" },
        { R"({"token":)" + Json(blank_token).dump() + R"(,"extra":1})", 200,
          R"({"user_id":2,"user_name":"","role":null})" },
        { R"({"token":)" + Json(spaced_token).dump() + "}", 200,
          R"({"user_id":3,"user_name":"Ada Rossi","role":"staff"})" },
        { R"({"token":)" + Json(revoked).dump() + "}", 401, "Token non valido" },
        { R"({"token":"nope"})", 401, "Token non valido" },
        { R"({"tok":"x"})", 422, "Failed to deserialize the JSON body into the target type: missing field `token`" },
        { R"({"token":"a","token":"b"})", 422,
          "Failed to deserialize the JSON body into the target type: duplicate field `token`" },
        { R"({"token":5})", 422,
          "Failed to deserialize the JSON body into the target type: invalid type: integer `5`, expected a string" },
        { R"({"token":)", 400, "Failed to parse the request body as JSON: " },
        { std::string(web::kBodyLimitWithoutToken, '['), 400,
          "Failed to parse the request body as JSON: nested deeper than 64 levels" },
    };
    for (auto const& [body, status, answer] : cases) {
        // A connection that proved no Bearer token carries only one answer.
        auto const reply = HttpsClient(m_port).post_json("/api/auth", body, "invalid-header-is-ignored");
        ASSERT_TRUE(reply) << body;
        EXPECT_EQ(reply->status, status) << body;
        EXPECT_TRUE(reply->body.starts_with(answer)) << body << " -> " << reply->body;
        if (status == 200 && answer.empty()) {
            auto const owner = Json::parse(reply->body);
            EXPECT_EQ(owner["user_id"], Json(1));
            EXPECT_EQ(owner["role"], Json("owner"));
            EXPECT_EQ(owner.size(), 3U);
        }
    }
    // A token check takes a few hundred bytes; no more is read from an unknown client.
    auto const oversized = HttpsClient(m_port).post_json(
        "/api/auth", R"({"token":)" + quoted + std::string(web::kBodyLimitWithoutToken, ' ') + "}");
    ASSERT_TRUE(oversized);
    EXPECT_EQ(oversized->status, 413U);
    EXPECT_EQ(oversized->body, "Failed to buffer the request body: length limit exceeded");
    auto const plain = HttpsClient(m_port).send(
        { Verb::post, "/api/auth", { { "Content-Type", "text/plain" } }, "{}" });
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 415U);
    EXPECT_EQ(plain->body, "Expected request with `Content-Type: application/json`");
    auto const wrong_method = HttpsClient(m_port).get("/api/auth");
    EXPECT_EQ(wrong_method->status, 405U);
    EXPECT_EQ(wrong_method->header(testing::http::field::allow), "POST");
}

// The server answers tokens from memory once confirmed: each way a token
// stops being usable must still take effect on the very next request.
TEST_F(LanRequestTest, ATokenThatStopsBeingUsableIsRefusedAtTheNextRequest)
{
    execute_sql(
        "INSERT INTO users (nick_name, first_name, last_name) VALUES ('left', 'Ex', 'Staff'), ('gone', 'No', 'Body')");
    auto const revoked = create_token();
    auto const deactivated = create_token(2);
    auto const removed = create_token(3);
    // Usable now, expired two seconds later.
    auto const expiry = local_time::timestamp(std::chrono::system_clock::now() + std::chrono::seconds(2));
    auto const expiring = stored_token(expiry);
    // A connection's trust ends with its token's, which closes it: each
    // request comes on a connection of its own.
    auto const status_of = [&](std::string const& token) {
        auto const reply = HttpsClient(m_port).get("/api/i18n/locale", token);
        EXPECT_TRUE(reply);
        return reply ? reply->status : 0U;
    };
    for (auto const& token : { revoked, deactivated, removed, expiring })
        ASSERT_EQ(status_of(token), 200U);

    ASSERT_TRUE(call("lan_access_token_revoke", { { "id", 1 } }));
    EXPECT_EQ(status_of(revoked), 401U);

    Json user { { "id", 2 }, { "first_name", "Ex" }, { "last_name", "Staff" }, { "active", 0 } };
    ASSERT_TRUE(call("update_user_data", { { "user", user } }));
    EXPECT_EQ(status_of(deactivated), 401U);
    user["active"] = 1;
    ASSERT_TRUE(call("update_user_data", { { "user", user } }));
    EXPECT_EQ(status_of(deactivated), 200U) << "the token itself was never revoked";

    // Asked again and again up to its expiry, so it is always freshly
    // confirmed; the first request after it is refused.
    for (;;) {
        bool const was_usable = local_time::timestamp() <= expiry;
        auto const status = status_of(expiring);
        if (!was_usable) {
            EXPECT_EQ(status, 401U);
            break;
        }
        if (local_time::timestamp() <= expiry) {
            EXPECT_EQ(status, 200U);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // No command removes a user; another program editing the file is seen
    // once the confirmation has aged.
    execute_sql("DELETE FROM access_tokens WHERE user_id = 3; DELETE FROM users WHERE id = 3");
    std::this_thread::sleep_for(access_token_service::TokenCache::kConfirmedFor + std::chrono::milliseconds(100));
    EXPECT_EQ(status_of(removed), 401U);
    auto const auth = HttpsClient(m_port).post_json("/api/auth", Json { { "token", removed } }.dump());
    ASSERT_TRUE(auth);
    EXPECT_EQ(auth->status, 401U);
    EXPECT_EQ(auth->body, "Token non valido");
}

// The pool is closed while a restored file takes the database's place: a
// client is asked to come back instead of being told that the server failed.
TEST_F(LanRequestTest, AClosedPoolAsksClientsToComeBackShortly)
{
    auto const token = create_token();
    state().pool->close();
    auto const users = HttpsClient(m_port).get("/api/users", token);
    ASSERT_TRUE(users);
    auto const auth = HttpsClient(m_port).post_json("/api/auth", Json { { "token", token } }.dump());
    ASSERT_TRUE(auth);
    for (auto const* reply : { &*users, &*auth }) {
        EXPECT_EQ(reply->status, 503U);
        EXPECT_EQ(reply->body,
                  "Database momentaneamente non disponibile (sostituzione in corso): riprovare tra qualche secondo.");
        EXPECT_EQ(reply->header(testing::http::field::retry_after), "5");
    }
}

TEST_F(LanRequestTest, PlainHttpGetsNoAnswerAndTheNextClientIsServed)
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket plain(io);
    plain.connect({ boost::asio::ip::address_v4::loopback(), m_port });
    boost::asio::write(plain, boost::asio::buffer(std::string_view("GET / HTTP/1.1\r\nHost: x\r\n\r\n")));
    std::string answer(64, '\0');
    boost::system::error_code ec;
    auto const read = plain.read_some(boost::asio::buffer(answer), ec);
    EXPECT_FALSE(answer.substr(0, read).starts_with("HTTP/")) << answer.substr(0, read);

    HttpsClient client(m_port);
    EXPECT_EQ(client.get("/api/i18n/locale")->status, 401U);
}

TEST_F(LanRequestTest, StopClosesIdleKeptAliveConnectionsAtOnce)
{
    auto const token = create_token();
    std::vector<std::unique_ptr<HttpsClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<HttpsClient>(m_port));
        auto const reply = clients.back()->get("/api/i18n/locale", token);
        ASSERT_TRUE(reply && reply->keep_alive);
    }
    auto stopped = std::async(std::launch::async, [this] { return call("lan_server_stop"); });
    // Far below the time an idle connection may wait for its next request.
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(stopped.get(), Json("Server Accesso LAN fermato"));
    for (auto const& client : clients)
        EXPECT_TRUE(client->closed_by_server());
}

class LanAutostartTest : public testing::CoreTest {
protected:
    // The database of a program that was closed with this setting.
    void prepare_database(std::string const& autostart)
    {
        std::filesystem::create_directories(database_path().parent_path());
        std::filesystem::copy_file(testing::built_resource_dir() / "src/db/quorbel-empty-db.sqlite3", database_path());
        SQLite::Database db(database_path().string(), SQLite::OPEN_READWRITE);
        SQLite::Statement insert(
            db, "INSERT INTO configurations (key, value, data_type) VALUES ('lan_server_autostart', ?, 'integer')");
        insert.bind(1, autostart);
        insert.exec();
    }

    // Why the automatic start failed, once it has, after checking that it
    // was told and that the setting stayed.
    std::string failed_start_reason()
    {
        auto const status = wait_for_status();
        EXPECT_TRUE(status.contains("error")) << status.dump();
        if (!status.contains("error"))
            return {};
        auto const reason = status["error"]["message"].get<std::string>();
        for (int i = 0; i < 500 && !state().lan_autostart_error.get(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(state().lan_autostart_error.get(), std::optional<std::string>(reason));
        EXPECT_NE(log_text().find("[quorbel_lib][WARN] Autostart Accesso LAN negato: " + reason), std::string::npos);
        EXPECT_EQ(app::read_lan_autostart(pool()), "1");
        return reason;
    }

    Json wait_for_status()
    {
        for (int i = 0; i < 500 && m_shell.events().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto const events = m_shell.events();
        return events.empty() ? Json() : events.front().payload;
    }
};

TEST_F(LanAutostartTest, OnlyTheExactValueOneStartsTheServer)
{
    prepare_database(" 1");
    start();
    EXPECT_EQ(call("lan_server_status"), Json("off"));
    EXPECT_EQ(app::read_lan_autostart(pool()), " 1");
}

TEST_F(LanAutostartTest, OneStartsTheServerOnTheDefaultPort)
{
    prepare_database("1");
    start();
    EXPECT_EQ(wait_for_status(), running("https://127.0.0.1:8787"));
    HttpsClient client(8787);
    EXPECT_EQ(client.get("/api/i18n/locale")->status, 401U);
    act_as_owner();
    EXPECT_EQ(call("lan_server_stop"), Json("Server Accesso LAN fermato"));
}

// A start that fails for a cause that passes (no network yet, the port taken
// for a while, by another program) tells why, and leaves the setting as the
// user chose it: the next start tries again.
TEST_F(LanAutostartTest, AFailedAutostartWithoutARouteLeavesTheSetting)
{
    prepare_database("1");
    m_shell.set_lan_address(std::unexpected(std::string("nessuna rotta")));
    start();
    EXPECT_EQ(failed_start_reason(), "Rilevamento IP: nessuna rotta");
}

TEST_F(LanAutostartTest, AFailedAutostartOnATakenPortLeavesTheSetting)
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor holder(io, boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::any(), 8787));
    prepare_database("1");
    start();
    EXPECT_FALSE(failed_start_reason().empty());
}

} // namespace
} // namespace quorbel
