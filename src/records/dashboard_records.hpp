/*
 * Defines what the dashboard shows: single figures, matters due and the series of its charts.
 * DashboardCharts gathers MonthCount and CategoryValue points, and each record is described by a
 * QUORBEL_RECORD line that names its members again, so a member added to a struct must be added
 * there too.
 */
#pragma once

#include "records/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

struct DashboardKpis {
    std::int64_t lots_in_stock {};
    // A quantity may have a fraction; the other figures here are whole counts.
    double stock_quantity {};
    std::int64_t deliveries_this_month {};
    std::int64_t sales_this_month {};
    std::int64_t productions_this_month {};
    std::int64_t lots_needing_action {};
};
QUORBEL_RECORD(DashboardKpis,
               (lots_in_stock, stock_quantity, deliveries_this_month, sales_this_month, productions_this_month,
                lots_needing_action))

// One matter due, with the page (and tab) where it is handled.
struct DashboardAlert {
    std::string severity;
    std::string category;
    std::string title;
    std::int64_t count {};
    std::string target_page;
    // None when the alert names a page without a tab.
    std::optional<std::string> target_tab;
};
QUORBEL_RECORD(DashboardAlert, (severity, category, title, count, target_page, target_tab))

// `label` is the month as "YYYY-MM".
struct MonthCount {
    // With the year first and a two-digit month, text order is also time order.
    std::string label;
    std::int64_t value {};
};
QUORBEL_RECORD(MonthCount, (label, value))

struct CategoryValue {
    std::string label;
    // Fractional, where MonthCount holds a whole number.
    double value {};
};
QUORBEL_RECORD(CategoryValue, (label, value))

struct DashboardCharts {
    std::vector<MonthCount> sales_per_month;
    std::vector<MonthCount> deliveries_per_month;
    std::vector<MonthCount> productions_per_month;
    std::vector<CategoryValue> warehouse_by_category;
    // Starts at 0 like its counterpart below, so a share of the two must allow for a zero sum.
    std::int64_t temp_in_range {};
    std::int64_t temp_out_of_range {};
};
QUORBEL_RECORD(DashboardCharts,
               (sales_per_month, deliveries_per_month, productions_per_month, warehouse_by_category, temp_in_range,
                temp_out_of_range))

// Their JSON is read and written by code compiled once, in dashboard_records.cpp.
#define QUORBEL_DASHBOARD_RECORDS DashboardKpis, DashboardAlert, MonthCount, CategoryValue, DashboardCharts
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_DASHBOARD_RECORDS)

} // namespace quorbel
