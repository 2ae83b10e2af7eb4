/*
 * Decodes minisign public keys and signatures and verifies them with OpenSSL. Both parsers take
 * the same path: the outer Base64 becomes text, the text becomes lines, and a fixed-size binary
 * line is cut at fixed offsets into the result struct. Verification has two steps: the trusted
 * comment is checked from the parsed values alone, and the file check repeats that step before it
 * hashes the package. The functions share no state and report failure as a message for the user.
 */
#include "updater/signature.hpp"

#include "ground/errors.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quorbel::updater {

namespace {

// The blank after the colon belongs to both prefixes, so a line that ends at the colon is refused.
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

using Bytes = std::vector<unsigned char>;

// Yields an empty view for blank text. Otherwise the search from the end must succeed, since one
// non-blank character is known to exist.
std::string_view trimmed(std::string_view text)
{
    auto const first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<Bytes> decode_base64(std::string_view text)
{
    text = trimmed(text);
    // EVP_DecodeBlock works on groups of four characters. Refusing empty text here also keeps the
    // `size() - 2` below from wrapping round.
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    Bytes decoded(text.size() / 4 * 3);
    int const length = EVP_DecodeBlock(decoded.data(), reinterpret_cast<unsigned char const*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts each '=' as a zero byte, so the padding has to be taken off. A
    // 74-byte signature line is 100 characters with one '=': the call returns 75, and 75 - 1 gives
    // 74.
    auto const padding = static_cast<std::size_t>(std::ranges::count(text.substr(text.size() - 2), '='));
    decoded.resize(static_cast<std::size_t>(length) - padding);
    return decoded;
}

// The views point into `text`, so its owner must outlive them. A final newline adds no empty line:
// "a\nb\n" gives two lines, while "a\nb\n\n" gives three and so fails the parsers' line counts.
std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto const end = text.find('\n');
        auto line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// `what` only names the input in the error message. The decoded bytes are taken as they are,
// without a check of their encoding.
std::expected<std::string, std::string> decode_text(std::string_view base64_text, std::string_view what)
{
    auto const decoded = decode_base64(base64_text);
    if (!decoded)
        return std::unexpected(fmt::format("the {} is not Base64", what));
    return std::string(decoded->begin(), decoded->end());
}

// Decodes a Base64 line that must hold `size` bytes starting with `tag`.
std::expected<Bytes, std::string> tagged_line(std::string_view line, std::string_view tag, std::size_t size,
                                              std::string_view what)
{
    auto const decoded = decode_base64(line);
    // The exact size is settled before the tag is compared, so the comparison stays inside the
    // buffer, and callers can cut at fixed offsets afterwards.
    if (!decoded || decoded->size() != size)
        return std::unexpected(fmt::format("the {} line is malformed", what));
    if (!std::equal(tag.begin(), tag.end(), decoded->begin()))
        return std::unexpected(fmt::format("the {} uses an unsupported algorithm", what));
    return *decoded;
}

// Has no bounds check: `offset + N` must not exceed the size of `bytes`. The callers get this from
// tagged_line, as in 10 + 32 = 42 for the key and 10 + 64 = 74 for the signature.
template <std::size_t N>
void copy_into(std::array<unsigned char, N>& target, Bytes const& bytes, std::size_t offset)
{
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, target.begin());
}

// Lets unique_ptr release the OpenSSL object on every return path; unique_ptr does not call it for
// null.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, ContextFree>;

bool ed25519_verifies(PublicKey const& key, std::span<unsigned char const> signature,
                      std::span<unsigned char const> message)
{
    std::unique_ptr<EVP_PKEY, KeyFree> const public_key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()));
    DigestContext const context(EVP_MD_CTX_new());
    // Ed25519 hashes internally, so the digest type must be null and the message has to be passed
    // in one call, not in updates.
    if (!public_key || !context
        || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, public_key.get()) != 1)
        return false;
    // OpenSSL returns 0 for a mismatch and may return other values for errors, so nothing but 1
    // counts as verified.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

