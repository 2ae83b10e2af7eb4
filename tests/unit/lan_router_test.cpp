/*
 * Drives a real LAN server over TLS on loopback and checks how it routes, authorises, limits and
 * ends requests and connections. The fixture starts a server on a port picked by the system, and
 * tests that need other limits stop it, serve the same routes again with small caps and store the
 * new task for teardown. Small handlers answer with text that shows what the server parsed.
 * Handlers that must block or stream report through two globals, a gate and a set of counters,
 * which the fixture resets before it serves and which test threads watch while server threads
 * change them.
 */
#include "ground/logging.hpp"
#include "records/json_record.hpp"
#include "support/https_client.hpp"
#include "support/piped_tls.hpp"
#include "support/test_database.hpp"
#include "web/serve.hpp"
#include "web/tls.hpp"

#include <fmt/format.h>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>
#include <openssl/bio.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <condition_variable>
#include <fstream>
#include <future>
#include <thread>

namespace quorbel {
namespace {

struct Note {
    std::string text;
    std::optional<std::int64_t> stars;
};
// The field order given here also counts for input: the body `["hi",null]` is read as text `hi`
// with no stars, just like the object form. Leaving out `text` is an error, leaving out `stars` is
// not.
QUORBEL_RECORD(Note, (text, stars))

struct SearchQuery {
    std::int64_t food_id {};
    std::optional<std::string> type;
};
QUORBEL_RECORD(SearchQuery, (food_id, type))

using commands::Json;
using testing::Headers;
using testing::HttpRequest;
using testing::HttpsClient;
using Verb = testing::http::verb;
using Field = testing::http::field;

// 2,097,152 bytes. The size tests send a body of exactly this length, which must pass, and one a
// byte longer, which must be refused.
constexpr std::size_t kBodyLimit = 2 * 1024 * 1024;
// The server's turns for long answers.
constexpr int kLongAnswerTurns = 4;

testing::ClientSide from(char const* address) { return { .from = boost::asio::ip::make_address_v4(address) }; }

// Holds the slow requests of a test until the test lets them finish.
struct Gate {
    // Guards the three plain fields below; waiting on `changed` gives it up, so several handlers
    // can be inside at once.
    std::mutex mutex;
    std::condition_variable changed;
    // Set by `slow` alone; a maker waiting in `gated_list` shows up in `inside` but not here.
    bool entered { false };
    // Counts arrivals and is not lowered when a handler leaves. A test can therefore wait for it
    // to equal the number of requests it started.
    int inside { 0 };
    bool released { false };
};
// Global because the handlers are free functions and lambdas without captures, which have no other
// way to reach the running test. Nothing of it may carry over from one test to the next, so
// `SetUp` puts it back.
Gate g_gate;

web::Response item(web::Path<std::int64_t> id) { return web::reply::ok_text(fmt::format("item {}", id.value)); }
web::Response special() { return web::reply::ok_text("special"); }
// Taking an `AuthUser` is what ties the handler to a token: without one the request gets 401
// before the id is even parsed. The tests use this route whenever a connection has to prove a
// token.
web::Response delete_item(auth::AuthUser const&, web::Path<std::int64_t> id)
{
    return web::reply::ok_text(fmt::format("deleted {}", id.value));
}
// Answers with the length of the text, not the text, so a body of two mebibytes still gets a short
// reply. Missing and null stars both come out as -1: `["hi",null]` on item 7 gives `user 1 item 7
// note 2 stars -1`.
web::Response add_note(WebState const&, auth::AuthUser const& user, web::Path<std::int64_t> id,
                       web::JsonBody<Note> note)
{
    return web::reply::ok_text(fmt::format("user {} item {} note {} stars {}", user.user_id, id.value,
                                           note.value.text.size(), note.value.stars.value_or(-1)));
}
web::Response add_open_note(web::JsonBody<Note> note) { return web::reply::ok_text("open note " + note.value.text); }
web::Response search(web::Query<SearchQuery> query)
{
    return web::reply::ok_text(fmt::format("{} {}", query.value.food_id, query.value.type.value_or("-")));
}
web::Response upload(auth::AuthUser const&, web::MultipartBody form)
{
    // The result has two layers. The outer one is empty when the form cannot be parsed, the inner
    // one when the form is fine but holds no part named `file`; the first becomes a 500, the
    // second the answer `none`.
    auto const part = web::find_part(form.body, form.boundary, "file");
    if (!part)
        return web::reply::text(web::http::status::internal_server_error, std::string(web::kUnreadableForm));
    if (!*part)
        return web::reply::ok_text("none");
    // The closing semicolon marks where the data ends, so line breaks at its end can be checked:
    // data of `%PDF` and one line break gives `file:a; b.pdf:%PDF`, the break, then `;`.
    return web::reply::ok_text(
        fmt::format("{}:{}:{};", (*part)->name, (*part)->file_name.value_or("-"), (*part)->data));
}
// A long answer of many pieces whose maker counts what it made: how many
// pieces, how many makers are running and how many have ended.
constexpr int kLongAnswerPieces = 200;
// Atomic because makers change the counts on the server's threads while the test thread polls them
// without a lock.
struct LongAnswers {
    std::atomic<int> pieces { 0 };
    std::atomic<int> running { 0 };
    std::atomic<int> ended { 0 };
};
LongAnswers g_long;

web::Response long_answer()
{
    // `hand_on` answers false once the piece is no longer wanted, and that ends the loop before
    // its 200 rounds. Such a piece is not counted, so `pieces` holds just those that were
    // accepted.
    return web::reply::json_pieces([](records::PieceReader const& hand_on) -> Result<void> {
        ++g_long.running;
        for (int i = 0; i < kLongAnswerPieces && hand_on(std::string(web::PiecewiseBody::kPieceSize, ' ')); ++i)
            ++g_long.pieces;
        // Lowered before `ended` rises. A test that has seen `ended` reach the number of makers
        // can therefore expect `running` to be 0 without waiting again.
        --g_long.running;
        ++g_long.ended;
        return {};
    });
}

// A list short enough for one piece.
web::Response short_list()
{
    // It goes through the same call as the long answers and so competes with them for a turn,
    // which is what the tests on stalled and busy turns use it for. With a single piece there is
    // no loop to stop, so the result of `hand_on` is not needed.
    return web::reply::json_pieces([](records::PieceReader const& hand_on) -> Result<void> {
        hand_on("[1,2,3]");
        return {};
    });
}

// A long answer whose maker waits at the gate before its first piece, as one
// reading a list from a busy database.
web::Response gated_list()
{
    return web::reply::json_pieces([](records::PieceReader const& hand_on) -> Result<void> {
        // Held until the maker returns, also while it hands on its piece, so released makers
        // finish one after another. During the wait itself the mutex is free, which lets the other
        // makers come in and be counted.
        std::unique_lock lock(g_gate.mutex);
        ++g_gate.inside;
        g_gate.changed.notify_all();
        g_gate.changed.wait(lock, [] { return g_gate.released; });
        hand_on("[]");
        return {};
    });
}

// Stands for a handler that waits on the database, which it reaches through
// the state it takes.
web::Response slow(WebState const&)
{
    std::unique_lock lock(g_gate.mutex);
    g_gate.entered = true;
    ++g_gate.inside;
    // Wakes the test thread, which waits on the same condition for `entered` or for a count. The
    // handler's own wait tests `released`, so being woken by another arrival does not let it
    // through.
    g_gate.changed.notify_all();
    g_gate.changed.wait(lock, [] { return g_gate.released; });
    return web::reply::ok_text("slow done");
}

class LanRouterTest : public testing::CoreTest {
protected:
    // Order matters here: the token command needs the started core and the owner's rights, and the
    // globals are reset before the server exists, when no handler can touch them.
    void SetUp() override
    {
        start();
        act_as_owner();
        auto const root = m_temp.path() / "static";
        std::filesystem::create_directories(root / "sub");
        std::ofstream(root / "index.html") << "<p>start</p>";
        std::ofstream(root / "sub" / "index.html") << "<p>sub</p>";
        std::ofstream(root / "style.css") << "p{}";
        // Sits one level above the served directory, so `/../secret.txt` names a file that really
        // exists. A 404 for it then shows that the path was refused, not that there was nothing to
        // find.
        std::ofstream(m_temp.path() / "secret.txt") << "secret";
        g_gate.entered = g_gate.released = false;
        g_gate.inside = 0;
        g_long.pieces = g_long.running = g_long.ended = 0;
        m_task = serve(make_router());
        auto const token = call("lan_access_token_create", { { "userId", 1 }, { "daysValid", 1 } });
        ASSERT_TRUE(token);
        m_token = (*token)["token"].get<std::string>();
    }

