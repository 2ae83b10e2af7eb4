#pragma once

#include <array>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorbel::updater {

using KeyId = std::array<unsigned char, 8>;

// An Ed25519 public key in minisign's form: the key line of the configured
// text holds "Ed", the key id and the 32 key bytes.
struct PublicKey {
    KeyId key_id {};
    std::array<unsigned char, 32> key {};
};

// A minisign signature of a file's BLAKE2b-512 hash ("ED"), with the trusted
// comment and the signature that binds the comment to it.
struct FileSignature {
    KeyId key_id {};
    std::array<unsigned char, 64> signature {};
    std::string trusted_comment;
    std::array<unsigned char, 64> global_signature {};
};

// Both take the Base64 of the whole text, as the configuration and the update
// server carry them.
std::expected<PublicKey, std::string> parse_public_key(std::string_view base64_text);
std::expected<FileSignature, std::string> parse_signature(std::string_view base64_text);

// Checks that the trusted comment was signed by `key`, bound to this package
// signature; reads no file, so it can be trusted before anything is fetched.
std::expected<void, std::string> verify_trusted_comment(FileSignature const& signature, PublicKey const& key);

// Checks that `signature` was made by `key` over the file's content and over
// its trusted comment. Reads the file in pieces, so its size does not matter.
std::expected<void, std::string> verify_file(std::filesystem::path const& file, FileSignature const& signature,
                                             PublicKey const& key);

// The key id as minisign prints it: the 8 bytes as a little-endian number in
// upper-case hexadecimal.
std::string key_id_text(KeyId const& id);

} // namespace quorbel::updater
