#pragma once

#include <cstddef>
#include <string_view>

namespace quorbel::unicode_text {

// `text` without the Unicode white space at both ends.
std::string_view trim(std::string_view text);

// The number of characters (code points) of a UTF-8 text: names and codes
// have minimum lengths that people count in letters, not bytes.
std::size_t character_count(std::string_view text);

} // namespace quorbel::unicode_text