    // Once a request on it has shown a usable token, the connection is kept
    // alive between requests, tokenless ones among them.
    void prove(HttpsClient& client, std::string const& token) const
    {
        // Sends the token to a route that demands it; the 200 shows it was accepted and
        // `keep_alive` that the connection may now stay. The assertions leave only this helper, so
        // a test that calls it goes on after a failure here, though it is marked as failed.
        auto const reply = client.send({ Verb::delete_, "/items/1", { { "Authorization", testing::bearer(token) } } });
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 200U);
        ASSERT_TRUE(reply->keep_alive);
    }
    void prove(HttpsClient& client) const { prove(client, m_token); }

    // Makes a token apart from `m_token`, for tests that need a second holder or want to revoke
    // one. It checks with `EXPECT_TRUE` because the `ASSERT_` macros return without a value and
    // cannot stand in a function that returns a string. The id, needed for revoking, is written
    // only when asked for.
    std::string new_token(std::int64_t* id = nullptr)
    {
        auto const token = call("lan_access_token_create", { { "userId", 1 }, { "daysValid", 1 } });
        EXPECT_TRUE(token);
        if (id != nullptr)
            *id = (*token)["id"].get<std::int64_t>();
        return (*token)["token"].get<std::string>();
    }

    // The gate is opened before the server is stopped. The stop waits for requests in progress, so
    // a handler still waiting at the gate would keep it from ever ending.
    void TearDown() override
    {
        {
            // The flag is changed under the mutex so that a handler which has just found it false
            // is already asleep when the notification comes; otherwise it could miss the wake-up
            // and wait forever.
            std::lock_guard lock(g_gate.mutex);
            g_gate.released = true;
        }
        g_gate.changed.notify_all();
        stop(m_task);
    }

    // Each router gets a token cache of its own over the same database pool. A token made in
    // `SetUp` therefore still works after a test has stopped the first server and started another.
    web::Router make_router() const
    {
        web::Router router(WebState { .static_dir = m_temp.path() / "static",
                                      .locales_dir = {},
                                      .data_dir = {},
                                      .pool = state().pool,
                                      .tokens = std::make_shared<access_token_service::TokenCache>(state().pool) });
        // The `{id}` route is added before the literal `/items/special`, so the test that finds
        // the literal winning shows that this does not come from being registered first.
        router.add_public(Verb::get, "/items/{id}", item);
        router.del("/items/{id}", delete_item);
        router.add_public(Verb::get, "/items/special", special);
        // The name in braces reaches the client: an id of `x` here is reported as a bad `item_id`,
        // while the routes above call theirs `id`.
        router.post("/items/{item_id}/notes", add_note);
        router.add_public(Verb::post, "/open-notes", add_open_note);
        router.add_public(Verb::get, "/search", search);
        router.post("/upload", upload);
        router.add_public(Verb::get, "/slow", slow);
        router.add_public(Verb::get, "/long", long_answer);
        router.add_public(Verb::get, "/short-list", short_list);
        router.add_public(Verb::get, "/gated-list", gated_list);
        return router;
    }

    // Starts a server and makes `m_port` point at it, so clients built later reach the newest one.
    // The caller keeps the returned task and has to stop it; tests that replace `m_task` stop the
    // old one first.
    lan_server::ServeTask serve(web::Router router,
                                lan_server::ConnectionCaps caps = lan_server::default_connection_caps())
    {
        auto const pair = lan_server::generate_certificate(boost::asio::ip::address_v4::loopback());
        auto tls = lan_server::load_tls_config(pair->certificate_pem, pair->key_pem);
        auto const runtime = m_application->runtime().get_executor();
        // Port 0 lets the system choose a free port, so test runs side by side do not collide.
        auto listener = lan_server::bind_listener(runtime, boost::asio::ip::address_v4::loopback(), 0);
        EXPECT_TRUE(tls && listener);
        // Read before the listener is moved into the serve task below, after which it could no
        // longer be asked.
        m_port = listener->local_endpoint().port();
        return lan_server::spawn_serve(runtime, std::move(*listener), *tls,
                                       std::make_shared<web::Router const>(std::move(router)), caps);
    }

    // Gives the signal and waits until the server has ended. The exchange leaves `shutdown` null,
    // which marks the task as stopped, so the call in `TearDown` returns at once if the test has
    // already stopped it.
    static void stop(lan_server::ServeTask& task)
    {
        if (!task.shutdown)
            return;
        std::exchange(task.shutdown, nullptr)->notify();
        task.finished.wait();
    }

    // Works on its own copy of the headers, so a list such as `json` can be sent both with and
    // without the token in one test.
    Headers authorized(Headers headers = {}) const
    {
        headers.emplace_back("Authorization", testing::bearer(m_token));
        return headers;
    }

