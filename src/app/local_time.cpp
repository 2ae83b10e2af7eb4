/*
 * Turns clock times and calendar days into fixed-width text in the machine's local time zone, and
 * reads such a day back. A time point is cut to whole seconds and formatted by the same function
 * that takes raw seconds, so both give the same form. Parsing checks the shape first and the
 * calendar second.
 */
#include "app/local_time.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>

namespace quorbel::local_time {

// A time that cannot be written in the fixed form gives an empty string here, where the function
// below gives nullopt.
std::string timestamp(std::chrono::system_clock::time_point time)
{
    return timestamp_of_seconds(std::chrono::system_clock::to_time_t(time)).value_or(std::string());
}

std::optional<std::string> timestamp_of_seconds(std::int64_t seconds_since_epoch)
{
    std::time_t const seconds = seconds_since_epoch;
    std::tm local {};
    // Years outside 0 to 9999 are refused because they would not fit the four-digit field.
    if (localtime_r(&seconds, &local) == nullptr || local.tm_year + 1900 < 0 || local.tm_year + 1900 > 9999)
        return std::nullopt;
    // `tm_year` counts from 1900 and `tm_mon` from 0: 124 and 2 are written as 2024-03.
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour, local.tm_min, local.tm_sec);
}

std::chrono::year_month_day today()
{
    auto const now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local {};
    localtime_r(&now, &local);
    return std::chrono::year_month_day { std::chrono::year { local.tm_year + 1900 },
                                         std::chrono::month { static_cast<unsigned>(local.tm_mon + 1) },
                                         std::chrono::day { static_cast<unsigned>(local.tm_mday) } };
}

std::string date_text(std::chrono::year_month_day date)
{
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                       static_cast<unsigned>(date.day()));
}

std::optional<std::chrono::year_month_day> parse_date(std::string_view text)
{
    constexpr std::string_view kShape = "dddd-dd-dd";
    bool const shaped = text.size() == kShape.size()
                     && std::ranges::equal(text, kShape, [](char c, char pattern) {
                            // The cast matters: `isdigit` is undefined for a negative char, such
                            // as a byte of accented UTF-8.
                            return pattern == 'd' ? std::isdigit(static_cast<unsigned char>(c)) != 0 : c == pattern;
                        });
    if (!shaped)
        return std::nullopt;
    auto const number = [&](std::size_t at, std::size_t length) {
        // The result of `from_chars` needs no check, since the shape test has left only digits in
        // these ranges.
        unsigned value = 0;
        std::from_chars(text.data() + at, text.data() + at + length, value);
        return value;
    };
    std::chrono::year_month_day const date { std::chrono::year { static_cast<int>(number(0, 4)) },
                                             std::chrono::month { number(5, 2) }, std::chrono::day { number(8, 2) } };
    // Digits in the right places can still name no real day: "2023-02-29" passes the shape test
    // and is refused here.
    if (!date.ok())
        return std::nullopt;
    return date;
}

} // namespace quorbel::local_time
