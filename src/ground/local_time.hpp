#pragma once

#include "ground/clock.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorbel::local_time {

// "%Y-%m-%d %H:%M:%S" in the machine's local time zone, the form every
// stored timestamp uses.
std::string timestamp(std::chrono::system_clock::time_point time = Clock::now());

// The same form for an instant given in seconds since the epoch, which
// reaches further than a clock time point; empty when the local year of that
// instant does not have four digits, since stored timestamps compare as text.
std::optional<std::string> timestamp_of_seconds(std::int64_t seconds_since_epoch);

// The same form in UTC, SQLite's CURRENT_TIMESTAMP: the few columns that
// keep the time of an update in UTC are stamped with it.
std::string utc_timestamp(std::chrono::system_clock::time_point time = Clock::now());

// The machine's local calendar date, by the program's clock.
std::chrono::year_month_day today();

// "%Y-%m-%d", the form every stored date uses.
std::string date_text(std::chrono::year_month_day date);

// Whether `text` is exactly a date "%Y-%m-%d" that the calendar has, the form
// stored dates must keep to compare as days do.
bool is_calendar_date(std::string_view text);
// That date, or none for any other text.
std::optional<std::chrono::year_month_day> parse_date(std::string_view text);

// Whether an expiry date has passed by `day` ("%Y-%m-%d"): only a calendar
// date before it has. Any other text, "" (no expiry) included, has not, and
// what expires on `day` may still be used that day.
bool expired_by(std::string_view expiry, std::string_view day);

} // namespace quorbel::local_time
