#pragma once

#include "shell_interface/shell.hpp"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ssl/context.hpp>
#include <openssl/ssl.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace quorbel::lan_server {

struct CertificatePair {
    std::string certificate_pem;
    std::string key_pem;
};

// The pair in <data dir>/lan_server ("cert.pem", "key.pem"). When either file
// is missing a new self-signed pair is made for the LAN address (127.0.0.1
// when there is none) and written there; a pair made elsewhere is used as it
// is. The failure texts are the ones the LAN start reports.
std::expected<CertificatePair, std::string> ensure_certificate(std::filesystem::path const& data_dir,
                                                               Shell const& shell);

// A self-signed ECDSA P-256 certificate whose only alternative name is this
// IP address, valid from 1975 to 4096, with its PKCS #8 key; PEM text with
// CR LF line ends.
std::expected<CertificatePair, std::string> generate_certificate(boost::asio::ip::address_v4 address);

// A TLS 1.2/1.3 server configuration over the chain of CERTIFICATE blocks and
// the first private key (PKCS #1, PKCS #8 or SEC1) of the given PEM texts. No
// client certificate is asked for and no ALPN protocol is offered, so clients
// speak HTTP/1.1. Keys are agreed on X25519 or P-256 only, with AEAD suites
// only, in the server's order of preference. Its sessions count the
// KeyUpdates their client sends (see bound_key_updates).
std::expected<std::shared_ptr<boost::asio::ssl::context>, std::string> load_tls_config(std::string_view certificate_pem,
                                                                                       std::string_view key_pem);

// How many TLS 1.3 KeyUpdates a client may send on one connection.
inline constexpr int kMostKeyUpdates = 32;

// Ties a session of a load_tls_config context to its socket: once its client
// has sent more than kMostKeyUpdates, the socket is shut down both ways.
void bound_key_updates(SSL* session, int socket);
int key_updates_received(SSL* session);

// "web/static" in the resource dir when it exists, else the source tree's.
std::filesystem::path resolve_static_dir(Shell const& shell);

} // namespace quorbel::lan_server
