/*
 * Builds the home page's figures, alerts and charts from counts made by the repositories. Each
 * public operation has a form that reads today's date and passes it to its `_on` form, which takes
 * one connection and derives every date limit from that day. Monthly counts come back as labelled
 * values: the figures pick out the current month, and the charts lay the values over twelve
 * consecutive months. The first count that fails ends the operation with its error, so no partly
 * filled answer is returned.
 */
#include "services/dashboard_service.hpp"

#include "ground/local_time.hpp"
#include "repositories/dashboard_repository.hpp"
#include "repositories/maintenance_log_repository.hpp"
#include "repositories/sanitization_repository.hpp"

#include <fmt/format.h>

#include <unordered_map>

namespace quorbel::dashboard_service {

namespace {

using dashboard_repository::MonthlySeries;
using std::chrono::year_month;
using std::chrono::year_month_day;

// The current month is one of the twelve, so `first_chart_month` goes back by one less than this.
constexpr int kChartMonths = 12;
constexpr int kSanitizationDays = 7;
constexpr int kMaintenanceDays = 7;
constexpr int kDocumentDays = 30;
constexpr int kExpiringLotDays = 21;

// This text is the key by which `value_of_month` and `months_back` find a month, for example
// "2025-03". It has to match the labels that `count_by_month` returns, zero padding included; a
// label in another form would make its month read as 0.
std::string month_label(year_month month)
{
    return fmt::format("{:04}-{:02}", static_cast<int>(month.year()), static_cast<unsigned>(month.month()));
}

std::string days_after(year_month_day day, int days)
{
    // Going through `sys_days` counts real calendar days, so month ends and leap years come out
    // right: 25 February 2024 plus 7 days is 3 March 2024.
    return local_time::date_text(year_month_day { std::chrono::sys_days(day) + std::chrono::days(days) });
}

// The oldest month the charts show: eleven whole months before the current.
year_month first_chart_month(year_month_day today)
{
    // For any day in March 2025 this is April 2024. The subtraction works on a month without a
    // day, so a date such as the 31st cannot lead to a day that the target month lacks.
    return year_month { today.year(), today.month() } - std::chrono::months(kChartMonths - 1);
}

std::string first_day_text(year_month month) { return local_time::date_text(month / std::chrono::day(1)); }

// A month that is not in the series counts as 0, as nothing was recorded for it.
std::int64_t value_of_month(std::vector<MonthCount> const& series, std::string const& label)
{
    for (auto const& month : series) {
        if (month.label == label)
            return month.value;
    }
    return 0;
}

struct MonthlySeriesSet {
    std::vector<MonthCount> sales;
    std::vector<MonthCount> deliveries;
    std::vector<MonthCount> productions;
};

// The three series share one start date, so their months can be compared side by side.
Result<MonthlySeriesSet> monthly_series(db::Connection& connection, std::string const& since)
{
    return MonthlySeriesSet {
        .sales = TRY(dashboard_repository::count_by_month(connection, MonthlySeries::Sales, since)),
        .deliveries = TRY(dashboard_repository::count_by_month(connection, MonthlySeries::Deliveries, since)),
        .productions = TRY(dashboard_repository::count_by_month(connection, MonthlySeries::Productions, since)),
    };
}

std::string count_title(std::int64_t count, std::string_view text) { return fmt::format("{}{}", count, text); }

// One alert covers both expired and upcoming documents, and expired ones decide its tone. With 2
// expired and 3 upcoming it is urgent, its title says 2 and its count is 5; with none expired and
// 3 upcoming it is a warning, and both say 3. With neither, `push_alert` drops it.
Result<void> push_document_alert(db::Connection& connection, std::vector<DashboardAlert>& alerts, year_month_day today)
{
    auto const documents = TRY(dashboard_repository::count_document_expiries(connection, local_time::date_text(today),
                                                                             days_after(today, kDocumentDays)));
    auto const total = documents.expired + documents.upcoming;
    if (documents.expired > 0)
        push_alert(alerts, "urgent", "documenti", count_title(documents.expired, " documenti scaduti"), total,
                   "documents", std::nullopt);
    else
        push_alert(alerts, "warning", "documenti",
                   count_title(documents.upcoming, fmt::format(" documenti in scadenza entro {} g.", kDocumentDays)),
                   total, "documents", std::nullopt);
    return {};
}

} // namespace

void push_alert(std::vector<DashboardAlert>& alerts, std::string severity, std::string category, std::string title,
                std::int64_t count, std::string target_page, std::optional<std::string> target_tab)
{
    // Callers build their title and call this even for a count of 0, relying on this test to keep
    // empty matters out of the list.
    if (count < 1)
        return;
    alerts.push_back({ .severity = std::move(severity),
                       .category = std::move(category),
                       .title = std::move(title),
                       .count = count,
                       .target_page = std::move(target_page),
                       .target_tab = std::move(target_tab) });
}

std::vector<MonthCount> months_back(year_month first_month, std::vector<MonthCount> const& series)
{
    std::unordered_map<std::string, std::int64_t> by_label;
    // If a label occurs twice, the later value replaces the earlier one.
    for (auto const& month : series)
        by_label[month.label] = month.value;
    std::vector<MonthCount> months;
    // Walking the calendar rather than the series fixes the length and order of the result: gaps
    // are filled with 0, and entries outside the twelve months are left out.
    for (int i = 0; i < kChartMonths; ++i) {
        auto label = month_label(first_month + std::chrono::months(i));
        // The lookup has to come before the next line, which moves `label` away.
        auto const found = by_label.find(label);
        months.push_back({ .label = std::move(label), .value = found == by_label.end() ? 0 : found->second });
    }
    return months;
}

Result<DashboardKpis> get_dashboard_kpis(db::Pool& pool) { return get_dashboard_kpis_on(pool, local_time::today()); }

Result<DashboardKpis> get_dashboard_kpis_on(db::Pool& pool, year_month_day today)
{
    auto connection = TRY(pool.acquire());
    auto const stock = TRY(dashboard_repository::get_stock_totals(*connection));
    auto const needing_action = TRY(dashboard_repository::count_lots_needing_action(*connection));
    // The figures want this month alone: counting from its first day reads
    // one month of each table instead of the charts' twelve.
    auto const current = year_month { today.year(), today.month() };
    // On 14 March 2025 this counts from 1 March. The date is only a lower bound, so the values are
    // still picked by the label "2025-03", which leaves out any later month.
    auto const series = TRY(monthly_series(*connection, first_day_text(current)));
    auto const this_month = month_label(current);
    return DashboardKpis {
        .lots_in_stock = stock.lots,
        .stock_quantity = stock.quantity,
        .deliveries_this_month = value_of_month(series.deliveries, this_month),
        .sales_this_month = value_of_month(series.sales, this_month),
        .productions_this_month = value_of_month(series.productions, this_month),
        .lots_needing_action = needing_action,
    };
}

Result<std::vector<DashboardAlert>> get_alerts(db::Pool& pool) { return get_alerts_on(pool, local_time::today()); }

Result<std::vector<DashboardAlert>> get_alerts_on(db::Pool& pool, year_month_day today)
{
    auto connection = TRY(pool.acquire());
    // The reference is valid only while `connection` is held, which is until the function returns.
    auto& db = *connection;
    std::vector<DashboardAlert> alerts;
    // The order of the calls from here on is the order of the alerts in the answer.
    TRY(push_document_alert(db, alerts, today));

    // `count_due` is given only the last day of the span, today plus 7, whereas the document and
    // lot counts are given both ends.
    auto const sanitizations = TRY(sanitization_repository::count_due(db, days_after(today, kSanitizationDays)));
    push_alert(alerts, "warning", "sanificazioni",
               count_title(sanitizations, fmt::format(" sanificazioni da eseguire (entro {} g.)", kSanitizationDays)),
               sanitizations, "assets", "sanitization-log");

    auto const maintenance = TRY(maintenance_log_repository::count_due(db, days_after(today, kMaintenanceDays)));
    push_alert(alerts, "warning", "manutenzioni", count_title(maintenance, " manutenzioni in scadenza"), maintenance,
               "assets", "maintenance-log");

    auto const incidents = TRY(dashboard_repository::count_open_temperature_incidents(db));
    push_alert(alerts, "urgent", "temperature", count_title(incidents, " anomalie temperatura aperte"), incidents,
               "temperature", "listAnomalies");

    auto const expiring = TRY(dashboard_repository::count_active_lots_expiring(db, local_time::date_text(today),
                                                                               days_after(today, kExpiringLotDays)));
    push_alert(alerts, "warning", "scadenze",
               count_title(expiring, fmt::format(" lotti in scadenza (entro {} g.)", kExpiringLotDays)), expiring,
               "own-foods", std::nullopt);

    // The same count fills `lots_needing_action` in the figures, so a change to that query shows
    // in both places.
    auto const needing_action = TRY(dashboard_repository::count_lots_needing_action(db));
    push_alert(alerts, "warning", "gestione",
               count_title(needing_action, " lotti da gestire (bloccati/sospesi/richiamati)"), needing_action,
               "recalls", std::nullopt);

    auto const awaiting_storage = TRY(dashboard_repository::count_lots_awaiting_storage(db));
    push_alert(alerts, "warning", "stoccaggio", count_title(awaiting_storage, " alimenti in attesa di stoccaggio"),
               awaiting_storage, "lots-in", "storage");
    return alerts;
}

Result<DashboardCharts> get_dashboard_charts(db::Pool& pool)
{
    return get_dashboard_charts_on(pool, local_time::today());
}

Result<DashboardCharts> get_dashboard_charts_on(db::Pool& pool, year_month_day today)
{
    auto connection = TRY(pool.acquire());
    // On 14 March 2025 this is April 2024, and the series run from there to March 2025. The same
    // month must go to the queries, through `since`, and to `months_back`; otherwise the counted
    // span and the shown span would drift apart.
    auto const first_month = first_chart_month(today);
    auto const since = first_day_text(first_month);
    auto const series = TRY(monthly_series(*connection, since));
    // The stock is taken as it stands now, without a date limit, while the temperature readings
    // below start at the same day as the monthly series.
    auto by_category = TRY(dashboard_repository::get_stock_by_category(*connection));
    auto const readings = TRY(dashboard_repository::count_temperature_readings(*connection, since));
    return DashboardCharts {
        .sales_per_month = months_back(first_month, series.sales),
        .deliveries_per_month = months_back(first_month, series.deliveries),
        .productions_per_month = months_back(first_month, series.productions),
        .warehouse_by_category = std::move(by_category),
        .temp_in_range = readings.in_range,
        .temp_out_of_range = readings.out_of_range,
    };
}

} // namespace quorbel::dashboard_service