    std::string m_token;
    std::uint16_t m_port {};
    lan_server::ServeTask m_task;
};

struct Exchange {
    Verb method;
    std::string target;
    // Must match exactly, unlike the body below.
    unsigned status;
    // A prefix, not the whole body: `Invalid URL: ` fits whatever reason follows, and an empty
    // string fits any body.
    std::string body;
    // Compared exactly, so a case that leaves it out also checks that the reply has no `Allow`
    // value.
    std::string allow {};
};

// Sends the cases one after another over one connection and expects it to stay open each time, so
// the client must have proved a token beforehand. A case without a reply ends the run, since the
// connection is of no more use.
void expect_replies(HttpsClient& client, std::vector<Exchange> const& cases, Headers const& headers = {})
{
    for (auto const& [method, target, status, body, allow] : cases) {
        auto const description = std::string(testing::http::to_string(method)) + " " + target;
        auto const reply = client.send({ method, target, headers });
        ASSERT_TRUE(reply) << description;
        EXPECT_EQ(reply->status, status) << description;
        EXPECT_TRUE(reply->body.starts_with(body)) << description << " -> " << reply->body;
        EXPECT_EQ(reply->header(Field::allow), allow) << description;
        EXPECT_TRUE(reply->keep_alive) << description;
    }
}

TEST_F(LanRouterTest, PathsMatchExactlyAndALiteralSegmentWins)
{
    HttpsClient client(m_port);
    prove(client);
    // A literal segment hides the pattern beside it: DELETE on `/items/special` is 405 with
    // `GET,HEAD`, although `/items/{id}` has a DELETE. The number with twenty digits is above the
    // largest signed 64-bit value, 9223372036854775807, and fails like `abc`. Paths that match no
    // route fall to the static files, which explains the `GET,HEAD` for a POST to `/nowhere`.
    expect_replies(client,
                   {
                       { Verb::get, "/items/5", 200, "item 5" },
                       { Verb::get, "/items/+5", 200, "item 5" },
                       { Verb::get, "/items/-5", 200, "item -5" },
                       { Verb::get, "/items/special", 200, "special" },
                       { Verb::get, "/items/abc", 400, "Invalid URL: " },
                       { Verb::get, "/items/99999999999999999999", 400, "Invalid URL: " },
                       { Verb::delete_, "/items/special", 405, "", "GET,HEAD" },
                       { Verb::put, "/items/5", 405, "", "GET,HEAD,DELETE" },
                       { Verb::options, "/items/5", 405, "", "GET,HEAD,DELETE" },
                       { Verb::get, "/items/5/notes", 405, "", "POST" },
                       { Verb::get, "/items/", 404, "" },
                       { Verb::get, "/items", 404, "" },
                       { Verb::post, "/nowhere", 405, "", "GET,HEAD" },
                       { Verb::get, "/api/nowhere", 404, "" },
                   },
                   authorized());
    // The connection is trusted by now, yet that only keeps it open: a request to a guarded route
    // still needs its own token. The bad id `abc` gives 401, not 400, because the token is checked
    // before the path is parsed.
    expect_replies(client,
                   {
                       { Verb::delete_, "/items/5", 401, "Accesso non autorizzato" },
                       { Verb::delete_, "/items/abc", 401, "Accesso non autorizzato" },
                   });
    expect_replies(client, { { Verb::delete_, "/items/5", 200, "deleted 5" } }, authorized());
}

TEST_F(LanRouterTest, HeadRunsTheGetRouteAndSendsNoBody)
{
    HttpsClient client(m_port);
    prove(client);
    // One path is answered by a handler and one from the static directory, since both have to drop
    // the body and keep the headers. For `/items/5` the length must still be 6, the size of `item
    // 5`.
    for (std::string const target : { "/items/5", "/style.css" }) {
        auto const got = client.get(target);
        auto const head = client.send({ Verb::head, target });
        ASSERT_TRUE(got && head) << target;
        EXPECT_EQ(head->status, 200U);
        EXPECT_EQ(head->body, "");
        EXPECT_EQ(head->header(Field::content_length), std::to_string(got->body.size()));
        EXPECT_EQ(head->header(Field::content_type), got->header(Field::content_type));
    }
}

TEST_F(LanRouterTest, TheHeadIsCheckedBeforeTheBodyIsRead)
{
    struct Case {
        Headers headers;
        std::string target;
        std::string body;
        unsigned status;
        std::string answer;
    };
    Headers const json { { "Content-Type", "application/json" } };
    auto const with_token = authorized(json);
    // Some cases carry several errors at once, and the status tells which check comes first:
    // broken JSON with id `x` gives 400 for the path, and the same without a token gives 401. Text
    // that is not JSON is 400, while valid JSON that does not fit the record is 422.
    std::vector<Case> const cases {
        { with_token, "/items/7/notes", R"({"text":"hi","stars":3})", 200, "user 1 item 7 note 2 stars 3" },
        { with_token, "/items/7/notes", R"(["hi",null])", 200, "user 1 item 7 note 2 stars -1" },
        { authorized({ { "Content-Type", "application/vnd.api+json; charset=utf-8" } }), "/items/7/notes",
          R"({"text":""})", 200, "user 1 item 7 note 0" },
        { authorized({ { "Content-Type", "text/plain" } }), "/items/7/notes", R"({"text":""})", 415,
          "Expected request with `Content-Type: application/json`" },
        { authorized(), "/items/7/notes", R"({"text":""})", 415,
          "Expected request with `Content-Type: application/json`" },
        { with_token, "/items/7/notes", R"({"text":)", 400, "Failed to parse the request body as JSON: " },
        { with_token, "/items/7/notes", R"({"stars":1})", 422,
          "Failed to deserialize the JSON body into the target type: missing field `text`" },
        { with_token, "/items/7/notes", R"({"text":"a","text":"b"})", 422,
          "Failed to deserialize the JSON body into the target type: duplicate field `text`" },
        { with_token, "/items/7/notes", R"({"text":1})", 422,
          "Failed to deserialize the JSON body into the target type: invalid type" },
        { with_token, "/items/x/notes", R"({"text":)", 400,
          "Invalid URL: Cannot parse `item_id` with value `x` to a `i64`" },
        { json, "/items/x/notes", R"({"text":)", 401, "Accesso non autorizzato" },
    };
    // One connection serves all the cases, and their order counts: the first carries the token and
    // so earns the keep-alive that the last one, sent without a token, is still expected to have.
    HttpsClient client(m_port);
    for (auto const& [headers, target, body, status, answer] : cases) {
        auto const reply = client.send({ Verb::post, target, headers, body });
        ASSERT_TRUE(reply) << body;
        EXPECT_EQ(reply->status, status) << body;
        EXPECT_TRUE(reply->body.starts_with(answer)) << body << " -> " << reply->body;
        EXPECT_TRUE(reply->keep_alive) << body;
    }
}

TEST_F(LanRouterTest, BodiesOverTwoMebibytesAreRefusedAfterTheBearerCheck)
{
    // Builds a JSON body of exactly `size` bytes. The opening takes 9 and the closing 2, so for
    // 2,097,152 it fills in 2,097,141 letters. `size` must be at least 11, or the unsigned
    // subtraction wraps round.
    auto const note = [](std::size_t size) {
        std::string body = R"({"text":")";
        body += std::string(size - body.size() - 2, 'a');
        return body + "\"}";
    };
    Headers const json { { "Content-Type", "application/json" } };
    HttpsClient client(m_port);
    auto const largest = client.send({ Verb::post, "/items/1/notes", authorized(json), note(kBodyLimit) });
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->status, 200U);

    // A chunked body does not announce its total length, so the server can find it too long only
    // while reading. The same body is also sent with its length given, and both must end in the
    // same 413.
    HttpRequest chunked(Verb::post, "/items/1/notes", authorized(json), note(kBodyLimit + 1));
    chunked.chunked = true;
    for (auto const& request :
         { HttpRequest(Verb::post, "/items/1/notes", authorized(json), note(kBodyLimit + 1)), chunked }) {
        // Each oversized request needs a new connection because the server closes the one it came
        // on: the rest of the body is not read and could not be told from a next request.
        HttpsClient fresh(m_port);
        auto const reply = fresh.send(request);
        ASSERT_TRUE(reply) << request.chunked;
        EXPECT_EQ(reply->status, 413U);
        EXPECT_TRUE(reply->body.starts_with("Failed to buffer the request body")) << reply->body;
        EXPECT_FALSE(reply->keep_alive);
    }

    // The same oversized body without a token: 401 in place of 413 shows that the token is judged
    // before the size.
    HttpsClient anonymous(m_port);
    auto const refused = anonymous.send({ Verb::post, "/items/1/notes", json, note(kBodyLimit + 1) });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401U);
}

TEST_F(LanRouterTest, ARejectedRequestsSmallBodyIsReadSoTheConnectionCarriesOn)
{
    HttpsClient client(m_port);
    prove(client);
    Headers const json { { "Content-Type", "application/json" } };
    // Three ways to be refused without the handler seeing the body: no token, a method the literal
    // route lacks, and a path without a route. The second body is exactly as long as the limit
    // without a token, the largest that is still read to its end.
    for (auto const& request :
         { HttpRequest(Verb::post, "/items/1/notes", json, R"({"text":"unread"})"),
           HttpRequest(Verb::post, "/items/special", json, std::string(web::kBodyLimitWithoutToken, 'x')),
           HttpRequest(Verb::put, "/nowhere", json, "{}") }) {
        auto const rejected = client.send(request);
        ASSERT_TRUE(rejected) << request.target;
        EXPECT_GE(rejected->status, 400U);
        EXPECT_TRUE(rejected->keep_alive) << request.target;
        // The real check. Had the refused body been left in the stream, the server would take its
        // bytes for the start of this request.
        auto const next = client.get("/items/2");
        ASSERT_TRUE(next) << request.target;
        EXPECT_EQ(next->body, "item 2");
    }
}

