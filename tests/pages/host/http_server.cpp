/*
 * Accepts connections on one io_context and gives each a Session, which reads a request, answers
 * it and reads the next for as long as the connection is kept alive. A request for the event
 * stream turns its session into a one-way channel that stays registered under its window label
 * until the page goes away. Session state has no lock: it belongs to the single thread that runs
 * the io_context, and work from other threads is posted there. Only the stream map is shared
 * between threads, under its own mutex.
 */
#include "http_server.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/url/parse.hpp>
#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <deque>

namespace quorbel::page_host {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using Json = nlohmann::ordered_json;

namespace {

// Beast compares header names without regard to case, so X-Quorbel-Secret matches too.
constexpr std::string_view kSecretHeader = "x-quorbel-secret";

// Throws when the resource is absent, so a server cannot be constructed without its scripts.
std::string required_resource(assets::AssetTable const& resources, std::string_view key)
{
    auto content = resources.read(key);
    if (!content)
        throw std::runtime_error("missing shell resource " + std::string(key));
    return std::move(*content);
}

// Writes compact JSON with line breaks in strings escaped, so a value takes exactly one line of an
// event stream. Invalid UTF-8 is replaced instead of making dump throw.
std::string to_text(Json const& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The query parameter `label` of a page's address, "main" when absent.
std::string label_of(std::string_view target)
{
    auto const parsed = boost::urls::parse_origin_form(target);
    if (!parsed)
        return "main";
    auto const params = parsed->params();
    auto const found = params.find("label");
    return found == params.end() ? "main" : std::string((*found).value);
}

} // namespace

// One connection. Each pending operation holds a shared_ptr to the session, so it lives as long as
// something is outstanding and its socket closes when the last handler lets go. It must therefore
// be owned by a shared_ptr before start is called.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(net::ip::tcp::socket socket, HttpServer& server)
        : m_stream(std::move(socket))
        , m_server(server)
    {
    }

    void start() { read_request(); }

    // Called from any thread; the write happens on the server's thread.
    void send_line(std::string line)
    {
        net::post(m_stream.get_executor(), [self = shared_from_this(), line = std::move(line)]() mutable {
            self->m_outbox.push_back(std::move(line));
            // A size of 1 means no write was under way. Otherwise the running write picks this
            // line up when it finishes, so two writes never overlap on the socket.
            if (self->m_outbox.size() == 1)
                self->write_next_line();
        });
    }

private:
    void read_request()
    {
        // The connection is reused, so the fields and body of the last request must not carry
        // over. m_buffer is kept, since it may already hold the start of the next request.
        m_request = {};
        http::async_read(m_stream, m_buffer, m_request, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (!ec)
                self->handle();
        });
    }

    void handle()
    {
        // A missing header reads as an empty string, which fails the length check in authorised.
        // The refusal also ends the connection.
        if (!m_server.authorised(m_request[kSecretHeader]))
            return respond(http::status::forbidden, "", "text/plain", false);
        std::string_view const target = m_request.target();
        // Without a query, find gives npos and substr keeps the whole target; "/a?label=b" becomes
        // "/a".
        auto const path = target.substr(0, target.find('?'));
        if (path == "/__shell/events" && m_request.method() == http::verb::get)
            return open_event_stream(label_of(target));
        if (path == "/__shell/invoke" && m_request.method() == http::verb::post)
            return invoke();
        if (path == "/__test/dialogs" && m_request.method() == http::verb::post)
            return script_dialogs();
        if (path == "/__test/record" && m_request.method() == http::verb::get)
            return respond(http::status::ok, to_text(m_server.shell().record()), "application/json");
        // Comes after the fixed routes, so a POST to an unknown path gets 405 while a GET is
        // looked up among the assets.
        if (m_request.method() != http::verb::get)
            return respond(http::status::method_not_allowed, "", "text/plain");
        serve_asset(target);
    }

    void serve_asset(std::string_view target)
    {
        auto served = m_server.assets().serve(target);
        if (!served)
            return respond(http::status::not_found, "", "text/plain");
        std::string policy = assets::content_security_policy();
        // Only HTML gets the interface script, and with it a policy that carries the script's
        // hash; other assets keep the general policy.
        if (served->content_type == "text/html") {
            auto page = m_server.page_with_interface(std::move(served->bytes), label_of(target));
            served->bytes = std::move(page.html);
            policy = std::move(page.policy);
        }
        respond(http::status::ok, std::move(served->bytes), served->content_type, true, policy);
    }

