#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorbel::text {

// `text` without the Unicode white space at both ends. The view points into
// `text`.
std::string_view trim(std::string_view text);

// The number of Unicode characters (code points) of UTF-8 text, so that an
// accented letter counts once whatever its encoded length.
std::size_t character_count(std::string_view text);

// A number as messages show it: plain decimal notation, never an exponent,
// with the fewest digits that read back as the same value (5, 2.5,
// 0.30000000000000004).
std::string plain_number(double value);

// A new random version-4 UUID in its 36-character lower-case hyphenated form.
std::string random_uuid();

} // namespace quorbel::text
