/*
 * Turns implausible input into a refusal the user can read, testing the shape of a date and time,
 * the range of a temperature and the existence of a storage unit; nothing is converted or written.
 */
#include "steps/temperature_checks.hpp"

#include "ground/local_time.hpp"
#include "repositories/storage_unit_repository.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cmath>

namespace quorbel::temperature_checks {

namespace {

constexpr double kLowestTemperature = -100;
constexpr double kHighestTemperature = 200;

// The cast matters because isdigit is undefined for negative char values. With a limit of 24, "23"
// passes and "24" does not.
bool is_two_digits_below(std::string_view text, int limit)
{
    if (text.size() != 2 || !std::isdigit(static_cast<unsigned char>(text[0]))
        || !std::isdigit(static_cast<unsigned char>(text[1])))
        return false;
    return (text[0] - '0') * 10 + (text[1] - '0') < limit;
}

} // namespace

bool is_date_time(std::string_view text)
{
    // The length is settled first, which makes every fixed position read below valid: 16
    // characters without seconds, 19 with them.
    if ((text.size() != 16 && text.size() != 19) || (text[10] != 'T' && text[10] != ' '))
        return false;
    if (!local_time::is_calendar_date(text.substr(0, 10)) || text[13] != ':')
        return false;
    if (!is_two_digits_below(text.substr(11, 2), 24) || !is_two_digits_below(text.substr(14, 2), 60))
        return false;
    return text.size() == 16 || (text[16] == ':' && is_two_digits_below(text.substr(17, 2), 60));
}

Result<void> check_date_time(std::string_view text, std::string_view what)
{
    if (!is_date_time(text))
        return refused(fmt::format("{} non è valida: indica giorno e ora (AAAA-MM-GG OO:MM)", what));
    return {};
}

Result<void> check_temperature(double value)
{
    // NaN fails both range comparisons, so it needs the finite test to be refused.
    if (!std::isfinite(value) || value < kLowestTemperature || value > kHighestTemperature)
        return refused("La temperatura rilevata non è plausibile: deve essere compresa tra -100 e 200 °C");
    return {};
}

Result<void> check_storage_unit(db::Connection& connection, std::int64_t id)
{
    if (!TRY(storage_unit_repository::get_storage_unit_by_id(connection, id)))
        return refused(fmt::format("Il dispositivo {} non esiste", id));
    return {};
}

} // namespace quorbel::temperature_checks
