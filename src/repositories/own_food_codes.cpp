/*
 * Cuts fixed character positions out of a timestamp and joins them, so prefix "R" with "2024-03-05
 * 14:07:09" gives "R20240305140709".
 */
#include "repositories/own_food_codes.hpp"

#include "ground/local_time.hpp"

namespace quorbel::own_food_codes {

namespace {

// "%Y%m%d" of a "%Y-%m-%d %H:%M:%S" timestamp.
std::string compact_date(std::string_view timestamp)
{
    return std::string(timestamp.substr(0, 4)) + std::string(timestamp.substr(5, 2))
        + std::string(timestamp.substr(8, 2));
}

// "%H%M%S" of the same.
std::string compact_time(std::string_view timestamp)
{
    // A text shorter than 17 characters makes substr throw std::out_of_range.
    return std::string(timestamp.substr(11, 2)) + std::string(timestamp.substr(14, 2))
        + std::string(timestamp.substr(17, 2));
}

} // namespace

std::string recipe_identifier() { return stamped_code("R", local_time::timestamp()); }

std::string stamped_code(std::string_view prefix, std::string_view timestamp)
{
    return std::string(prefix) + compact_date(timestamp) + compact_time(timestamp);
}

std::string batch_code()
{
    // One reading serves both halves; two could straddle midnight and pair the old date with the
    // new time.
    auto const now = local_time::timestamp();
    return "PROD-" + compact_date(now) + "-" + compact_time(now);
}

} // namespace quorbel::own_food_codes