    void invoke()
    {
        // With exceptions turned off, malformed JSON parses to a discarded value that is not an
        // object. That test must stay first, because value throws on anything but an object.
        auto const call = Json::parse(m_request.body(), nullptr, false);
        if (!call.is_object() || !call.value("label", Json()).is_string() || !call.value("name", Json()).is_string())
            return respond(http::status::bad_request, "", "text/plain");
        // A call without args is handled as one with an empty object.
        auto arguments = call.contains("args") ? call["args"] : Json::object();
        m_server.bridge().handle(call["label"].get<std::string>(), call["name"].get<std::string>(),
                                 std::move(arguments), [self = shared_from_this()](commands::CommandResult result) {
                                     // The result may arrive on another thread, so only its text
                                     // is made there and the reply is posted to the session's
                                     // thread. The status is 200 whatever the result; success or
                                     // failure is told in the body. No new request is read until
                                     // the reply is written, so m_request still describes this
                                     // call.
                                     net::post(self->m_stream.get_executor(),
                                               [self, text = commands::settled_call_text(std::move(result))]() mutable {
                                                   self->respond(http::status::ok, std::move(text), "application/json");
                                               });
                                 });
    }

    void script_dialogs()
    {
        auto const answers = Json::parse(m_request.body(), nullptr, false);
        if (!answers.is_array())
            return respond(http::status::bad_request, "", "text/plain");
        m_server.shell().script_answers(answers);
        respond(http::status::ok, "null", "application/json");
    }

    void respond(http::status status, std::string body, std::string_view content_type, bool keep_alive = true,
                 std::string_view policy = {})
    {
        // Shared with the completion handler because async_write needs the message to stay alive
        // until the write ends.
        auto response = std::make_shared<http::response<http::string_body>>(status, m_request.version());
        response->set(http::field::content_type, content_type);
        if (!policy.empty())
            response->set("Content-Security-Policy", policy);
        response->set(http::field::cache_control, "no-store");
        response->body() = std::move(body);
        response->keep_alive(keep_alive && m_request.keep_alive());
        // Sets Content-Length from the body, so it must follow the body's assignment.
        response->prepare_payload();
        http::async_write(m_stream, *response,
                          [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
                              if (!ec && response->keep_alive())
                                  return self->read_request();
                              beast::error_code ignored;
                              self->m_stream.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
                          });
    }

    // The body is the stream of event lines until either side closes; the
    // first line tells the page that it may start listening.
    void open_event_stream(std::string label)
    {
        m_label = std::move(label);
        // Written by hand, as the body has no length and ends when the connection closes. Both
        // entries are queued before the stream is registered, so event lines can only follow them.
        m_outbox.push_back("HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nCache-Control: no-store\r\n"
                           "Connection: close\r\n\r\n");
        m_outbox.push_back(to_text(Json { { "ready", true } }) + "\n");
        write_next_line();
        // This runs on the server's thread, so a request the page sends after seeing the ready
        // line is handled only once the stream is registered and the old listeners are reset.
        // Resetting later would drop listeners the new page had just added.
        m_server.add_stream(m_label, shared_from_this());
        m_server.shell().page_connected(m_label);
        watch_for_close();
    }

    // The pending read keeps the session alive while there is nothing to write, and it fails when
    // the page disconnects. Bytes that do arrive are discarded.
    void watch_for_close()
    {
        m_stream.socket().async_read_some(net::buffer(m_discard),
                                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                              if (ec)
                                                  return self->m_server.remove_stream(self->m_label, self.get());
                                              self->watch_for_close();
                                          });
    }

    void write_next_line()
    {
        // The buffer points into the front string, which must stay in place until the write
        // completes. Adding to the back of a deque does not move it, and it is popped only in the
        // handler.
        net::async_write(m_stream.socket(), net::buffer(m_outbox.front()),
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             self->m_outbox.pop_front();
                             if (!ec && !self->m_outbox.empty())
                                 self->write_next_line();
                         });
    }

    beast::tcp_stream m_stream;
    HttpServer& m_server;
    beast::flat_buffer m_buffer;
    http::request<http::string_body> m_request;
    std::string m_label;
    std::deque<std::string> m_outbox;
    std::array<char, 256> m_discard {};
};

