// The server's CPU per full TLS handshake of the LAN server's configuration,
// for each key-exchange group a client may offer alone: client and server
// meet over a pair of memory pipes on one thread, and only the time the
// server's side spends in its handshake steps is counted (the thread's CPU
// clock), so neither the client's work nor the network is in the figure. A
// group the server refuses is shown as refused, with what the refusal cost.
//
//   quorbel_tls_handshake_bench [handshakes per group, default 500]

#include "support/piped_tls.hpp"
#include "web/tls.hpp"

#include <openssl/ssl.h>

#include <boost/asio/ip/address_v4.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

using namespace quorbel;

namespace {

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

Handshake time_handshake(SSL_CTX* server_context, SSL_CTX* client_context)
{
    auto const sessions = testing::piped_sessions(server_context, client_context);
    Handshake handshake;
    handshake.agreed = testing::shake_hands(sessions, [&](SSL* server) {
        auto const began = thread_cpu_time();
        int const done = SSL_do_handshake(server);
        handshake.server_cpu += thread_cpu_time() - began;
        return done;
    });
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
        auto const client = testing::client_offering(offer.version, offer.groups);
        if (!client) {
            std::printf("%-20s %10s\n", offer.name, "no client");
            continue;
        }
        int agreed = 0;
        std::chrono::nanoseconds server_cpu {};
        for (int i = 0; i < handshakes; ++i) {
            auto const handshake = time_handshake((*server)->native_handle(), client.get());
            agreed += handshake.agreed ? 1 : 0;
            server_cpu += handshake.server_cpu;
        }
        std::printf("%-20s %6d/%-4d %16.1f\n", offer.name, agreed, handshakes,
                    std::chrono::duration<double, std::micro>(server_cpu).count() / handshakes);
    }
    return 0;
}
