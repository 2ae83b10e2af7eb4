#pragma once

#include "ground/errors.hpp"

#include <string>
#include <string_view>

// The codes of own production are made from the local clock, to the second.
// Runs of a plan of dishes, or two users at once, can make the same code in
// one second; the second and later holders get "-2", "-3", … so every code
// still names one record.
namespace quorbel::own_food_codes {

// "R" + "%Y%m%d" + "%H%M%S" of now.
std::string recipe_identifier();
// `prefix` + "%Y%m%d" + "%H%M%S" of a "%Y-%m-%d %H:%M:%S" timestamp: the
// form of recipe identifiers and own lot numbers.
std::string stamped_code(std::string_view prefix, std::string_view timestamp);
// "PROD-" + "%Y%m%d" + "-" + "%H%M%S" of now.
std::string batch_code();

// `base` itself when no record holds it, else the first free suffixed form.
// `in_use(code)` answers Result<bool>.
template <class InUse>
Result<std::string> unique_code(std::string const& base, InUse in_use)
{
    if (!TRY(in_use(base)))
        return base;
    for (int suffix = 2;; ++suffix) {
        auto candidate = base + "-" + std::to_string(suffix);
        if (!TRY(in_use(candidate)))
            return candidate;
    }
}

} // namespace quorbel::own_food_codes
