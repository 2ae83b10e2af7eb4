/*
 * Checks and normalises a code and a name before they are stored. Lengths are measured after
 * trimming, so a one-letter code padded with blanks is still refused, and the answer holds its own
 * copies.
 */
#include "services/coded_registry.hpp"

#include "ground/text.hpp"

namespace quorbel::coded_registry {

namespace {

constexpr std::size_t kShortestText = 2;

} // namespace

Result<CodeAndName> validate(std::string_view code, std::string_view name, Messages const& messages)
{
    auto const trimmed_code = text::trim(code);
    auto const trimmed_name = text::trim(name);
    if (text::character_count(trimmed_code) < kShortestText)
        return refused(std::string(messages.code_too_short));
    if (text::character_count(trimmed_name) < kShortestText)
        return refused(std::string(messages.name_too_short));
    return CodeAndName { .code = std::string(trimmed_code), .name = std::string(trimmed_name) };
}

} // namespace quorbel::coded_registry
