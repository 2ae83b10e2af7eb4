// The server's CPU per full TLS handshake of the LAN server's configuration,
// for each key-exchange group a client may offer alone: client and server
// meet over a pair of memory pipes on one thread, and only the time the
// server's side spends in its handshake steps is counted (the thread's CPU
// clock), so neither the client's work nor the network is in the figure. A
// group the server refuses is shown as refused, with what the refusal cost.
//
//   quorbel_tls_handshake_bench [handshakes per group, default 500]

#include "web/tls.hpp"

#include <openssl/ssl.h>

#include <boost/asio/ip/address_v4.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

using namespace quorbel;

namespace {

using Ssl = std::unique_ptr<SSL, decltype(&SSL_free)>;
using SslContext = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;

std::chrono::nanoseconds thread_cpu_time()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

struct Handshake {
    bool agreed { false };
    std::chrono::nanoseconds server_cpu {};
};

bool failed(SSL* ssl, int done)
{
    int const why = SSL_get_error(ssl, done);
    return done != 1 && why != SSL_ERROR_WANT_READ && why != SSL_ERROR_WANT_WRITE;
}

Handshake shake_hands(SSL_CTX* server_context, SSL_CTX* client_context)
{
    Ssl const client(SSL_new(client_context), SSL_free);
    Ssl const server(SSL_new(server_context), SSL_free);
    BIO* client_end = nullptr;
    BIO* server_end = nullptr;
    BIO_new_bio_pair(&client_end, 0, &server_end, 0);
    SSL_set_bio(client.get(), client_end, client_end);
    SSL_set_bio(server.get(), server_end, server_end);
    SSL_set_connect_state(client.get());
    SSL_set_accept_state(server.get());
    Handshake handshake;
    for (int round = 0; round < 20; ++round) {
        int const client_done = SSL_do_handshake(client.get());
        auto const began = thread_cpu_time();
        int const server_done = SSL_do_handshake(server.get());
        handshake.server_cpu += thread_cpu_time() - began;
        if (client_done == 1 && server_done == 1) {
            handshake.agreed = true;
            return handshake;
        }
        if (failed(client.get(), client_done) || failed(server.get(), server_done))
            return handshake;
    }
    return handshake;
}

struct Offer {
    char const* name;
    int version;
    char const* groups;
};

} // namespace

int main(int argc, char** argv)
{
    int const handshakes = argc > 1 ? std::stoi(argv[1]) : 500;
    auto const pair = lan_server::generate_certificate(boost::asio::ip::address_v4::loopback());
    if (!pair) {
        std::fprintf(stderr, "%s\n", pair.error().c_str());
        return 1;
    }
    auto const server = lan_server::load_tls_config(pair->certificate_pem, pair->key_pem);
    if (!server) {
        std::fprintf(stderr, "%s\n", server.error().c_str());
        return 1;
    }
    // A TLS 1.2 client must also name the certificate's curve (P-256); the
    // server's order then picks the first group.
    Offer const offers[] = {
        { "TLS 1.3 X25519", TLS1_3_VERSION, "X25519" },       { "TLS 1.3 P-256", TLS1_3_VERSION, "P-256" },
        { "TLS 1.3 P-384", TLS1_3_VERSION, "P-384" },         { "TLS 1.2 X25519", TLS1_2_VERSION, "X25519:P-256" },
        { "TLS 1.2 P-256", TLS1_2_VERSION, "P-256" },         { "TLS 1.3 ffdhe2048", TLS1_3_VERSION, "ffdhe2048" },
        { "TLS 1.3 ffdhe8192", TLS1_3_VERSION, "ffdhe8192" }, { "TLS 1.2 ffdhe8192", TLS1_2_VERSION, "ffdhe8192" },
    };
    std::printf("%-20s %10s %16s\n", "offer", "agreed", "server CPU (us)");
    for (auto const& offer : offers) {
        SslContext const client(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
        SSL_CTX_set_min_proto_version(client.get(), offer.version);
        SSL_CTX_set_max_proto_version(client.get(), offer.version);
        if (SSL_CTX_set1_groups_list(client.get(), offer.groups) != 1) {
            std::printf("%-20s %10s\n", offer.name, "no client");
            continue;
        }
        int agreed = 0;
        std::chrono::nanoseconds server_cpu {};
        for (int i = 0; i < handshakes; ++i) {
            auto const handshake = shake_hands((*server)->native_handle(), client.get());
            agreed += handshake.agreed ? 1 : 0;
            server_cpu += handshake.server_cpu;
        }
        std::printf("%-20s %6d/%-4d %16.1f\n", offer.name, agreed, handshakes,
                    std::chrono::duration<double, std::micro>(server_cpu).count() / handshakes);
    }
    return 0;
}
