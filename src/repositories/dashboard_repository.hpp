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
inline constexpr char const* kStockTotals
    = "SELECT COUNT(*) AS lots, CAST(COALESCE(SUM(available), 0) AS REAL) AS quantity "
      "FROM lot_stock WHERE available > 0";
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
std::string monthly_statement(MonthlySeries series);

// Lots quarantined, blocked or recalled.
Result<std::int64_t> count_lots_needing_action(db::Connection& connection);
// The statuses first, so that the few lots come from the status index.
inline constexpr char const* kLotsNeedingAction = "SELECT COUNT(*) AS count FROM lots WHERE status_id IN "
                                                  "(SELECT id FROM lot_status WHERE code NOT IN ('active','expired'))";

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
// Most lots are active: the few expiring within days come from the expiry
// index, which only this wording can take.
inline constexpr char const* kActiveLotsExpiring
    = "SELECT COUNT(*) AS count FROM lots "
      "WHERE +status_id = (SELECT id FROM lot_status WHERE code = 'active') "
      "AND expiration_date IS NOT NULL AND expiration_date <> '' AND expiration_date BETWEEN ? AND ?";
// Incoming lots that received, over all their deliveries, more than their
// open placements hold.
Result<std::int64_t> count_lots_awaiting_storage(db::Connection& connection);
// The first comparison names the partial index of the few lots whose
// received total passes what is placed; the second is the rule itself.
inline constexpr char const* kLotsAwaitingStorage
    = "SELECT COUNT(*) AS count FROM lot_placement_totals WHERE received > placed AND received > placed + ?";

} // namespace quorbel::dashboard_repository
