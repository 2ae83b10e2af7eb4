/*
 * Decodes UTF-8 one sequence at a time; is_valid checks a whole text by cutting off each decoded
 * sequence until nothing is left or one is malformed.
 */
#include "web/utf8.hpp"

namespace quorbel::utf8 {

std::optional<CodePoint> first_code_point(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    auto const lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return CodePoint { lead, 1 };
    // Sequence length, payload bits of the lead byte, smallest value the
    // length may carry (longer forms are overlong).
    struct Form {
        unsigned char prefix_mask;
        unsigned char prefix;
        std::size_t length;
        char32_t smallest;
    };
    static constexpr Form kForms[] = { { 0xe0, 0xc0, 2, 0x80 }, { 0xf0, 0xe0, 3, 0x800 }, { 0xf8, 0xf0, 4, 0x10000 } };
    Form const* form = nullptr;
    // Each mask covers the prefix and the zero bit after it, so a lead byte matches one form at
    // most. Bytes 0x80 to 0xbf and 0xf8 to 0xff match none and are refused.
    for (auto const& candidate : kForms) {
        if ((lead & candidate.prefix_mask) == candidate.prefix)
            form = &candidate;
    }
    if (form == nullptr)
        return std::nullopt;
    auto const length = form->length;
    char32_t value = lead & static_cast<unsigned char>(~form->prefix_mask);
    if (length > text.size())
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        auto const next = static_cast<unsigned char>(text[i]);
        if ((next & 0xc0) != 0x80)
            return std::nullopt;
        // For the bytes c3 a9 the lead leaves 3, and (3 << 6) | 0x29 gives 0xe9.
        value = (value << 6) | (next & 0x3f);
    }
    // The bytes c0 af decode to 0x2f, below the 0x80 a two-byte form must reach, so they are
    // refused here, as are surrogates.
    if (value < form->smallest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return std::nullopt;
    return CodePoint { value, length };
}

bool is_valid(std::string_view text)
{
    while (!text.empty()) {
        auto const code_point = first_code_point(text);
        if (!code_point)
            return false;
        // The length is at least 1, so the loop ends; an empty text counts as valid.
        text.remove_prefix(code_point->length);
    }
    return true;
}

} // namespace quorbel::utf8