// Nothing larger than a token check is read from a client the server has
// not accepted: a refused request with a larger body is answered and its
// connection closed, and a route open to all reads no larger body.
TEST_F(LanRouterTest, WithoutATokenNoLargeBodyIsRead)
{
    Headers const json { { "Content-Type", "application/json" } };
    // One byte above what the previous test sends. It is not JSON either, which makes no
    // difference to the first two cases, as they are refused for their token or method.
    auto const over = std::string(web::kBodyLimitWithoutToken + 1, 'x');
    struct Case {
        HttpRequest request;
        unsigned status;
    };
    std::vector<Case> const cases {
        { HttpRequest(Verb::post, "/items/1/notes", json, over), 401 },
        { HttpRequest(Verb::post, "/items/special", json, over), 405 },
        { HttpRequest(Verb::post, "/open-notes", json, R"({"text":")" + over + R"("})"), 413 },
    };
    for (auto const& [request, status] : cases) {
        // A client per case, since each of these refusals ends its connection.
        HttpsClient client(m_port);
        auto const refused = client.send(request);
        ASSERT_TRUE(refused) << request.target;
        EXPECT_EQ(refused->status, status) << request.target;
        EXPECT_FALSE(refused->keep_alive) << request.target;
    }
    // The counterpart: with a body under the limit the open route works without a token, so the
    // 413 above came from the size and not from the missing token.
    HttpsClient client(m_port);
    auto const small = client.send({ Verb::post, "/open-notes", json, R"({"text":"short"})" });
    ASSERT_TRUE(small);
    EXPECT_EQ(small->body, "open note short");
}

TEST_F(LanRouterTest, FramingTwoParsersCouldReadApartIsRefusedAndTheConnectionClosed)
{
    // Before the refusal, each of these ran the smuggled request as one of its own.
    std::string const smuggled = "DELETE /items/9 HTTP/1.1\r\nHost: x\r\nAuthorization: " + testing::bearer(m_token)
        + "\r\n\r\n";
    struct Case {
        std::string framing;
        std::string body;
    };
    // The last case writes a chunk size of 17 hexadecimal digits, 2^64 + 2. A 64-bit counter that
    // wraps would read it as 2, just the length of `{}`, and find the rest well formed. `zz` is no
    // number at all, and the cases before these leave it open whether the length or the encoding
    // decides.
    std::vector<Case> const cases {
        { "Transfer-Encoding: identity\r\n", smuggled },
        { "Transfer-Encoding: xchunked\r\n", smuggled },
        { "Transfer-Encoding: chunked, identity\r\n", smuggled },
        { "Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n", smuggled },
        { "Content-Length: 0\r\nTransfer-Encoding: identity\r\n", smuggled },
        { "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", "0\r\n\r\n" + smuggled },
        { "Transfer-Encoding: chunked\r\n", "zz\r\n{}\r\n0\r\n\r\n" + smuggled },
        { "Transfer-Encoding: chunked\r\n", "10000000000000002\r\n{}\r\n0\r\n\r\n" + smuggled },
    };
    // A route that reads the body, and one answered without it. The server
    // keeps reading a refused connection for a while, so the cases run at once.
    std::vector<std::future<std::optional<std::string>>> answers;
    for (std::string const target : { "/items/1/notes", "/items/special" }) {
        for (auto const& [framing, body] : cases) {
            auto const request = "POST " + target + " HTTP/1.1\r\nHost: x\r\nAuthorization: " + testing::bearer(m_token)
                + "\r\nContent-Type: application/json\r\n" + framing + "\r\n" + body;
            // The request is captured by copy because the loop's string is gone by the time the
            // thread may use it. Futures from `std::async` wait for their threads when destroyed,
            // so `this` stays valid even if an assertion leaves the test early.
            answers.push_back(std::async(std::launch::async, [this, request]() -> std::optional<std::string> {
                HttpsClient client(m_port);
                if (!client.write_raw(request) || !client.closed_by_server())
                    return std::nullopt;
                return client.received_before_close();
            }));
        }
    }
    for (std::size_t i = 0; i < answers.size(); ++i) {
        auto const answer = answers[i].get();
        // Answers were added target by target with the eight framings in the same order, so the
        // remainder finds the framing: answer 11 is the second target with framing 3, the one with
        // two `Transfer-Encoding` lines.
        auto const& framing = cases[i % cases.size()].framing;
        ASSERT_TRUE(answer) << i << " " << framing;
        EXPECT_TRUE(answer->starts_with("HTTP/1.1 400 ")) << i << " " << framing << " -> " << *answer;
        EXPECT_EQ(answer->find("deleted"), std::string::npos) << i << " " << framing;
    }
    HttpRequest chunked(Verb::post, "/items/1/notes", authorized({ { "Content-Type", "application/json" } }),
                        R"({"text":"ok"})");
    chunked.chunked = true;
    HttpsClient client(m_port);
    EXPECT_EQ(client.send(chunked)->body, "user 1 item 1 note 2 stars -1") << "plain chunked bodies are read";
}

TEST_F(LanRouterTest, JsonNestedTooDeepIsRefusedBeforeItIsBuilt)
{
    HttpsClient client(m_port);
    Headers const json { { "Content-Type", "application/json" } };
    // The first body is as long as the size limit allows, so it gets past that check and is
    // refused for its depth. The second is valid JSON with 65 levels, one more than allowed, which
    // shows that depth alone is enough. Both get the same message, and the connection goes on.
    for (auto const& body : { std::string(kBodyLimit, '['), std::string(65, '[') + std::string(65, ']') }) {
        auto const reply = client.send({ Verb::post, "/items/1/notes", authorized(json), body });
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 400U);
        EXPECT_EQ(reply->body, "Failed to parse the request body as JSON: nested deeper than 64 levels");
        EXPECT_TRUE(reply->keep_alive);
    }
}

