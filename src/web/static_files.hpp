#pragma once

#include "web/reply.hpp"

#include <filesystem>
#include <string_view>

namespace quorbel::web {

// A file of the static web directory, by the request's percent-encoded path:
// a directory serves its "index.html" (and redirects 307 to the same path
// with a closing slash when it has none); a missing file, or a path with a
// ".." segment, answers 404 with an empty body.
Response serve_static_file(std::filesystem::path const& root, std::string_view encoded_path,
                           std::string_view encoded_query);

// The content type of a file by its extension.
std::string_view content_type_of(std::filesystem::path const& file);

} // namespace quorbel::web
