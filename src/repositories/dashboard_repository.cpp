#include "repositories/dashboard_repository.hpp"

#include "db/row_reading.hpp"
#include "repositories/lot_storage_repository.hpp"

#include <fmt/format.h>

#include <utility>

namespace quorbel::dashboard_repository {

namespace {

template <class... Args>
Result<std::int64_t> count_of(db::Connection& connection, std::string const& sql, Args const&... args)
{
    auto const counts = TRY(connection.query<std::int64_t>(sql, db::read<std::int64_t>, args...));
    return counts.front();
}

} // namespace

// The lots in stock come from the partial index of `lot_stock`, in lot order
// like the grouped totals they stand for, so the sums add the same figures in
// the same order.
Result<StockTotals> get_stock_totals(db::Connection& connection)
{
    auto const totals = TRY(connection.query<StockTotals>(kStockTotals, db::read<StockTotals>));
    return totals.front();
}

// Grouped along the category index, each category's lots in lot order; a lot
// without a known lot or food has no category and counts in none.
Result<std::vector<CategoryValue>> get_stock_by_category(db::Connection& connection)
{
    return connection.query<CategoryValue>(
        "SELECT COALESCE(NULLIF(fc.name, ''), 'Altro') AS label, CAST(SUM(a.available) AS REAL) AS value "
        "FROM lot_stock a LEFT JOIN food_categories fc ON fc.id = a.category_id "
        "WHERE a.available > 0 AND a.category_id IS NOT NULL GROUP BY a.category_id ORDER BY value DESC",
        db::read<CategoryValue>);
}

// A row whose date does not read as one has no month and counts in none.
std::string monthly_statement(MonthlySeries series)
{
    auto const [table, column] = [series]() -> std::pair<char const*, char const*> {
        switch (series) {
        case MonthlySeries::Sales:
            return { "sales", "sale_date" };
        case MonthlySeries::Deliveries:
            return { "delivery_documents", "document_date" };
        case MonthlySeries::Productions:
            return { "production_batches", "production_date" };
        }
        return { "sales", "sale_date" };
    }();
    return fmt::format("SELECT strftime('%Y-%m', {1}) AS label, COUNT(*) AS value FROM {0} "
                       "WHERE {1} IS NOT NULL AND {1} <> '' AND {1} >= ? "
                       "GROUP BY label HAVING label IS NOT NULL ORDER BY label",
                       table, column);
}

Result<std::vector<MonthCount>> count_by_month(db::Connection& connection, MonthlySeries series,
                                               std::string const& since)
{
    return connection.query<MonthCount>(monthly_statement(series), db::read<MonthCount>, since);
}

Result<std::int64_t> count_lots_needing_action(db::Connection& connection)
{
    // The statuses first, so that the few lots come from the status index.
    return count_of(connection, kLotsNeedingAction);
}

Result<TemperatureReadings> count_temperature_readings(db::Connection& connection, std::string const& since)
{
    auto const readings = TRY(connection.query<TemperatureReadings>(
        "SELECT COALESCE(SUM(CASE WHEN t.temperature BETWEEN s.min_temperature AND s.max_temperature "
        "THEN 1 ELSE 0 END), 0) AS in_range, "
        "COALESCE(SUM(CASE WHEN t.temperature < s.min_temperature OR t.temperature > s.max_temperature "
        "THEN 1 ELSE 0 END), 0) AS out_of_range "
        "FROM temperature_logs t JOIN storage_units s ON s.id = t.storage_unit_id "
        "WHERE t.recorded_at >= ? AND t.recorded_at <> ''",
        db::read<TemperatureReadings>, since));
    return readings.front();
}

Result<DocumentExpiries> count_document_expiries(db::Connection& connection, std::string const& today,
                                                 std::string const& until)
{
    auto const expiries = TRY(connection.query<DocumentExpiries>(
        "SELECT COALESCE(SUM(CASE WHEN expiry_date < ? THEN 1 ELSE 0 END), 0) AS expired, "
        "COALESCE(SUM(CASE WHEN expiry_date >= ? AND expiry_date <= ? THEN 1 ELSE 0 END), 0) AS upcoming "
        "FROM documents WHERE active = 1 AND expiry_date IS NOT NULL AND expiry_date <> ''",
        db::read<DocumentExpiries>, today, today, until));
    return expiries.front();
}

Result<std::int64_t> count_open_temperature_incidents(db::Connection& connection)
{
    return count_of(
        connection,
        "SELECT COUNT(*) AS count FROM temperature_incidents WHERE resolved_at IS NULL OR resolved_at = ''");
}

Result<std::int64_t> count_active_lots_expiring(db::Connection& connection, std::string const& from,
                                                std::string const& until)
{
    return count_of(connection, kActiveLotsExpiring, from, until);
}

Result<std::int64_t> count_lots_awaiting_storage(db::Connection& connection)
{
    return count_of(connection, kLotsAwaitingStorage, lot_storage_repository::kPlacementTolerance);
}

} // namespace quorbel::dashboard_repository