std::expected<Bytes, std::string> blake2b512_of(std::filesystem::path const& file)
{
    std::ifstream input(file, std::ios::binary);
    DigestContext const context(EVP_MD_CTX_new());
    if (!input || !context || EVP_DigestInit_ex(context.get(), EVP_blake2b512(), nullptr) != 1)
        return std::unexpected(fmt::format("cannot read the package {}", file.string()));
    std::vector<char> piece(64 * 1024);
    // The last read usually comes up short and ends the loop, but its bytes still count: a 150 KiB
    // file is hashed as 64, 64 and 22 KiB, because gcount() gives the real length.
    while (input) {
        input.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        EVP_DigestUpdate(context.get(), piece.data(), static_cast<std::size_t>(input.gcount()));
    }
    // Reaching the end also sets the stream's fail state, so bad() is what tells a read error from
    // a normal end. Without it, the hash of a partly read file would be returned as if it were
    // whole.
    if (input.bad())
        return std::unexpected(fmt::format("cannot read the package {}", file.string()));
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest.data(), &length);
    digest.resize(length);
    return digest;
}

} // namespace

std::expected<PublicKey, std::string> parse_public_key(std::string_view base64_text)
{
    auto const text = TRY(decode_text(base64_text, "public key"));
    auto const lines = lines_of(text);
    if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix))
        return std::unexpected(std::string("the public key is not a two-line minisign public key"));
    // The 42 bytes are the 2-byte tag, the 8-byte key id and the 32-byte key, hence the offsets 2
    // and 10.
    auto const bytes = TRY(tagged_line(lines[1], "Ed", 42, "public key"));
    PublicKey key;
    copy_into(key.key_id, bytes, 2);
    copy_into(key.key, bytes, 10);
    return key;
}

std::expected<FileSignature, std::string> parse_signature(std::string_view base64_text)
{
    auto const text = TRY(decode_text(base64_text, "signature"));
    auto const lines = lines_of(text);
    if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix))
        return std::unexpected(std::string("the signature is not a four-line minisign signature"));
    // The tag is case-sensitive: "ED" marks a signature over the file's hash, whereas the public
    // key carries "Ed". The 74 bytes are 2 of tag, 8 of key id and 64 of signature.
    auto const signature_bytes = TRY(tagged_line(lines[1], "ED", 74, "signature"));
    // This line is the bare 64 bytes, so the empty tag matches whatever they start with.
    auto const global_bytes = TRY(tagged_line(lines[3], "", 64, "trusted comment signature"));
    FileSignature signature;
    copy_into(signature.key_id, signature_bytes, 2);
    copy_into(signature.signature, signature_bytes, 10);
    // Copied into a string because `lines` points into the local `text`, which ends with this
    // function.
    signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    copy_into(signature.global_signature, global_bytes, 0);
    return signature;
}

std::expected<void, std::string> verify_trusted_comment(FileSignature const& signature, PublicKey const& key)
{
    // The id is just a label that gives a clearer message for the wrong key; the proof is the
    // signature check below.
    if (signature.key_id != key.key_id) {
        return std::unexpected(fmt::format("the package is signed with the key {}, not with the configured key {}",
                                           key_id_text(signature.key_id), key_id_text(key.key_id)));
    }
    // The signed message is the 64 signature bytes followed by the comment without its prefix, in
    // that order. A comment taken from another package's signature therefore fails.
    Bytes signed_comment(signature.signature.begin(), signature.signature.end());
    signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (!ed25519_verifies(key, signature.global_signature, signed_comment))
        return std::unexpected(std::string("the trusted comment of the package signature does not verify"));
    return {};
}

std::expected<void, std::string> verify_file(std::filesystem::path const& file, FileSignature const& signature,
                                             PublicKey const& key)
{
    TRY(verify_trusted_comment(signature, key));
    auto const digest = TRY(blake2b512_of(file));
    // The message handed to Ed25519 is the digest, not the file content, which is what allows the
    // package to be read in pieces.
    if (!ed25519_verifies(key, signature.signature, digest))
        return std::unexpected(std::string("the package signature does not verify"));
    return {};
}

std::string key_id_text(KeyId const& id)
{
    std::string text;
    // Walks from the last byte because it is the most significant: the bytes 01 02 03 04 05 06 07
    // 08 print as "0807060504030201".
    for (auto byte = id.rbegin(); byte != id.rend(); ++byte)
        text += fmt::format("{:02X}", *byte);
    return text;
}

} // namespace quorbel::updater