// With every place taken by clients that proved a token, there is none to
// give up.
TEST_F(LanRouterTest, ConnectionsBeyondTheCapAreClosedAtOnce)
{
    // The caps belong to a running server, so the one from `SetUp` is stopped and replaced.
    // Storing the new task in `m_task` lets `TearDown` stop it.
    stop(m_task);
    m_task = serve(make_router(), { .total = 2, .per_address = 2 });
    // Held by pointer so that the test can close this connection in the middle, while `second`
    // stays open.
    auto first = std::make_unique<HttpsClient>(m_port, from("127.0.0.2"));
    ASSERT_EQ(first->send({ Verb::delete_, "/items/1", authorized() })->status, 200U);
    HttpsClient second(m_port, from("127.0.0.3"));
    ASSERT_EQ(second.send({ Verb::delete_, "/items/1", authorized() })->status, 200U);
    HttpsClient beyond(m_port);
    EXPECT_FALSE(beyond.handshake_succeeded());
    EXPECT_EQ(second.get("/items/2")->body, "item 2");

    first.reset();
    bool served = false;
    // The server learns of the closed connection some time after `reset`, so an early attempt may
    // still find the table full. Up to a hundred attempts 20 ms apart bridge that gap, and each
    // gives up its own connection at the end of its round.
    for (int attempt = 0; attempt < 100 && !served; ++attempt) {
        HttpsClient next(m_port);
        served = next.handshake_succeeded() && next.get("/items/3")->body == "item 3";
        if (!served)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(served) << "a closed connection frees its place";
    EXPECT_NE(log_text().find("[WARN] Accesso LAN: 2 connessioni aperte, nuova connessione chiusa"), std::string::npos);
}

// Plain TCP connections from one address that never say a word, as a
// client that wants to hold the server opens them.
class SilentConnections {
public:
    SilentConnections(std::string const& from, std::uint16_t port, int count)
    {
        // Port 0 leaves the choice of local port to the system, so many sockets can share one
        // source address.
        boost::asio::ip::tcp::endpoint const local(boost::asio::ip::make_address_v4(from), 0);
        for (int i = 0; i < count; ++i) {
            boost::asio::ip::tcp::socket socket(m_io);
            socket.open(boost::asio::ip::tcp::v4());
            socket.bind(local);
            socket.connect({ boost::asio::ip::address_v4::loopback(), port });
            // Switched only after the connect, which is meant to block until the connection
            // stands. From here on `closed` can ask a socket without waiting on it.
            socket.non_blocking(true);
            m_sockets.push_back(std::move(socket));
        }
    }

    // How many the server has closed by now.
    std::size_t closed()
    {
        std::size_t count = 0;
        for (auto& socket : m_sockets) {
            char byte = 0;
            boost::system::error_code ec;
            // An open connection on which nothing has arrived gives `would_block`; any other
            // outcome, an end of stream or a reset alike, counts as closed. Closed sockets stay in
            // the list and count again on the next call, so the result is a total and not the
            // number closed since last time.
            socket.read_some(boost::asio::buffer(&byte, 1), ec);
            count += ec != boost::asio::error::would_block ? 1 : 0;
        }
        return count;
    }

    std::size_t size() const { return m_sockets.size(); }

private:
    boost::asio::io_context m_io;
    std::vector<boost::asio::ip::tcp::socket> m_sockets;
};

// Waits up to `limit` for `done`, answering how long it took.
template <class Done>
std::chrono::steady_clock::duration wait_until(Done done, std::chrono::seconds limit)
{
    // Asks every 50 ms and returns the elapsed time whether or not `done` came true. After a
    // timeout that time is at least `limit`, so a caller comparing it with a bound no larger than
    // `limit` also catches the timeout.
    auto const began = std::chrono::steady_clock::now();
    while (!done() && std::chrono::steady_clock::now() - began < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return std::chrono::steady_clock::now() - began;
}

// One client cannot hold the server: its connections beyond its share are
// closed at once, the silent ones it keeps are closed after a few seconds,
// and meanwhile a client from another address is answered at once.
TEST_F(LanRouterTest, ManySilentConnectionsFromOneAddressLeaveOthersServed)
{
    stop(m_task);
    // With 8 places per address, 192 of the 200 connections must be closed. The total of 64 is not
    // reached, so it is the share of the address that decides, and room is left for the other
    // client.
    m_task = serve(make_router(), { .total = 64, .per_address = 8 });
    SilentConnections silent("127.0.0.2", m_port, 200);
    EXPECT_LT(wait_until([&] { return silent.closed() >= silent.size() - 8; }, std::chrono::seconds(5)),
              std::chrono::seconds(1));
    // Asked again for the exact number: the wait above is also content with more, and closing one
    // of the eight allowed connections would be wrong at this point.
    EXPECT_EQ(silent.closed(), silent.size() - 8);

    auto const asked = std::chrono::steady_clock::now();
    HttpsClient other(m_port);
    ASSERT_TRUE(other.handshake_succeeded());
    auto const reply = other.get("/items/2");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "item 2");

    EXPECT_LT(wait_until([&] { return silent.closed() == silent.size(); }, std::chrono::seconds(15)),
              std::chrono::seconds(7))
        << "a connection that never finishes its handshake is closed after a few seconds";
    EXPECT_NE(log_text().find("[WARN] Accesso LAN: 8 connessioni aperte da 127.0.0.2, nuova connessione chiusa"),
              std::string::npos);

    // The same for one that finished its handshake and never sends a request.
    HttpsClient quiet(m_port);
    ASSERT_TRUE(quiet.handshake_succeeded());
    auto const handshaken = std::chrono::steady_clock::now();
    // The second call runs only if the first answered false, which gives the server further time
    // to close. The bound below covers both together.
    EXPECT_TRUE(quiet.closed_by_server() || quiet.closed_by_server());
    EXPECT_LT(std::chrono::steady_clock::now() - handshaken, std::chrono::seconds(7));
}

// Connections that proved no token may fill only part of the table; a new
// connection that finds no room closes the oldest of those of the address
// holding the most instead of being refused, so a flood from many addresses
// cannot lock a tablet out. The tablet's connection stays, and its new ones
// are trusted once they prove the token.
TEST_F(LanRouterTest, NewConnectionsDisplaceTheOldestOfTheLargestHolderAndTrustedOnesStay)
{
    stop(m_task);
    m_task = serve(make_router(), { .total = 8, .per_address = 8 });
    HttpsClient tablet(m_port, from("127.0.0.3"));
    ASSERT_EQ(tablet.send({ Verb::delete_, "/items/1", authorized() })->status, 200U);
    // Seven of the eight places are open to connections without a token.
    SilentConnections oldest("127.0.0.2", m_port, 5);
    SilentConnections older("127.0.0.4", m_port, 2);
    SilentConnections newest("127.0.0.5", m_port, 2);
    // Has to be seen quickly, since the server also closes silent connections by itself after a
    // few seconds, and that would blur who was displaced.
    EXPECT_LT(wait_until([&] { return oldest.closed() == 2; }, std::chrono::seconds(3)), std::chrono::seconds(2));
    EXPECT_EQ(older.closed(), 0U);
    EXPECT_EQ(newest.closed(), 0U);

    auto const kept = tablet.get("/items/2");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->body, "item 2");
    EXPECT_TRUE(kept->keep_alive);

    // The table is full now: the tablet's new connection takes the place of the oldest without a token.
    HttpsClient second_tablet(m_port, from("127.0.0.3"));
    auto const trusted = second_tablet.send({ Verb::delete_, "/items/3", authorized() });
    ASSERT_TRUE(trusted);
    EXPECT_EQ(trusted->body, "deleted 3");
    EXPECT_TRUE(trusted->keep_alive) << "it proved a token";
    EXPECT_LT(wait_until([&] { return oldest.closed() == 3; }, std::chrono::seconds(3)), std::chrono::seconds(2));
    EXPECT_EQ(older.closed() + newest.closed(), 0U);
    EXPECT_NE(log_text().find("[WARN] Accesso LAN: posti per connessioni senza token esauriti, chiusa la meno recente"),
              std::string::npos);
}

// A connection of a client that proved no token carries one answer and is
// closed; a refused token proves nothing, an accepted one keeps the
// connection, but not later ones from its address.
TEST_F(LanRouterTest, AConnectionWithoutATokenGetsOneAnswerUntilItProvesOne)
{
    HttpsClient stranger(m_port, from("127.0.0.2"));
    auto reply = stranger.get("/items/2");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "item 2");
    EXPECT_FALSE(reply->keep_alive);
    EXPECT_TRUE(stranger.closed_by_server());

    // A token that is refused counts for no more than none: the answer is 401 and the connection
    // is closed after it.
    HttpsClient guesser(m_port, from("127.0.0.2"));
    reply = guesser.send({ Verb::delete_, "/items/1", { { "Authorization", "Bearer nope" } } });
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 401U);
    EXPECT_FALSE(reply->keep_alive);

    HttpsClient proved(m_port, from("127.0.0.2"));
    reply = proved.send({ Verb::delete_, "/items/1", authorized() });
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->keep_alive);
    reply = proved.get("/items/2");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->keep_alive);
    // Same address as `proved`, which is still open and trusted at this moment, so the missing
    // keep-alive shows that trust is not looked up by address.
    HttpsClient later(m_port, from("127.0.0.2"));
    reply = later.get("/items/3");
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->keep_alive);
}

