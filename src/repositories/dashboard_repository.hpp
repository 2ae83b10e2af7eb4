#pragma once

#include "db/sqlite_connection.hpp"
#include "records/dashboard_records.hpp"

#include <cstdint>
#include <string>
#include <vector>

// The aggregate reads of the dashboard over the tables of several domains.
// Dates are "%Y-%m-%d" texts, compared as text with the stored ones.
namespace quorbel::dashboard_repository {

struct StockTotals {
    std::int64_t lots {};
    double quantity {};
};
QUORBEL_RECORD(StockTotals, (lots, quantity))

// The lots that hold stock by the dashboard's rule (`lot_stock`) and the sum
// of what they hold.
Result<StockTotals> get_stock_totals(db::Connection& connection);
// That stock per food category, largest first; the foods without a category
// (or whose category has no name) count under "Altro".
Result<std::vector<CategoryValue>> get_stock_by_category(db::Connection& connection);

enum class MonthlySeries {
    Sales,
    Deliveries,
    Productions,
};

// The rows of each month dated on or after `since`, oldest month first; a
// month without rows is left out.
Result<std::vector<MonthCount>> count_by_month(db::Connection& connection, MonthlySeries series,
                                               std::string const& since);

// Lots quarantined, blocked or recalled.
Result<std::int64_t> count_lots_needing_action(db::Connection& connection);

struct TemperatureReadings {
    std::int64_t in_range {};
    std::int64_t out_of_range {};
};
QUORBEL_RECORD(TemperatureReadings, (in_range, out_of_range))

// The readings recorded on or after `since`, against their unit's limits
// (both inclusive); a limit the unit lacks is never met.
Result<TemperatureReadings> count_temperature_readings(db::Connection& connection, std::string const& since);

struct DocumentExpiries {
    std::int64_t expired {};
    std::int64_t upcoming {};
};
QUORBEL_RECORD(DocumentExpiries, (expired, upcoming))

// Active documents expired before `today`, and those expiring from `today`
// up to `until`.
Result<DocumentExpiries> count_document_expiries(db::Connection& connection, std::string const& today,
                                                 std::string const& until);
Result<std::int64_t> count_open_temperature_incidents(db::Connection& connection);
// Active lots expiring from `from` up to `until`.
Result<std::int64_t> count_active_lots_expiring(db::Connection& connection, std::string const& from,
                                                std::string const& until);
// Incoming lots that received, over all their deliveries, more than their
// open placements hold.
Result<std::int64_t> count_lots_awaiting_storage(db::Connection& connection);

} // namespace quorbel::dashboard_repository
