/*
 * Keeps a self-signed certificate and key on disk and builds a TLS server configuration from such
 * PEM texts. ensure_certificate reads the stored pair or generates and writes one; load_tls_config
 * parses two texts of that form, restricts protocols, key exchange and suites, then installs chain
 * and key. Failures travel back as text, taken from OpenSSL's per-thread error queue where OpenSSL
 * failed, so stale entries must be cleared before work whose errors are reported. A message
 * callback on the context counts KeyUpdates in a record attached to the session, which
 * bound_key_updates ties to a socket.
 */
#include "web/tls.hpp"

#include "web/utf8.hpp"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#ifndef QUORBEL_SOURCE_STATIC_DIR
#error "QUORBEL_SOURCE_STATIC_DIR must name the source tree's static web dir"
#endif

namespace quorbel::lan_server {

namespace {

constexpr std::string_view kCertificateFile = "cert.pem";
constexpr std::string_view kKeyFile = "key.pem";
constexpr char const* kCommonName = "quorbel self signed cert";
// Both dates are written as YYYYMMDDHHMMSSZ. ASN1_TIME_set_string_X509 converts them to the
// encoding X.509 wants: the two-digit-year form for 1975, the four-digit one for 4096.
constexpr char const* kValidFrom = "19750101000000Z";
constexpr char const* kValidUntil = "40960101000000Z";

// The free function is a template argument, so the owning pointers below carry no extra state.
// unique_ptr skips the deleter for null, so a failed allocation can be held and tested like any
// other result.
template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* value) const
    {
        Free(value);
    }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using BigNumber = std::unique_ptr<BIGNUM, Deleter<BN_free>>;

// The oldest queued OpenSSL error, which names the first thing that went
// wrong; the queue is emptied so no later call sees it.
std::string openssl_error()
{
    // ERR_get_error takes the oldest entry off the queue, so it has to run before the queue is
    // cleared. It gives 0 when nothing was queued, which gets a text of its own.
    auto const code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return "errore sconosciuto";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

std::expected<std::string, std::string> read_text_file(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    if (!file || !(content << file.rdbuf()))
        return std::unexpected(std::string(std::strerror(errno)));
    auto text = content.str();
    if (!utf8::is_valid(text))
        return std::unexpected(std::string("stream did not contain valid UTF-8"));
    return text;
}

// The key file is readable by its owner only: it holds the server's secret.
std::expected<void, std::string> write_text_file(std::filesystem::path const& path, std::string_view text, mode_t mode)
{
    // The mode given to open counts only for a file it creates, and the umask may take bits away.
    // The fchmod comes before the first write so that a file already there takes the mode before
    // it holds the new text.
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return std::unexpected(std::string(std::strerror(errno)));
    ::fchmod(fd, mode);
    std::string_view rest = text;
    while (!rest.empty()) {
        auto const written = ::write(fd, rest.data(), rest.size());
        // A signal arrived before anything was written; the same bytes are tried again.
        if (written < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, or the loop could spin without progress.
        if (written <= 0) {
            // The text is taken before close, which may overwrite errno.
            auto const failure = std::string(std::strerror(errno));
            ::close(fd);
            return std::unexpected(failure);
        }
        // write may accept only part of the text: after 100 of 300 bytes the next round offers the
        // remaining 200.
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    // Some file systems report a failed write only at close, so its result decides as well.
    if (::close(fd) != 0)
        return std::unexpected(std::string(std::strerror(errno)));
    return {};
}

// True for anything stat can reach, directories included, which resolve_static_dir relies on. Any
// stat failure, a denied search permission among them, reads as absent.
bool file_exists(std::filesystem::path const& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0;
}

// Expects bare LF line ends, as OpenSSL writes them: "a\nb\n" becomes "a\r\nb\r\n", while an
// existing CR LF would gain a second CR. The reserve assumes PEM's 64-character lines, so 640
// characters get room for 651.
std::string with_crlf(std::string_view text)
{
    std::string converted;
    converted.reserve(text.size() + text.size() / 64 + 1);
    for (char const c : text) {
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    return converted;
}

// The data pointer refers to memory the BIO still owns, so the text is copied out before the BIO
// is freed.
std::string bio_text(BIO* bio)
{
    char* data = nullptr;
    auto const length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

// A serial of at most 127 bits fits in 16 bytes with the top bit clear, so its DER form stays
// positive without a padding byte. The number is written into the certificate's own serial field,
// which the certificate frees.
bool set_random_serial(X509* certificate)
{
    BigNumber serial(BN_new());
    return serial && BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1
        && BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)) != nullptr;
}

bool fill_certificate(X509* certificate, EVP_PKEY* key, boost::asio::ip::address_v4 address)
{
    auto* name = X509_get_subject_name(certificate);
    // The name belongs to the certificate and is edited in place. It must have its CN before it is
    // copied as the issuer: equal subject and issuer are what mark the certificate as self-issued.
    if (X509_set_version(certificate, X509_VERSION_3) != 1 || !set_random_serial(certificate)
        || X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<unsigned char const*>(kCommonName),
                                      -1, -1, 0)
            != 1
        || X509_set_issuer_name(certificate, name) != 1
        || ASN1_TIME_set_string_X509(X509_getm_notBefore(certificate), kValidFrom) != 1
        || ASN1_TIME_set_string_X509(X509_getm_notAfter(certificate), kValidUntil) != 1
        || X509_set_pubkey(certificate, key) != 1)
        return false;
    X509V3_CTX context;
    // The certificate stands as both issuer and subject of the extension, in keeping with its
    // self-signature.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    auto const alternative_name = "IP:" + address.to_string();
    Extension extension(X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, alternative_name.c_str()));
    // Signing comes last because the signature covers all the fields and extensions set before it.
    // X509_sign returns the signature's length, hence the test for more than zero.
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1
        && X509_sign(certificate, key, EVP_sha256()) > 0;
}

// One PEM block: its type ("CERTIFICATE", "PRIVATE KEY", ...) and DER bytes.
struct PemBlock {
    std::string type;
    std::vector<unsigned char> der;
};

// Every block of a PEM text in order, or the reader's complaint about the
// first malformed one.
std::expected<std::vector<PemBlock>, std::string> pem_blocks(std::string_view text)
{
    // The BIO reads the caller's bytes without copying them, so the text has to outlive this loop.
    Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio)
        return std::unexpected(openssl_error());
    std::vector<PemBlock> blocks;
    ERR_clear_error();
    for (;;) {
        char* type = nullptr;
        char* header = nullptr;
        unsigned char* data = nullptr;
        long length = 0;
        if (PEM_read_bio(bio.get(), &type, &header, &data, &length) != 1) {
            // The reader has no separate end signal: running out of blocks shows as "no start
            // line". That ends the list normally, so a text without any block gives an empty list,
            // and the callers decide what that means.
            auto const code = ERR_peek_last_error();
            if (ERR_GET_LIB(code) == ERR_LIB_PEM && ERR_GET_REASON(code) == PEM_R_NO_START_LINE) {
                ERR_clear_error();
                return blocks;
            }
            return std::unexpected(openssl_error());
        }
        blocks.push_back({ type, std::vector<unsigned char>(data, data + length) });
        OPENSSL_free(type);
        OPENSSL_free(header);
        OPENSSL_free(data);
    }
}

// Keeps the file's order, which install_chain depends on. Blocks of other types are passed over,
// so a key stored in the same text does no harm; an empty chain is refused only in install_chain.
std::expected<std::vector<Certificate>, std::string> read_chain(std::string_view certificate_pem)
{
    auto const blocks = pem_blocks(certificate_pem);
    if (!blocks)
        return std::unexpected("Lettura certificato: " + blocks.error());
    std::vector<Certificate> chain;
    for (auto const& block : *blocks) {
        if (block.type != "CERTIFICATE")
            continue;
        // d2i_X509 moves the pointer it is given past the parsed bytes, so it gets a local one.
        auto const* der = block.der.data();
        Certificate certificate(d2i_X509(nullptr, &der, static_cast<long>(block.der.size())));
        if (!certificate)
            return std::unexpected("Lettura certificato: " + openssl_error());
        chain.push_back(std::move(certificate));
    }
    return chain;
}

// The PKCS #1 and SEC1 labels name the algorithm, while a PKCS #8 block carries it inside, so
// there OpenSSL detects it. The caller owns the result, null when decoding failed.
EVP_PKEY* decode_key(PemBlock const& block)
{
    auto const* der = block.der.data();
    auto const length = static_cast<long>(block.der.size());
    if (block.type == "RSA PRIVATE KEY")
        return d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &der, length);
    if (block.type == "EC PRIVATE KEY")
        return d2i_PrivateKey(EVP_PKEY_EC, nullptr, &der, length);
    return d2i_AutoPrivateKey(nullptr, &der, length);
}

