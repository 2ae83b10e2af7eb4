#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorbel::testing {

namespace http = boost::beast::http;

struct HttpReply {
    unsigned status {};
    std::string body;
    http::fields headers;
    bool keep_alive {};
    std::string header(http::field field) const { return std::string(headers[field]); }
};

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    HttpRequest(http::verb verb, std::string path, Headers fields = {}, std::string content = {})
        : method(verb)
        , target(std::move(path))
        , body(std::move(content))
        , headers(std::move(fields))
    {
    }

    http::verb method;
    std::string target;
    std::string body;
    // In order; a name may repeat.
    Headers headers;
    bool chunked { false };
};

// Where a client connects from, how much its system takes in for it unread
// (the system's own choice when none), and how long it waits for each step.
struct ClientSide {
    boost::asio::ip::address_v4 from { boost::asio::ip::address_v4::loopback() };
    std::optional<int> receive_buffer {};
    std::chrono::seconds timeout { 5 };
};

// A TLS client of 127.0.0.1 that keeps its connection between requests.
// Every operation gives up after a few seconds, so a server that hangs fails
// the test instead of blocking it. The server certificate is not checked.
class HttpsClient {
public:
    explicit HttpsClient(std::uint16_t port, ClientSide side = {});

    // Empty when the connection broke or the server closed it unanswered.
    std::optional<HttpReply> send(HttpRequest const& request);
    // Sends the request and reads none of the answer, as a client that
    // stops reading.
    bool send_unread(HttpRequest const& request);
    // Drops the connection with a reset, as a client that goes away mid-answer.
    void reset();
    std::optional<HttpReply> get(std::string target, std::optional<std::string> token = std::nullopt);
    std::optional<HttpReply> post_json(std::string target, std::string body,
                                       std::optional<std::string> token = std::nullopt);

    // Writes raw bytes inside the TLS connection.
    bool write_raw(std::string_view bytes);
    // True when the server closed the connection (or it broke) within the wait.
    bool closed_by_server();
    // What the server sent on its own before closing.
    std::string const& received_before_close() const { return m_received_before_close; }
    bool handshake_succeeded() const { return m_connected; }

private:
    template <class Operation>
    boost::beast::error_code run(Operation&& operation);

    boost::asio::io_context m_io;
    boost::asio::ssl::context m_tls { boost::asio::ssl::context::tls_client };
    boost::beast::ssl_stream<boost::beast::tcp_stream> m_stream;
    boost::beast::flat_buffer m_buffer;
    std::chrono::seconds m_timeout;
    bool m_connected { false };
    std::string m_received_before_close;
};

std::string bearer(std::string_view token);

// A text as a request's query writes it: every byte but letters and digits
// percent-encoded.
std::string query_escaped(std::string_view text);

} // namespace quorbel::testing
