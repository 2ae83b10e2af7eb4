#include "services/unit_of_measure_service.hpp"

#include "ground/logging.hpp"
#include "ground/text.hpp"
#include "repositories/unit_of_measure_repository.hpp"

#include <algorithm>

namespace quorbel::unit_of_measure_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::unit_of_measure_service";
constexpr std::int64_t kDefaultDecimalPlaces = 2;

// Logs a failure of this module with its English description.
template <class T>
Result<T> logged(Result<T> result, std::string_view prefix)
{
    if (!result)
        logging::error(kTarget, std::string(prefix) + result.error().description());
    return result;
}

} // namespace

Result<std::vector<UnitOfMeasure>> get_units_of_measure(db::Pool& pool)
{
    auto rows = [&]() -> Result<std::vector<UnitOfMeasureRow>> {
        auto connection = TRY(pool.acquire());
        return unit_of_measure_repository::list_active(*connection);
    }();
    if (!rows) {
        logging::error(kTarget, "Failed to retrieve units of measure: " + rows.error().debug());
        return std::unexpected(std::move(rows).error());
    }
    std::vector<UnitOfMeasure> units;
    std::ranges::transform(*rows, std::back_inserter(units), &UnitOfMeasureRow::unit);
    return units;
}

Result<UnitOfMeasure> create_unit_of_measure(db::Pool& pool, CreateUnitOfMeasure const& unit)
{
    auto connection = TRY(pool.acquire());
    auto const decimal_places = unit.decimal_places.value_or(kDefaultDecimalPlaces);
    auto const id = TRY(logged(unit_of_measure_repository::insert(*connection, text::random_uuid(), unit, decimal_places),
                               "Failed to create unit of measure: "));
    auto const stored = TRY(logged(unit_of_measure_repository::get_by_id(*connection, id),
                                   "Failed to get_unit_of_measure_by_id: "));
    return stored.unit();
}

Result<UnitOfMeasure> update_unit_of_measure(db::Pool& pool, UpdateUnitOfMeasure const& unit)
{
    auto connection = TRY(pool.acquire());
    auto const decimal_places = unit.decimal_places.value_or(kDefaultDecimalPlaces);
    if (TRY(unit_of_measure_repository::update(*connection, unit, decimal_places)) == 0)
        return std::unexpected(AppError::not_found());
    return TRY(unit_of_measure_repository::get_by_id(*connection, unit.id)).unit();
}

Result<void> delete_unit_of_measure(db::Pool& pool, std::int64_t id)
{
    auto connection = TRY(pool.acquire());
    return logged(unit_of_measure_repository::remove(*connection, id), "Failed to delete unit of measure: ");
}

} // namespace quorbel::unit_of_measure_service