// Without a token, a body trickled in cannot hold a place for a minute.
TEST_F(LanRouterTest, ABodyWithoutATokenMustComeWithinSeconds)
{
    HttpsClient trickle(m_port, from("127.0.0.2"));
    // The head promises 100 bytes of body and 4 follow, after which the client is silent. The head
    // is complete, so it is the wait for the body that has to run out.
    ASSERT_TRUE(trickle.write_raw(
        "POST /open-notes HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"te"));
    auto const began = std::chrono::steady_clock::now();
    EXPECT_TRUE(trickle.closed_by_server() || trickle.closed_by_server());
    // The body's few seconds, and the pause that lets a client read its answer before the close.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(9));
}

// A client that asks for a long answer and reads none of it holds its maker
// back: only a few pieces are made ahead, not the whole answer. Only a few
// long answers are made at once, another client is answered meanwhile, and
// once such clients go away their makers stop early.
TEST_F(LanRouterTest, ALongAnswerIsMadeNoFasterThanItsClientReads)
{
    std::vector<std::unique_ptr<HttpsClient>> unread;
    // Runs one round more than there are turns, five clients for four, so that one answer is left
    // waiting.
    for (int i = 0; i <= kLongAnswerTurns; ++i) {
        // The small receive buffer keeps the system from taking in much of the answer for a client
        // that reads nothing, so the makers soon have to stop.
        unread.push_back(std::make_unique<HttpsClient>(m_port, testing::ClientSide { .receive_buffer = 4096 }));
        ASSERT_TRUE(unread.back()->send_unread({ Verb::get, "/long", authorized() }));
    }
    ASSERT_LT(wait_until([] { return g_long.running == kLongAnswerTurns; }, std::chrono::seconds(5)),
              std::chrono::seconds(5));
    auto const made = [] { return g_long.pieces.load(); };
    int settled = -1;
    wait_until([&] { return std::exchange(settled, made()) == settled; }, std::chrono::seconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(made(), settled) << "the makers wait for their clients";
    // Two pieces queued and what the system buffers; the whole answers are 200 each.
    EXPECT_LT(made(), kLongAnswerTurns * 40);
    EXPECT_EQ(g_long.running, kLongAnswerTurns) << "the last answer waits its turn";

    auto const asked = std::chrono::steady_clock::now();
    auto const other = HttpsClient(m_port).get("/items/2");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->body, "item 2");

    // Closing the clients makes `hand_on` fail for the running makers, which leave their loops and
    // free their turns. The fifth answer may then start, finds its client gone too and also ends,
    // hence the count of turns plus one below.
    for (auto& client : unread)
        client->reset();
    EXPECT_LT(wait_until([] { return g_long.ended == kLongAnswerTurns + 1; }, std::chrono::seconds(10)),
              std::chrono::seconds(5));
    EXPECT_EQ(g_long.running, 0);
    EXPECT_LT(made(), (kLongAnswerTurns + 1) * 40) << "a maker whose client went away stops early";
}

// Handlers run off the I/O threads: more slow handlers than the runtime has
// threads still leave another client's request answered at once.
// The first flight of a TLS 1.3 client, saved once: a flooder sends it again
// and again without any cryptography of its own, and each costs the server a
// key agreement and a signature.
std::string saved_client_hello()
{
    auto const context = testing::client_offering(TLS1_3_VERSION, "X25519");
    testing::Ssl client(SSL_new(context.get()), SSL_free);
    BIO* const received = BIO_new(BIO_s_mem());
    BIO* const sent = BIO_new(BIO_s_mem());
    // The session takes over both buffers and frees them with itself, so there is no separate
    // clean-up for them.
    SSL_set_bio(client.get(), received, sent);
    SSL_set_connect_state(client.get());
    // Writes the hello into `sent` and then finds nothing to read in `received`. The handshake
    // cannot finish this way, so its result is not looked at.
    SSL_do_handshake(client.get());
    char* data = nullptr;
    auto const size = BIO_get_mem_data(sent, &data);
    // `data` points into the buffer owned by the session, so the bytes are copied out before
    // `client` is destroyed on return.
    return std::string(data, static_cast<std::size_t>(size));
}

// Connections from many addresses that send the saved hello and nothing
// more; the server may close any of them.
class HelloFlood {
public:
    HelloFlood(std::uint16_t port, int addresses, int per_address)
    {
        auto const hello = saved_client_hello();
        // The addresses form the inner loop, so they take turns: each opens its first connection
        // before any opens its second, and the flood comes from all of them from the start.
        for (int i = 0; i < per_address; ++i) {
            for (int a = 0; a < addresses; ++a) {
                boost::asio::ip::tcp::socket socket(m_io);
                boost::system::error_code ec;
                socket.open(boost::asio::ip::tcp::v4());
                // Uses 127.0.1.x, away from the 127.0.0.x addresses of the other clients, so the
                // flood does not use up their share per address.
                socket.bind({ boost::asio::ip::make_address_v4(fmt::format("127.0.1.{}", 1 + a)), 0 });
                // Takes an error code because a server under flood may turn the connection down or
                // reset it, which is no failure of the test.
                socket.connect({ boost::asio::ip::address_v4::loopback(), port }, ec);
                if (!ec)
                    boost::asio::write(socket, boost::asio::buffer(hello), ec);
                // Kept even when the connect or the write failed: the socket still holds a
                // descriptor, and the test subtracts `size()` from the number of open files.
                m_sockets.push_back(std::move(socket));
            }
        }
    }

    std::size_t size() const { return m_sockets.size(); }
    void stop() { m_sockets.clear(); }

private:
    boost::asio::io_context m_io;
    std::vector<boost::asio::ip::tcp::socket> m_sockets;
};

// Counts the descriptors of the whole process, and client and server share that process, so both
// ends of a connection are in it. The one opened to list the directory is counted too, but as this
// happens each time it drops out of any difference.
std::size_t open_files()
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// A flood of hellos that never finish their handshakes, from many addresses
// and far more than the table holds: the token client's kept-alive
// connection is answered, a tablet on a fresh address is handshaken and
// answered, and the server holds no more sockets than its table (and a few
// closing) however many come; once the flood stops they are given back.
TEST_F(LanRouterTest, AFloodOfUnfinishedHandshakesLeavesTokenClientsAnswered)
{
    stop(m_task);
    lan_server::ConnectionCaps const caps { .total = 256, .per_address = 16, .handshakes = 64 };
    m_task = serve(make_router(), caps);
    HttpsClient token_client(m_port, from("127.0.0.3"));
    prove(token_client);
    // Taken once the token client is connected, so both ends of its connection belong to the
    // starting count and need no correction later.
    auto const before = open_files();

    // 40 addresses with 25 connections each make 1000, well over the total of 256, and each
    // address also goes beyond its own share of 16.
    HelloFlood flood(m_port, 40, 25);
    auto const kept = token_client.get("/items/2");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->body, "item 2");
    EXPECT_TRUE(kept->keep_alive);
    HttpsClient tablet(m_port, from("127.0.0.200"));
    ASSERT_TRUE(tablet.handshake_succeeded());
    auto const first = tablet.send({ Verb::delete_, "/items/4", authorized() });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->body, "deleted 4");
    // What remains after taking away the starting count, the flood's own sockets and one for the
    // tablet's client is put down to the server. The bound is 256 + 32 + 16 = 304, far below the
    // 1000 connections opened.
    auto const held_by_server = open_files() - before - flood.size() - 1;
    EXPECT_LE(held_by_server, caps.total + caps.total / 8 + 16);

    flood.stop();
    // The tablet is still connected, so the count does not return quite to where it began; the 1
    // and the 8 leave room for it and for a few others.
    auto const flood_gone = [&] { return open_files() <= before + 1 + 8; };
    wait_until(flood_gone, std::chrono::seconds(30));
    EXPECT_TRUE(flood_gone()) << open_files() << " open, " << before << " before the flood";
    EXPECT_EQ(token_client.get("/items/3")->body, "item 3");
}

// One token holds only a few places: each connection it proves beyond them
// takes the trust of its oldest, which is closed, so that another token's
// client and a new tablet still find room.
TEST_F(LanRouterTest, OneTokenCannotFillTheTable)
{
    stop(m_task);
    // The seven clients come from seven addresses and the total of 8 is not reached, so the limit
    // of 3 per token is the one that applies.
    m_task = serve(make_router(), { .total = 8, .per_address = 8, .per_token = 3 });
    std::vector<std::unique_ptr<HttpsClient>> greedy;
    for (int i = 0; i < 7; ++i) {
        greedy.push_back(std::make_unique<HttpsClient>(m_port, from(fmt::format("127.0.0.{}", 10 + i).c_str())));
        prove(*greedy.back());
    }
    // From the fourth on, each proof costs the oldest trusted connection its place: client 3
    // pushes out 0, and so on to client 6, which pushes out 3. Clients 4 to 6 remain.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(greedy[i]->closed_by_server()) << i;
    for (int i = 4; i < 7; ++i)
        EXPECT_EQ(greedy[i]->get("/items/2")->body, "item 2") << i;

    auto const other_token = new_token();
    HttpsClient other(m_port, from("127.0.0.30"));
    // The greedy token still holds three places, so these two fit into the eight. They share
    // another token, whose own count starts from nothing.
    prove(other, other_token);
    HttpsClient tablet(m_port, from("127.0.0.31"));
    prove(tablet, other_token);
    EXPECT_EQ(other.get("/items/3")->body, "item 3");
}

