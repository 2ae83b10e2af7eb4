#pragma once

// A TLS client and server that meet over a pair of memory pipes on one
// thread: what a server context agrees on with a given client, and what its
// handshake costs, without sockets or a second thread.

#include <openssl/ssl.h>

#include <concepts>
#include <memory>

namespace quorbel::testing {

using Ssl = std::unique_ptr<SSL, decltype(&SSL_free)>;
using SslContext = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;

// A client context that offers only `version`, the key-exchange `groups`
// and, when given, the TLS 1.2 `suites`; null when OpenSSL refuses them.
inline SslContext client_offering(int version, char const* groups, char const* suites = "")
{
    SslContext context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    SSL_CTX_set_min_proto_version(context.get(), version);
    SSL_CTX_set_max_proto_version(context.get(), version);
    if (SSL_CTX_set1_groups_list(context.get(), groups) != 1)
        return { nullptr, SSL_CTX_free };
    if (*suites != '\0' && SSL_CTX_set_cipher_list(context.get(), suites) != 1)
        return { nullptr, SSL_CTX_free };
    return context;
}

struct PipedSessions {
    Ssl client;
    Ssl server;
};

inline PipedSessions piped_sessions(SSL_CTX* server_context, SSL_CTX* client_context)
{
    PipedSessions sessions { .client = Ssl(SSL_new(client_context), SSL_free),
                             .server = Ssl(SSL_new(server_context), SSL_free) };
    BIO* client_end = nullptr;
    BIO* server_end = nullptr;
    BIO_new_bio_pair(&client_end, 0, &server_end, 0);
    SSL_set_bio(sessions.client.get(), client_end, client_end);
    SSL_set_bio(sessions.server.get(), server_end, server_end);
    SSL_set_connect_state(sessions.client.get());
    SSL_set_accept_state(sessions.server.get());
    return sessions;
}

// Whether a handshake step ended the handshake without agreement: anything
// but done or waiting for the other side.
inline bool handshake_failed(SSL* ssl, int done)
{
    int const why = SSL_get_error(ssl, done);
    return done != 1 && why != SSL_ERROR_WANT_READ && why != SSL_ERROR_WANT_WRITE;
}

// Takes the two sides' handshake steps in turn until both are done (true) or
// one fails (false). `server_step` takes the server's step, as
// SSL_do_handshake does: a benchmark wraps it in its clock.
template <std::invocable<SSL*> ServerStep>
bool shake_hands(PipedSessions const& sessions, ServerStep server_step)
{
    // A full handshake takes a few rounds; more means a side that never ends.
    constexpr int kMostRounds = 20;
    for (int round = 0; round < kMostRounds; ++round) {
        int const client_done = SSL_do_handshake(sessions.client.get());
        int const server_done = server_step(sessions.server.get());
        if (client_done == 1 && server_done == 1)
            return true;
        if (handshake_failed(sessions.client.get(), client_done)
            || handshake_failed(sessions.server.get(), server_done))
            return false;
    }
    return false;
}

inline bool shake_hands(PipedSessions const& sessions) { return shake_hands(sessions, SSL_do_handshake); }

} // namespace quorbel::testing
