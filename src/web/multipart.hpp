#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quorbel::web {

// One part of a multipart/form-data body.
struct MultipartPart {
    // Empty for a part whose Content-Disposition names none.
    std::string name;
    std::optional<std::string> file_name;
    std::optional<std::string> content_type;
    std::string data;
};

// The boundary of a "multipart/form-data" content type, or nothing when the
// type is another or names no boundary.
std::optional<std::string> multipart_boundary(std::string_view content_type);

// How the server answers a form it could not read (status 500).
inline constexpr std::string_view kUnreadableForm = "Error parsing `multipart/form-data` request";

// The first part named exactly `name`, reading the parts in body order: the
// parts before it are passed over (a part without a name too) and the parts
// after it are never read. None when no part has that name; an error when the
// body breaks the multipart/form-data framing before that part has ended.
std::expected<std::optional<MultipartPart>, std::string> find_part(std::string_view body, std::string_view boundary,
                                                                   std::string_view name);

} // namespace quorbel::web