std::expected<Key, std::string> read_private_key(std::string_view key_pem)
{
    auto const blocks = pem_blocks(key_pem);
    if (!blocks)
        return std::unexpected("Lettura chiave: " + blocks.error());
    for (auto const& block : *blocks) {
        if (block.type != "PRIVATE KEY" && block.type != "RSA PRIVATE KEY" && block.type != "EC PRIVATE KEY")
            continue;
        Key key(decode_key(block));
        if (!key)
            return std::unexpected("Lettura chiave: " + openssl_error());
        // The first key block settles the matter: later ones are not looked at, and a malformed
        // first one is an error rather than a reason to try the next.
        return key;
    }
    return std::unexpected(std::string("Chiave privata mancante"));
}

std::expected<void, std::string> install_chain(SSL_CTX* context, std::vector<Certificate> const& chain, EVP_PKEY* key)
{
    if (chain.empty())
        return std::unexpected(std::string("Config TLS: nessun certificato"));
    // The first certificate is presented as the server's own, the rest as its issuers. The add1
    // call takes its own reference, so the caller's chain can be freed afterwards. Each step runs
    // only if the one before succeeded, and the last confirms that key and certificate belong
    // together.
    bool installed = SSL_CTX_use_certificate(context, chain.front().get()) == 1;
    for (std::size_t i = 1; installed && i < chain.size(); ++i)
        installed = SSL_CTX_add1_chain_cert(context, chain[i].get()) == 1;
    installed = installed && SSL_CTX_use_PrivateKey(context, key) == 1 && SSL_CTX_check_private_key(context) == 1;
    if (!installed)
        return std::unexpected("Config TLS: " + openssl_error());
    return {};
}

