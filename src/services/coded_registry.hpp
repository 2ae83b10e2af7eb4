#pragma once

// The rules that departments, issue categories and issue types share: a code
// and a name, trimmed, each of at least two characters, and a code that no
// other row holds, active or not.

#include "ground/errors.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quorbel::coded_registry {

struct Messages {
    std::string_view code_too_short;
    std::string_view name_too_short;
};

struct CodeAndName {
    std::string code;
    std::string name;
};

// Trims both; the code is tested first, so a short code hides a short name.
Result<CodeAndName> validate(std::string_view code, std::string_view name, Messages const& messages);

// Refuses with `message` when `holder` (the row holding the code, if any) is
// another row than `own_id`; a new row passes no id.
template <class Row, class Id>
Result<void> ensure_code_free(std::optional<Row> const& holder, std::optional<Id> own_id, std::string_view message)
{
    if (holder && (!own_id || holder->id != *own_id))
        return refused(std::string(message));
    return {};
}

} // namespace quorbel::coded_registry
