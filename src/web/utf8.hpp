#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorbel::utf8 {

struct CodePoint {
    char32_t value;
    std::size_t length;
};

// The code point at the start of the text, or nothing when the text does not
// begin with a well-formed UTF-8 sequence.
std::optional<CodePoint> first_code_point(std::string_view text);

bool is_valid(std::string_view text);

} // namespace quorbel::utf8
