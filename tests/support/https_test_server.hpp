#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorbel::testing {

struct TestResponse {
    unsigned status;
    std::string body;
    // Without it the body goes out chunked, with no Content-Length.
    bool announce_length;
    // When set, the body goes out one byte at a time with this pause before
    // each: a server slow enough to keep every read alive.
    std::chrono::milliseconds pause_per_byte { 0 };

    static TestResponse ok(std::string body, bool announce_length = true)
    {
        return { 200, std::move(body), announce_length };
    }
    static TestResponse empty(unsigned status) { return { status, {}, true }; }
    static TestResponse trickle(std::string body, std::chrono::milliseconds pause)
    {
        return { 200, std::move(body), true, pause };
    }
};

// An HTTPS server on 127.0.0.1 that answers each path with a response the
// test chose (404 for any other) and records the targets it was asked.
class HttpsTestServer {
public:
    HttpsTestServer(std::filesystem::path const& certificate, std::filesystem::path const& private_key);
    ~HttpsTestServer();
    HttpsTestServer(HttpsTestServer const&) = delete;
    HttpsTestServer& operator=(HttpsTestServer const&) = delete;

    // "https://127.0.0.1:<port>"
    std::string address() const;
    void answer(std::string path, TestResponse response);
    std::vector<std::string> targets() const;

private:
    TestResponse response_for(std::string const& target);
    void accept();

    boost::asio::io_context m_context;
    boost::asio::ssl::context m_tls;
    boost::asio::ip::tcp::acceptor m_acceptor;
    mutable std::mutex m_mutex;
    std::map<std::string, TestResponse> m_responses;
    std::vector<std::string> m_targets;
    std::thread m_thread;
};

} // namespace quorbel::testing
