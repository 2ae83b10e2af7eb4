#include "ground/text.hpp"

#include <uuid/uuid.h>

#include <array>
#include <charconv>
#include <cmath>

namespace quorbel::text {

namespace {

// Unicode white space, as UTF-8.
constexpr std::array<std::string_view, 25> kSpaces {
    " ",      "\t",     "\n",     "\v",     "\f",     "\r",     "\u0085", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

// The width of the white space `at_edge` finds at one end of `text`, or 0.
template <class AtEdge>
std::size_t space_width(std::string_view text, AtEdge at_edge)
{
    for (auto const space : kSpaces) {
        if (at_edge(text, space))
            return space.size();
    }
    return 0;
}

} // namespace

std::string_view trim(std::string_view text)
{
    auto const at_start = [](std::string_view t, std::string_view space) { return t.starts_with(space); };
    auto const at_end = [](std::string_view t, std::string_view space) { return t.ends_with(space); };
    while (auto const width = space_width(text, at_start))
        text.remove_prefix(width);
    while (auto const width = space_width(text, at_end))
        text.remove_suffix(width);
    return text;
}

std::size_t character_count(std::string_view text)
{
    std::size_t count = 0;
    for (char const c : text) {
        // Continuation bytes (10xxxxxx) belong to the character before them.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

std::string random_uuid()
{
    uuid_t uuid;
    uuid_generate_random(uuid);
    std::array<char, 37> text {};
    uuid_unparse_lower(uuid, text.data());
    return std::string(text.data());
}

std::string plain_number(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "NaN" : (value < 0 ? "-inf" : "inf");
    // The fixed form of the largest double has 309 digits before the point.
    std::array<char, 400> buffer {};
    auto const result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    return std::string(buffer.data(), result.ptr);
}

} // namespace quorbel::text