// What one session has received of KeyUpdates, and the socket it came on.
struct KeyUpdates {
    int received { 0 };
    // While it is -1 the session is counted but nothing is shut down.
    int socket { -1 };
};

// OpenSSL calls this when a session is freed, also with null for one that never had a record,
// which delete accepts.
void free_key_updates(void*, void* counted, CRYPTO_EX_DATA*, int, long, void*)
{
    delete static_cast<KeyUpdates*>(counted);
}

int key_updates_index()
{
    // A static local registers the slot once for the whole process, even when several threads
    // arrive first together. A new index per call would lose the records stored under the old one.
    static int const index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, free_key_updates);
    return index;
}

// The record is made on first use, whether by the callback or by bound_key_updates, so either may
// come first and both see the same count.
KeyUpdates& key_updates_of(SSL* session)
{
    auto* counted = static_cast<KeyUpdates*>(SSL_get_ex_data(session, key_updates_index()));
    if (counted == nullptr) {
        counted = new KeyUpdates;
        SSL_set_ex_data(session, key_updates_index(), counted);
    }
    return *counted;
}

// Each KeyUpdate a client sends costs the server a key derivation, and one
// asking for an update in return a message too: a client may send a few in
// the life of a connection, past which its socket is shut down, so that the
// read in progress ends there.
void count_key_updates(int write_p, int, int content_type, void const* message, std::size_t length, SSL* session, void*)
{
    // OpenSSL reports messages of both directions here; write_p is 0 for received ones. The first
    // byte of a handshake message is its type, read only once the length is known not to be zero.
    if (write_p != 0 || content_type != SSL3_RT_HANDSHAKE || length == 0
        || *static_cast<unsigned char const*>(message) != SSL3_MT_KEY_UPDATE)
        return;
    auto& counted = key_updates_of(session);
    // With a limit of 32, the 33rd KeyUpdate shuts the socket down. The descriptor is not closed
    // here: it stays with its owner, so its number cannot be reused while the session still refers
    // to it.
    if (++counted.received > kMostKeyUpdates && counted.socket >= 0)
        ::shutdown(counted.socket, SHUT_RDWR);
}

// Only elliptic-curve key exchange and AEAD suites. A finite-field group
// costs the server hundreds of milliseconds of CPU per handshake, so any
// device on the network could keep the I/O threads busy with a few hellos;
// P-384 costs nearly six times X25519, and every browser a tablet runs
// offers X25519 and P-256 as well, so a hello that brings only a P-384 share
// is asked again for one of those. The CBC suites are open to padding
// attacks. The server picks, so a client that lists a weaker choice first
// still gets the strongest both know.
bool limit_key_exchange(SSL_CTX* context)
{
    constexpr char const* kGroups = "X25519:P-256";
    constexpr char const* kTls12Suites = "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                         "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                         "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
    constexpr char const* kTls13Suites = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";
    SSL_CTX_set_options(context, SSL_OP_CIPHER_SERVER_PREFERENCE);
    SSL_CTX_set_msg_callback(context, count_key_updates);
    // The cipher list governs TLS 1.2 and the ciphersuites TLS 1.3; neither setter touches the
    // other's choice, so both are needed.
    return SSL_CTX_set1_groups_list(context, kGroups) == 1 && SSL_CTX_set_cipher_list(context, kTls12Suites) == 1
        && SSL_CTX_set_ciphersuites(context, kTls13Suites) == 1;
}

} // namespace

