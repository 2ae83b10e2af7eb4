#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace quorbel::shell {

// Files in the archive folder came from LAN uploads. Only document types
// (PDF, images, text, office documents) are handed to the system as they are;
// for any other file its folder is shown instead, so that nothing sent over
// the network reaches a handler that runs code.
std::filesystem::path opened_for(std::filesystem::path const& canonical, bool in_archive);
bool is_document_type(std::filesystem::path const& path);

// The file:// address of an absolute local path, every character that a URI
// reserves escaped, so the system opens exactly this file.
std::expected<std::string, std::string> file_uri(std::filesystem::path const& path);

} // namespace quorbel::shell
