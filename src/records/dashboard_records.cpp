/*
 * Compiles the JSON writing of the dashboard's records, which are not read here.
 */
#include "records/dashboard_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_WRITTEN_HERE(DashboardKpis, DashboardAlert, MonthCount, CategoryValue, DashboardCharts)

} // namespace quorbel