namespace {

std::string sha256_base64(std::string const& text)
{
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest {};
    SHA256(reinterpret_cast<unsigned char const*>(text.data()), text.size(), digest.data());
    // The 32 digest bytes need 4 * ((32 + 2) / 3) = 44 characters, plus one for the null that
    // EVP_EncodeBlock writes. The returned length leaves the null out, so the resize drops it.
    std::string encoded(4 * ((digest.size() + 2) / 3) + 1, '\0');
    auto const length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest.data(),
                                        static_cast<int>(digest.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return encoded;
}

} // namespace

// Port 0 lets the system choose a free port, which port() reads back. The acceptor is bound and
// listening from here on, before start is called.
HttpServer::HttpServer(net::io_context& io, std::string secret, shell::PageBridge& bridge, HostShell& shell)
    : m_io(io)
    , m_acceptor(io, net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), 0))
    , m_secret(std::move(secret))
    , m_bridge(bridge)
    , m_shell(shell)
    , m_assets(assets::frontend_assets())
{
    assets::AssetTable const resources(assets::shell_resources());
    m_page_interface = required_resource(resources, "/page_interface.js");
    m_http_transport = required_resource(resources, "/http_transport.js");
}

unsigned short HttpServer::port() const { return m_acceptor.local_endpoint().port(); }

void HttpServer::start() { accept(); }

void HttpServer::stop()
{
    // Posted because the acceptor is used on the thread that runs the io_context. Closing it
    // cancels the waiting accept with operation_aborted, which ends the loop in accept.
    net::post(m_io, [this] {
        beast::error_code ignored;
        m_acceptor.close(ignored);
    });
}

void HttpServer::accept()
{
    m_acceptor.async_accept([this](beast::error_code ec, net::ip::tcp::socket socket) {
        if (ec == net::error::operation_aborted)
            return;
        // A failed accept creates no session but does not stop the server from accepting the next
        // connection.
        if (!ec)
            std::make_shared<Session>(std::move(socket), *this)->start();
        accept();
    });
}

bool HttpServer::authorised(std::string_view secret) const
{
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must be
    // compared first. Its running time does not depend on where the bytes differ.
    return secret.size() == m_secret.size() && CRYPTO_memcmp(secret.data(), m_secret.data(), m_secret.size()) == 0;
}

HttpServer::Page HttpServer::page_with_interface(std::string html, std::string const& label) const
{
    auto config = to_text(Json { { "label", label } });
    for (std::size_t at = config.find('<'); at != std::string::npos; at = config.find('<', at))
        config.replace(at, 1, "\\u003c");
    // Calls the transport script with the config and hands its result to the page interface. The
    // hash in the policy must cover exactly the text between the script tags, so this one string
    // serves both.
    auto const source = fmt::format("({})(({})({}));", m_page_interface, m_http_transport, config);
    auto const head = html.find("<head>");
    // The 6 is the length of "<head>"; a page without that tag gets the script at its very start.
    html.insert(head == std::string::npos ? 0 : head + 6, "<script>" + source + "</script>");
    return Page { std::move(html), assets::content_security_policy(fmt::format("'sha256-{}'", sha256_base64(source))) };
}

void HttpServer::send_to_streams(std::string const& label, Json const& line)
{
    auto const text = to_text(line) + "\n";
    std::lock_guard lock(m_streams_mutex);
    auto const [first, last] = m_streams.equal_range(label);
    for (auto it = first; it != last; ++it) {
        // Sessions that have already gone are skipped. Others only have the line posted to them,
        // so no socket is written while the mutex is held.
        if (auto session = it->second.lock())
            session->send_line(text);
    }
}

void HttpServer::add_stream(std::string const& label, std::shared_ptr<Session> const& session)
{
    std::lock_guard lock(m_streams_mutex);
    // Several pages can share a label, hence a multimap. It holds weak pointers, so being
    // registered does not keep a closed connection alive.
    m_streams.emplace(label, session);
}

void HttpServer::remove_stream(std::string const& label, Session* session)
{
    std::lock_guard lock(m_streams_mutex);
    auto const [first, last] = m_streams.equal_range(label);
    for (auto it = first; it != last; ++it) {
        auto const held = it->second.lock();
        if (!held || held.get() == session) {
            // Erasing invalidates the iterator, so the loop must stop here; one call removes at
            // most one entry, either this session's or one that has expired.
            m_streams.erase(it);
            return;
        }
    }
}

} // namespace quorbel::page_host