// Trust is held by a connection for the token it showed, never by its
// address: a client sharing the tablet's address without a token gets one
// answer per connection; once the token is revoked the tablet's connection
// is closed, and the token opens nothing from that address.
TEST_F(LanRouterTest, TrustFollowsTheTokenAndEndsWithItsRevocation)
{
    std::int64_t id = 0;
    auto const token = new_token(&id);
    HttpsClient tablet(m_port, from("127.0.0.2"));
    prove(tablet, token);

    // Same address as the tablet, whose connection is open and trusted at this moment, and yet it
    // gets one answer and no keep-alive.
    HttpsClient neighbour(m_port, from("127.0.0.2"));
    auto reply = neighbour.get("/items/2");
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->keep_alive);
    reply = tablet.get("/items/3");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->keep_alive) << "a tokenless request on a trusted connection";

    ASSERT_TRUE(call("lan_access_token_revoke", { { "id", id } }));
    bool closed = false;
    // Once the close has been seen, `closed` stays true and the client is not asked again. The
    // loop gives the server up to 30 seconds, as the connection need not end at the moment of the
    // revocation.
    wait_until([&] { return closed = closed || tablet.closed_by_server(); }, std::chrono::seconds(30));
    EXPECT_TRUE(closed);
    HttpsClient again(m_port, from("127.0.0.2"));
    reply = again.send({ Verb::delete_, "/items/1", { { "Authorization", testing::bearer(token) } } });
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 401U);
    EXPECT_FALSE(reply->keep_alive);
}

// Two clients that asked for long answers and read nothing leave another
// client's list answered; clients that stop reading lose their turns within
// seconds, so even with every turn taken by them a list is answered.
TEST_F(LanRouterTest, StalledLongAnswersYieldTheirTurns)
{
    std::vector<std::unique_ptr<HttpsClient>> unread;
    // Opens a client that asks for the long answer and then reads nothing, so its maker gets stuck
    // with a turn in hand. The pointers in `unread` keep these connections open until the test
    // ends.
    auto const stall = [&] {
        unread.push_back(std::make_unique<HttpsClient>(m_port, testing::ClientSide { .receive_buffer = 4096 }));
        ASSERT_TRUE(unread.back()->send_unread({ Verb::get, "/long", authorized() }));
    };
    stall();
    stall();
    wait_until([] { return g_long.running == 2; }, std::chrono::seconds(30));
    ASSERT_EQ(g_long.running, 2);
    // Two of the four turns are stuck, so the short list finds one of the others free.
    auto listed = HttpsClient(m_port).get("/short-list");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->body, "[1,2,3]");

    // Three more make five stalled clients for four turns, so no turn is left over for the short
    // list until the server takes some back.
    for (int i = 2; i <= kLongAnswerTurns; ++i)
        stall();
    // No client is closed by the test here, so makers can end only because the server gave up on
    // clients that do not read.
    wait_until([] { return g_long.ended >= kLongAnswerTurns; }, std::chrono::seconds(60));
    EXPECT_GE(g_long.ended, kLongAnswerTurns) << "a client that reads nothing is closed";
    listed = HttpsClient(m_port).get("/short-list");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->body, "[1,2,3]");
}

// A long answer that finds every turn taken for long is refused with a
// request to come back, and the turns' makers are not disturbed.
TEST_F(LanRouterTest, AWaitForATurnEndsInARequestToComeBack)
{
    std::vector<std::future<std::optional<testing::HttpReply>>> gated;
    for (int i = 0; i < kLongAnswerTurns; ++i)
        gated.push_back(std::async(std::launch::async, [this] {
            // A timeout longer than the wait the test is about, so that these clients do not give
            // up while the refusal below is still pending.
            return HttpsClient(m_port, { .timeout = std::chrono::seconds(60) }).get("/gated-list");
        }));
    {
        std::unique_lock lock(g_gate.mutex);
        // The short list must not be asked for earlier: with a turn still free it would simply be
        // answered.
        ASSERT_TRUE(
            g_gate.changed.wait_for(lock, std::chrono::seconds(30), [] { return g_gate.inside == kLongAnswerTurns; }));
    }
    auto const refused = HttpsClient(m_port, { .timeout = std::chrono::seconds(60) }).get("/short-list");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503U);
    EXPECT_EQ(refused->body, "Server occupato da altre richieste: riprovare tra qualche secondo.");
    EXPECT_EQ(refused->header(Field::retry_after), "5");
    {
        // The four makers were held throughout the refusal and now finish. Their complete `[]`
        // answers show that refusing another client did them no harm.
        std::lock_guard lock(g_gate.mutex);
        g_gate.released = true;
    }
    g_gate.changed.notify_all();
    for (auto& reply : gated)
        EXPECT_EQ(reply.get()->body, "[]");
}

TEST_F(LanRouterTest, SlowHandlersDoNotDelayOtherClients)
{
    constexpr int kSlow = 12;
    std::vector<std::future<std::optional<testing::HttpReply>>> slow_replies;
    for (int i = 0; i < kSlow; ++i)
        slow_replies.push_back(std::async(std::launch::async, [this] { return HttpsClient(m_port).get("/slow"); }));
    {
        std::unique_lock lock(g_gate.mutex);
        // No handler can leave while the gate is shut, so a count of 12 means that all twelve are
        // running at the same moment, and the request below meets a server with every one of them
        // still blocked.
        ASSERT_TRUE(g_gate.changed.wait_for(lock, std::chrono::seconds(10), [] { return g_gate.inside == kSlow; }));
    }
    auto const asked = std::chrono::steady_clock::now();
    auto const reply = HttpsClient(m_port).get("/items/2");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "item 2");
    {
        std::lock_guard lock(g_gate.mutex);
        g_gate.released = true;
    }
    g_gate.changed.notify_all();
    for (auto& slow_reply : slow_replies)
        EXPECT_EQ(slow_reply.get()->body, "slow done");
}

// The lowest file number not in use: with the soft limit set to it, no file
// can be opened while every open one stays usable.
int lowest_free_file_number()
{
    // `dup` returns the lowest free number, and closing it at once makes it free again.
    // `RLIMIT_NOFILE` is one more than the highest number allowed, so a limit equal to this value
    // forbids exactly the next file.
    int const probe = ::dup(0);
    ::close(probe);
    return probe;
}

TEST_F(LanRouterTest, AcceptFailuresAreLoggedAtMostOnceASecondWithACount)
{
    // The log and the socket are opened before the limit is lowered; afterwards the test could not
    // open them either, as it shares the process with the server.
    std::ifstream log(m_shell.log_dir() / logging::kLogFileName);
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket waiting(io);
    waiting.open(boost::asio::ip::tcp::v4());
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit exhausted = saved;
    exhausted.rlim_cur = static_cast<rlim_t>(lowest_free_file_number());
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &exhausted), 0);

    auto const began = std::chrono::steady_clock::now();
    // Succeeds although the server cannot accept: the system completes the connection and queues
    // it on the listener. It stays there, so accepting it fails again and again.
    waiting.connect({ boost::asio::ip::address_v4::loopback(), m_port });
    std::vector<std::string> failures;
    while (failures.size() < 2 && std::chrono::steady_clock::now() - began < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The last read ran into the end of the file and left the stream in a failed state;
        // without clearing it, neither the seek nor the next reads would work. As the log is read
        // from its start each round, the list is emptied as well.
        log.clear();
        log.seekg(0);
        failures.clear();
        for (std::string line; std::getline(log, line);) {
            if (line.find("Accesso LAN: accept error: ") != std::string::npos)
                failures.push_back(line);
        }
    }
    auto const elapsed = std::chrono::steady_clock::now() - began;
    // Put back before the results are checked, because a failing assertion leaves the test, and
    // teardown and later tests need to open files.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

    ASSERT_EQ(failures.size(), 2U);
    // Two lines must be at least a second apart, so seeing both cannot have taken less. The first
    // stands alone, and the second tells how many failures went unlogged in between.
    EXPECT_GE(elapsed, std::chrono::seconds(1));
    EXPECT_TRUE(failures[0].ends_with("[ERROR] Accesso LAN: accept error: Too many open files")) << failures[0];
    EXPECT_NE(failures[1].find("[ERROR] Accesso LAN: accept error: Too many open files (ripetuto altre "),
              std::string::npos)
        << failures[1];
}

