/*
 * Converts instants and calendar dates to zero-padded text, and such date text back to a date.
 * Local times go through localtime_r and so follow the machine's zone, while the UTC form is
 * worked out with chrono alone. Reading goes through parse_date, on which the validity and expiry
 * checks rest.
 */
#include "ground/local_time.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <ctime>

namespace quorbel::local_time {

namespace {

// Checking for digits first refuses a sign, which from_chars would take: "-123" is no year. Its
// result goes unread because parse_date passes slices of two or four characters, too short to
// overflow an int.
std::optional<int> digits(std::string_view text)
{
    int value {};
    if (!std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

std::string timestamp(std::chrono::system_clock::time_point time)
{
    // An instant whose local year falls outside 0 to 9999 gives an empty string here.
    return timestamp_of_seconds(std::chrono::system_clock::to_time_t(time)).value_or(std::string());
}

std::optional<std::string> timestamp_of_seconds(std::int64_t seconds_since_epoch)
{
    std::time_t const seconds = seconds_since_epoch;
    std::tm local {};
    if (localtime_r(&seconds, &local) == nullptr || local.tm_year + 1900 < 0 || local.tm_year + 1900 > 9999)
        return std::nullopt;
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour, local.tm_min, local.tm_sec);
}

std::string utc_timestamp(std::chrono::system_clock::time_point time)
{
    // Rounding down, not toward zero, keeps instants before 1970 right: half a second before the
    // epoch becomes second -1, day -1, and prints as 1969-12-31 23:59:59.
    auto const seconds = std::chrono::floor<std::chrono::seconds>(time);
    auto const day = std::chrono::floor<std::chrono::days>(seconds);
    std::chrono::hh_mm_ss const time_of_day(seconds - day);
    return fmt::format("{} {:02}:{:02}:{:02}", date_text(std::chrono::year_month_day(day)), time_of_day.hours().count(),
                       time_of_day.minutes().count(), time_of_day.seconds().count());
}

std::chrono::year_month_day today()
{
    auto const now = std::chrono::system_clock::to_time_t(Clock::now());
    std::tm local {};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, so 124 and 2 stand for March 2024.
    return std::chrono::year_month_day { std::chrono::year { local.tm_year + 1900 },
                                         std::chrono::month { static_cast<unsigned>(local.tm_mon + 1) },
                                         std::chrono::day { static_cast<unsigned>(local.tm_mday) } };
}

std::string date_text(std::chrono::year_month_day date)
{
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                       static_cast<unsigned>(date.day()));
}

bool is_calendar_date(std::string_view text) { return parse_date(text).has_value(); }

// Padded dates sort as days do, so comparing text is enough: "2024-03-09" has passed by
// "2024-03-10". The calendar check then rejects text that merely sorts earlier, such as "".
bool expired_by(std::string_view expiry, std::string_view day) { return expiry < day && is_calendar_date(expiry); }

std::optional<std::chrono::year_month_day> parse_date(std::string_view text)
{
    // The exact length makes the fixed slices below valid.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    auto const year = digits(text.substr(0, 4));
    auto const month = digits(text.substr(5, 2));
    auto const day = digits(text.substr(8, 2));
    if (!year || !month || !day)
        return std::nullopt;
    std::chrono::year_month_day const date { std::chrono::year(*year),
                                             std::chrono::month(static_cast<unsigned>(*month)),
                                             std::chrono::day(static_cast<unsigned>(*day)) };
    // Digits alone do not make a date: 2023-02-29 is refused here, 2024-02-29 is kept.
    if (!date.ok())
        return std::nullopt;
    return date;
}

} // namespace quorbel::local_time
