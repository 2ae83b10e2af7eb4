#pragma once

#include "db/pool.hpp"
#include "records/dashboard_records.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// The home page's overview, computed afresh on every call from the current
// tables, statement by statement and without a transaction. Each operation
// reads the local date once; the `_on` forms take it as given.
namespace quorbel::dashboard_service {

Result<DashboardKpis> get_dashboard_kpis(db::Pool& pool);
Result<DashboardKpis> get_dashboard_kpis_on(db::Pool& pool, std::chrono::year_month_day today);

// At most seven alerts, in a fixed order; none for a matter with nothing due.
Result<std::vector<DashboardAlert>> get_alerts(db::Pool& pool);
Result<std::vector<DashboardAlert>> get_alerts_on(db::Pool& pool, std::chrono::year_month_day today);

// The monthly series cover the twelve whole months up to the current one.
Result<DashboardCharts> get_dashboard_charts(db::Pool& pool);
Result<DashboardCharts> get_dashboard_charts_on(db::Pool& pool, std::chrono::year_month_day today);

// Appends the alert when `count` is 1 or more.
void push_alert(std::vector<DashboardAlert>& alerts, std::string severity, std::string category, std::string title,
                std::int64_t count, std::string target_page, std::optional<std::string> target_tab);

// The twelve months from `first_month` on, each with its value in `series`
// or 0.
std::vector<MonthCount> months_back(std::chrono::year_month first_month, std::vector<MonthCount> const& series);

} // namespace quorbel::dashboard_service