TEST_F(LanRouterTest, QueryStringsAreReadIntoTheRecord)
{
    HttpsClient client(m_port);
    prove(client);
    // A `+` stands for a space, so a plus sign has to come as `%2B`: `%2B8` is read as `+8` and
    // gives 8. The order of the fields is free and the unknown `other` is ignored, but a field
    // given twice is an error.
    expect_replies(client,
                   {
                       { Verb::get, "/search?food_id=7&type=dry+goods", 200, "7 dry goods" },
                       { Verb::get, "/search?type=x&food_id=%2B8&other=1", 200, "8 x" },
                       { Verb::get, "/search", 400, "Failed to deserialize query string: missing field `food_id`" },
                       { Verb::get, "/search?food_id=abc", 400, "Failed to deserialize query string: " },
                       { Verb::get, "/search?food_id=1&food_id=2", 400,
                         "Failed to deserialize query string: duplicate field `food_id`" },
                   });
}

TEST_F(LanRouterTest, StaticFilesNeverLeaveTheirDirectory)
{
    HttpsClient client(m_port);
    prove(client);
    // The climb out of the directory is tried plainly, with the dots encoded and with the slashes
    // encoded, since a check made before decoding would miss the last two. Each must look like any
    // missing file.
    expect_replies(client,
                   {
                       { Verb::get, "/", 200, "<p>start</p>" },
                       { Verb::get, "/sub/", 200, "<p>sub</p>" },
                       { Verb::get, "/style.css", 200, "p{}" },
                       { Verb::get, "/missing.txt", 404, "" },
                       { Verb::get, "/../secret.txt", 404, "" },
                       { Verb::get, "/%2e%2e/secret.txt", 404, "" },
                       { Verb::get, "/sub/..%2F..%2Fsecret.txt", 404, "" },
                       { Verb::get, "/sub/%00", 404, "" },
                   });
    EXPECT_EQ(client.get("/")->header(Field::content_type), "text/html");
    EXPECT_EQ(client.get("/style.css")->header(Field::content_type), "text/css");
    // A directory asked for without its final slash is redirected, with its query kept, so that
    // relative links in its page resolve inside it. Leading slashes are reduced to one, because a
    // browser would read the location `//sub/` as a host named `sub`.
    for (auto const& [target, location] : { std::pair { "/sub", "/sub/" }, std::pair { "/sub?x=1", "/sub/?x=1" },
                                            std::pair { "//sub", "/sub/" }, std::pair { "///sub?x=1", "/sub/?x=1" } }) {
        auto const moved = client.get(target);
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->status, 307U);
        EXPECT_EQ(moved->header(Field::location), location);
    }
}

TEST_F(LanRouterTest, MultipartFormsAreSplitIntoTheirParts)
{
    // The file name contains a semicolon inside its quotes, which must not end the parameter. The
    // file's data ends in a line break of its own: of the two before the closing delimiter only
    // the second belongs to the delimiter.
    std::string const form = "--XyZ\r\n"
                             "Content-Disposition: form-data; name=\"note\"\r\n\r\n"
                             "hello\r\n"
                             "--XyZ\r\n"
                             "Content-Disposition: form-data; name=\"file\"; filename=\"a; b.pdf\"\r\n"
                             "Content-Type: application/pdf\r\n\r\n"
                             "%PDF\r\n\r\n"
                             "--XyZ--\r\n";
    struct Case {
        std::string content_type;
        std::string body;
        unsigned status;
        std::string answer;
    };
    // Cutting 9 bytes removes `--XyZ--` and its line break, so the form never ends and is an
    // error. A part without a name is merely passed over and gives `none`, while a part without
    // any `Content-Disposition` makes the form unreadable. A missing boundary is found from the
    // head and gives 400.
    std::vector<Case> const cases {
        { "multipart/form-data; boundary=XyZ", form, 200, "file:a; b.pdf:%PDF\r\n;" },
        { "multipart/form-data; boundary=\"XyZ\"", form, 200, "file:a; b.pdf:%PDF\r\n;" },
        { "multipart/form-data; boundary=XyZ", "--XyZ\r\nContent-Disposition: form-data\r\n\r\nx\r\n--XyZ--", 200,
          "none" },
        { "multipart/form-data; boundary=XyZ", form.substr(0, form.size() - 9), 500,
          "Error parsing `multipart/form-data` request" },
        { "multipart/form-data; boundary=XyZ", "--XyZ\r\nContent-Type: text/plain\r\n\r\nx\r\n--XyZ--", 500,
          "Error parsing `multipart/form-data` request" },
        { "multipart/form-data", form, 400, "Invalid `boundary` for `multipart/form-data` request" },
        { "application/json", form, 400, "Invalid `boundary` for `multipart/form-data` request" },
    };
    HttpsClient client(m_port);
    for (auto const& [content_type, body, status, answer] : cases) {
        auto const reply = client.send(
            { Verb::post, "/upload", authorized({ { "Content-Type", content_type } }), body });
        ASSERT_TRUE(reply) << content_type;
        EXPECT_EQ(reply->status, status) << content_type;
        EXPECT_TRUE(reply->body.starts_with(answer)) << content_type << " -> " << reply->body;
    }
}

TEST_F(LanRouterTest, AnHttp2PrefaceIsDisconnectedAndHttp1IsServed)
{
    HttpsClient preface(m_port);
    ASSERT_TRUE(preface.write_raw("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"));
    EXPECT_TRUE(preface.closed_by_server());
    // The client gets no answer at all, not even an HTTP/1.1 error, before the connection closes.
    EXPECT_EQ(preface.received_before_close(), "");
    HttpsClient client(m_port);
    EXPECT_EQ(client.get("/items/3")->body, "item 3");
}

TEST_F(LanRouterTest, StopAnswersTheRequestInProgressThenEnds)
{
    HttpsClient client(m_port);
    auto reply = std::async(std::launch::async, [&client] { return client.get("/slow"); });
    {
        std::unique_lock lock(g_gate.mutex);
        // The stop must come while the handler is running, so the test waits until it has reported
        // itself inside.
        g_gate.changed.wait(lock, [] { return g_gate.entered; });
    }
    // Signals directly and does not use `stop`, which would wait for an end that cannot come while
    // the handler is held at the gate.
    m_task.shutdown->notify();
    EXPECT_EQ(m_task.finished.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    {
        std::lock_guard lock(g_gate.mutex);
        g_gate.released = true;
    }
    g_gate.changed.notify_all();
    auto const answered = reply.get();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->body, "slow done");
    EXPECT_TRUE(client.closed_by_server());
    // Marks the task as stopped, so that `TearDown` does not signal and wait for it a second time.
    m_task.shutdown.reset();
    m_task.finished.wait();
    EXPECT_NE(log_text().find("[quorbel_lib::web::lan_server][INFO] Accesso LAN: server fermato"), std::string::npos);
}

TEST_F(LanRouterTest, AStopGivenBeforeTheServeTaskWaitsStillStopsIt)
{
    // `serve` has moved `m_port` to this second server, so the client below tries the one that was
    // stopped, while the fixture's server runs on until `TearDown`.
    auto task = serve(web::Router(WebState {}));
    // Given straight after the start, perhaps before the task has begun to wait for it, so the
    // signal has to be remembered and not just wake whoever is waiting.
    task.shutdown->notify();
    EXPECT_EQ(task.finished.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    HttpsClient refused(m_port);
    EXPECT_FALSE(refused.handshake_succeeded());
}

} // namespace
} // namespace quorbel