std::expected<CertificatePair, std::string> ensure_certificate(std::filesystem::path const& data_dir,
                                                               Shell const& shell)
{
    auto const directory = data_dir / "lan_server";
    auto const certificate_path = directory / kCertificateFile;
    auto const key_path = directory / kKeyFile;
    // Key and certificate work only as a pair, so if one is missing both are made anew and the
    // survivor is overwritten.
    if (file_exists(certificate_path) && file_exists(key_path)) {
        auto certificate = read_text_file(certificate_path);
        if (!certificate)
            return std::unexpected(certificate.error());
        auto key = read_text_file(key_path);
        if (!key)
            return std::unexpected(key.error());
        return CertificatePair { std::move(*certificate), std::move(*key) };
    }
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec)
        return std::unexpected(ec.message());
    auto pair = generate_certificate(shell.lan_address().value_or(boost::asio::ip::address_v4::loopback()));
    if (!pair)
        return std::unexpected(pair.error());
    // The certificate may be readable by everyone, since each client is sent it anyway; only the
    // key needs the narrow mode.
    if (auto written = write_text_file(certificate_path, pair->certificate_pem, 0644); !written)
        return std::unexpected(written.error());
    if (auto written = write_text_file(key_path, pair->key_pem, 0600); !written)
        return std::unexpected(written.error());
    return pair;
}

std::expected<CertificatePair, std::string> generate_certificate(boost::asio::ip::address_v4 address)
{
    ERR_clear_error();
    Key key(EVP_EC_gen("P-256"));
    Certificate certificate(X509_new());
    Bio certificate_pem(BIO_new(BIO_s_mem()));
    Bio key_pem(BIO_new(BIO_s_mem()));
    // Evaluation stops at the first failure, so the oldest queued error belongs to the step that
    // failed. The null cipher writes the key unencrypted, leaving its file mode to guard it.
    if (!key || !certificate || !certificate_pem || !key_pem || !fill_certificate(certificate.get(), key.get(), address)
        || PEM_write_bio_X509(certificate_pem.get(), certificate.get()) != 1
        || PEM_write_bio_PrivateKey(key_pem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return std::unexpected("Generazione certificato: " + openssl_error());
    return CertificatePair { with_crlf(bio_text(certificate_pem.get())), with_crlf(bio_text(key_pem.get())) };
}

std::expected<std::shared_ptr<boost::asio::ssl::context>, std::string> load_tls_config(std::string_view certificate_pem,
                                                                                       std::string_view key_pem)
{
    auto chain = read_chain(certificate_pem);
    if (!chain)
        return std::unexpected(chain.error());
    auto const key = read_private_key(key_pem);
    if (!key)
        return std::unexpected(key.error());
    ERR_clear_error();
    SSL_CTX* raw = SSL_CTX_new(TLS_server_method());
    if (raw == nullptr || SSL_CTX_set_min_proto_version(raw, TLS1_2_VERSION) != 1
        || SSL_CTX_set_max_proto_version(raw, TLS1_3_VERSION) != 1 || !limit_key_exchange(raw)) {
        // Until the shared context below exists, the raw one is freed by hand; SSL_CTX_free
        // accepts null, which covers a failed creation.
        SSL_CTX_free(raw);
        return std::unexpected("Protocolli TLS: " + openssl_error());
    }
    // The asio context takes over the raw one and frees it, so the later error return needs no
    // cleanup.
    auto context = std::make_shared<boost::asio::ssl::context>(raw);
    if (auto installed = install_chain(context->native_handle(), *chain, key->get()); !installed)
        return std::unexpected(installed.error());
    return context;
}

// Updates received before this call stay counted. The session only borrows the descriptor, which
// must be the one its connection runs on.
void bound_key_updates(SSL* session, int socket) { key_updates_of(session).socket = socket; }

int key_updates_received(SSL* session) { return key_updates_of(session).received; }

std::filesystem::path resolve_static_dir(Shell const& shell)
{
    if (auto const resources = shell.resource_dir()) {
        auto installed = *resources / "web" / "static";
        if (file_exists(installed))
            return installed;
    }
    // The fallback is a path fixed at build time and is returned without checking that it exists.
    return std::filesystem::path(QUORBEL_SOURCE_STATIC_DIR);
}

} // namespace quorbel::lan_server
