#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::web {

// One part of a multipart/form-data body.
struct MultipartPart {
    std::string name;
    std::optional<std::string> file_name;
    std::optional<std::string> content_type;
    std::string data;
};

// The boundary of a "multipart/form-data" content type, or nothing when the
// type is another or names no boundary.
std::optional<std::string> multipart_boundary(std::string_view content_type);

// Splits a whole body into its parts; refuses a body that does not follow the
// multipart/form-data framing.
std::expected<std::vector<MultipartPart>, std::string> parse_multipart(std::string_view body, std::string_view boundary);

} // namespace quorbel::web
