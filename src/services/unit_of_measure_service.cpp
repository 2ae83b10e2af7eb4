/*
 * Lists, creates, changes and deletes units of measure. Creating and changing share one value
 * check and run it, the write and the reading back in a single transaction, so the answer holds
 * what the database stored. Refusals by the check go back to the caller without being logged here.
 */
#include "services/unit_of_measure_service.hpp"

#include "db/changed_rows.hpp"
#include "ground/logging.hpp"
#include "ground/text.hpp"
#include "repositories/unit_of_measure_repository.hpp"
#include "services/service_support.hpp"

#include <algorithm>
#include <array>

namespace quorbel::unit_of_measure_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::unit_of_measure_service";
constexpr std::int64_t kDefaultDecimalPlaces = 2;

// Logs a failure of this module with its English description.
template <class T>
Result<T> logged(Result<T> result, std::string_view prefix)
{
    // The prefix is joined as it stands, so callers end it with a colon and a space. The result is
    // passed on either way.
    if (!result)
        logging::error(kTarget, std::string(prefix) + result.error().description());
    return result;
}

// The kinds of quantity the settings page offers.
constexpr std::array<std::string_view, 7> kUnitTypes { "area", "count",  "length", "temperature",
                                                       "time", "volume", "weight" };
// Wide enough for every real pair of units (a tonne is 10^6 grams, a
// microgram 10^-6), narrow enough that a quantity times it stays finite and
// above the smallest normal double.
constexpr double kSmallestFactor = 1e-9;
// The limits of the factor and of the decimal places are repeated in the refusal texts of
// check_unit; change them together.
constexpr double kLargestFactor = 1e9;
constexpr std::int64_t kMostDecimalPlaces = 10;

// The values a unit can hold. `own_id` is the unit being changed, none for a
// new one; a base unit must be another unit that exists.
template <class Unit>
Result<void> check_unit(db::Connection& connection, Unit const& unit, std::optional<std::int64_t> own_id)
{
    // The first failing test decides the refusal, and the database is asked only once the cheaper
    // tests have passed.
    if (std::ranges::find(kUnitTypes, unit.unit_type) == kUnitTypes.end())
        return refused("Tipo di unità di misura non valido");
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too. A
    // missing factor is accepted, and the limits themselves pass.
    if (unit.conversion_factor
        && !(*unit.conversion_factor >= kSmallestFactor && *unit.conversion_factor <= kLargestFactor))
        return refused("Il fattore di conversione deve essere un numero compreso tra 0,000000001 e 1000000000");
    if (unit.decimal_places && (*unit.decimal_places < 0 || *unit.decimal_places > kMostDecimalPlaces))
        return refused("Le cifre decimali devono essere un numero intero tra 0 e 10");
    // For a new unit own_id is empty and equals no id, so only existence counts. Unit 5 naming 5
    // as its base is refused before the query runs.
    if (unit.base_unit_id
        && (*unit.base_unit_id == own_id || !TRY(unit_of_measure_repository::exists(connection, *unit.base_unit_id))))
        return refused("L'unità di base deve essere un'altra unità di misura esistente");
    return {};
}

} // namespace

Result<std::vector<UnitOfMeasure>> get_units_of_measure(db::Pool& pool)
{
    return service_support::records_of<UnitOfMeasure>(
        TRY(service_support::logged_list(service_support::read_pooled(pool, unit_of_measure_repository::list_active),
                                         kTarget, "units of measure")),
        &UnitOfMeasureRow::unit);
}

Result<UnitOfMeasure> create_unit_of_measure(db::Pool& pool, CreateUnitOfMeasure const& unit)
{
    auto const create = [&](db::WriteTransaction& transaction) -> Result<UnitOfMeasureRow> {
        // Checked in the transaction that inserts, so the base unit is looked up in the same unit
        // of work that refers to it.
        TRY(check_unit(transaction, unit, std::nullopt));
        auto const decimal_places = unit.decimal_places.value_or(kDefaultDecimalPlaces);
        auto const id = TRY(
            logged(unit_of_measure_repository::insert(transaction, text::random_uuid(), unit, decimal_places),
                   "Failed to create unit of measure: "));
        return logged(unit_of_measure_repository::get_by_id(transaction, id), "Failed to get_unit_of_measure_by_id: ");
    };
    return TRY(db::with_write_transaction(pool, create)).unit();
}

Result<UnitOfMeasure> update_unit_of_measure(db::Pool& pool, UpdateUnitOfMeasure const& unit)
{
    auto const change = [&](db::WriteTransaction& transaction) -> Result<UnitOfMeasureRow> {
        TRY(check_unit(transaction, unit, unit.id));
        auto const decimal_places = unit.decimal_places.value_or(kDefaultDecimalPlaces);
        // An unknown id changes no row; without this test the update would pass as done and only
        // the reading back could notice.
        TRY(db::require_changed_row(unit_of_measure_repository::update(transaction, unit, decimal_places)));
        return unit_of_measure_repository::get_by_id(transaction, unit.id);
    };
    return TRY(db::with_write_transaction(pool, change)).unit();
}

Result<void> delete_unit_of_measure(db::Pool& pool, std::int64_t id)
{
    auto const remove = [id](db::WriteTransaction& transaction) {
        return unit_of_measure_repository::remove(transaction, id);
    };
    // Wrapped around the whole transaction, so a failure to open or commit it is logged as well as
    // one of the removal.
    return logged(db::with_write_transaction(pool, remove), "Failed to delete unit of measure: ");
}

} // namespace quorbel::unit_of_measure_service
