#pragma once

#include "db/sqlite_connection.hpp"

#include <cstdint>
#include <string_view>

// The checks that readings and incidents share. Dates and times arrive from
// the page's date-and-time field and are stored exactly as received, so they
// must already be in a form that sorts as time does.
namespace quorbel::temperature_checks {

// "YYYY-MM-DDTHH:MM" (the page's form), with a blank in place of the T or
// with seconds also accepted; the day must exist and the time be a time.
bool is_date_time(std::string_view text);

// Each answers the Validation error of the rule broken, with `what` naming
// the value in the message.
Result<void> check_date_time(std::string_view text, std::string_view what);
// Finite and between -100 and 200 °C: nothing a food business stores or
// cooks lies outside.
Result<void> check_temperature(double value);
Result<void> check_storage_unit(db::Connection& connection, std::int64_t id);

} // namespace quorbel::temperature_checks
