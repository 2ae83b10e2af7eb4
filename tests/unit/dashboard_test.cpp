/*
 * Checks the dashboard's key figures, charts and alerts against rows inserted directly with SQL.
 * The tests that depend on dates call the service functions that take a day, so month limits and
 * due dates do not move with the clock. Results pass through their JSON text before they are
 * compared, which checks field names and number forms along with the values. A last test fetches
 * the key figures and alerts over the LAN, with and without authorization.
 */
#include "records/record.hpp"
#include "services/dashboard_service.hpp"
#include "support/asset_test.hpp"
#include "support/route_test.hpp"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using commands::Json;
using namespace std::chrono_literals;
using std::chrono::year_month_day;

// Stands for today. The charts then cover 2026-01 to 2026-12, and the alert windows of 7, 21 and
// 30 days end on 2026-12-23, 2027-01-06 and 2027-01-15.
constexpr year_month_day kMidDecember { 2026y, std::chrono::December, 16d };

class DashboardTest : public testing::AssetTest {
protected:
    // Lots 1..4 of food 1 ("Materia prima") and lot 5 of a food without a
    // category row.
    void add_lots()
    {
        // Food 2 points at category 77, which has no row, so its stock must fall under "Altro".
        // The lots' statuses differ on purpose: 1 for lots 1 and 2, 4 for lot 3, 5 for lot 4 and 2
        // for lot 5.
        execute_sql("INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, "
                    "created_by) VALUES (1, '1', 'Farina', 1, 1, 1, 'IT', 1), (2, '2', 'Sale', 1, 77, 1, 'IT', 1);"
                    "INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                    "unit_of_measure_id, status_id, created_by) VALUES "
                    "(1, 'a', 1, 'A', 1, 'incoming', '', 1, 1, 1), (2, 'b', 1, 'B', 1, 'incoming', '', 1, 1, 1),"
                    "(3, 'c', 1, 'C', 1, 'incoming', '', 1, 4, 1), (4, 'd', 1, 'D', 1, 'internal', '', 1, 5, 1),"
                    "(5, 'e', 1, 'E', 2, 'incoming', '', 1, 2, 1)");
    }

    void add_movements(std::string const& rows)
    {
        // Each tuple in `rows` must give its values in this column order, with the lot first and
        // the origin kind last.
        execute_sql("INSERT INTO inventory_movements (lot_id, movement_type, quantity, movement_date, origin_id, "
                    "created_by, updated_at, updated_by, origin_kind) VALUES "
                    + rows);
    }

    template <class T>
    Json value(Result<T> result)
    {
        // A failed call is recorded with its debug text and then yields a null Json, so the test
        // goes on and its later comparisons fail too instead of reading a missing value.
        EXPECT_TRUE(result) << result.error().debug();
        return result ? Json::parse(records::json_text(*result)) : Json();
    }
};

TEST_F(DashboardTest, AnEmptyDatabaseShowsZerosAndNoAlerts)
{
    EXPECT_EQ(ok("get_dashboard_kpis"), Json::parse(R"({"lots_in_stock":0,"stock_quantity":0.0,
        "deliveries_this_month":0,"sales_this_month":0,"productions_this_month":0,"lots_needing_action":0})"));
    EXPECT_EQ(ok("get_dashboard_alerts"), Json::array());
    auto const charts = ok("get_dashboard_charts");
    // A month without rows must still be present with the value 0; otherwise the series would be
    // shorter than twelve entries.
    for (auto const* series : { "sales_per_month", "deliveries_per_month", "productions_per_month" }) {
        ASSERT_EQ(charts[series].size(), 12U) << series;
        for (auto const& month : charts[series])
            EXPECT_EQ(month["value"], Json(0));
    }
    EXPECT_EQ(charts["warehouse_by_category"], Json::array());
    EXPECT_EQ(charts["temp_in_range"], Json(0));
    EXPECT_EQ(charts["temp_out_of_range"], Json(0));
}

TEST_F(DashboardTest, StockCountsWhatCameInLessWhatLeftWhateverTheLotsStatus)
{
    add_lots();
    // Lot 1 nets 10 - 10 = 0 and is out of stock. Lot 2 nets 10 - 4 = 6, as a return counts as
    // leaving and the adjustment of 100 is ignored. Lot 3 holds 5.5, lot 4 holds 3 - 1 - 1 = 1 and
    // lot 5 holds 2. Movements of lot 99, which has no row in lots, still add 7.
    add_movements("(1, 'incoming', 10, 'd', 0, 1, 'd', 1, 'delivery_document'), (1, 'sale', 10, 'd', 0, 1, 'd', 1, "
                  "'delivery_document'),"
                  "(2, 'incoming', 10, 'd', 0, 1, 'd', 1, 'delivery_document'), (2, 'return', 4, 'd', 0, 1, 'd', 1, "
                  "'delivery_document'),"
                  "(2, 'adjustment', 100, 'd', 0, 1, 'd', 1, 'delivery_document'),"
                  "(3, 'incoming', 5.5, 'd', 0, 1, 'd', 1, 'delivery_document'), (4, 'production_output', 3, 'd', 0, "
                  "1, 'd', 1, 'delivery_document'),"
                  "(4, 'production_input', 1, 'd', 0, 1, 'd', 1, 'delivery_document'), (4, 'waste', 1, 'd', 0, 1, 'd', "
                  "1, 'delivery_document'),"
                  "(5, 'incoming', 2, 'd', 0, 1, 'd', 1, 'delivery_document'), (99, 'incoming', 7, 'd', 0, 1, 'd', 1, "
                  "'delivery_document')");
    auto const kpis = value(dashboard_service::get_dashboard_kpis_on(pool(), kMidDecember));
    EXPECT_EQ(kpis["lots_in_stock"], Json(5)) << "lots 2, 3 (blocked), 4 (recalled), 5 and the unknown 99";
    EXPECT_EQ(kpis["stock_quantity"], Json(6 + 5.5 + 1 + 2 + 7.0));
    // Lots 3 and 4 need action. Lot 5 has status 2, which does not count here.
    EXPECT_EQ(kpis["lots_needing_action"], Json(2));

    auto const charts = value(dashboard_service::get_dashboard_charts_on(pool(), kMidDecember));
    // 6 + 5.5 + 1 = 12.5 for the lots of food 1, and 2 for lot 5. The 7 of lot 99 is in the stock
    // quantity of 21.5 but in neither category, so the chart adds up to 14.5.
    EXPECT_EQ(charts["warehouse_by_category"],
              Json::parse(R"([{"label":"Materia prima","value":12.5},{"label":"Altro","value":2.0}])"))
        << "a lot missing from the lots counts in no category";

    // A lot moved to another food, and a food moved to another category, move their stock along.
    execute_sql("UPDATE lots SET food_id = 1 WHERE id = 5");
    // Lot 5 brings its 2 along, so 12.5 becomes 14.5 and the "Altro" entry disappears instead of
    // staying at zero.
    EXPECT_EQ(value(dashboard_service::get_dashboard_charts_on(pool(), kMidDecember))["warehouse_by_category"],
              Json::parse(R"([{"label":"Materia prima","value":14.5}])"));
    execute_sql("UPDATE foods SET category_id = 77 WHERE id = 1");
    // By now the whole categorised stock belongs to food 1, so changing that one food moves all
    // 14.5.
    EXPECT_EQ(value(dashboard_service::get_dashboard_charts_on(pool(), kMidDecember))["warehouse_by_category"],
              Json::parse(R"([{"label":"Altro","value":14.5}])"));
}

TEST_F(DashboardTest, MonthlyFiguresCoverTwelveWholeMonths)
{
    // Sales lie on both sides of the year: 2025-12-31 and 2027-01-02 fall outside the charts for
    // December 2026. An empty date and the word 'ieri' belong to no month and must not make the
    // query fail.
    execute_sql("INSERT INTO sales (customer_id, sale_date) VALUES (1, '2025-12-31'), (1, '2026-01-01'),"
                "(1, '2026-01-16'), (1, '2026-12-28'), (1, '2027-01-02'), (1, ''), (1, 'ieri');"
                "INSERT INTO delivery_documents (document_number, document_date, sender_id, received_date) VALUES "
                "('1', '2026-12-01', 1, '2026-12-01'), ('2', '2026-11-30', 1, '2026-11-30');"
                "INSERT INTO production_batches (batch_code, output_lot_id, production_date) VALUES "
                "('P', 1, '2026-12-16'), ('Q', 1, '2026-12-17')");
    auto const kpis = value(dashboard_service::get_dashboard_kpis_on(pool(), kMidDecember));
    EXPECT_EQ(kpis["sales_this_month"], Json(1)) << "a sale later this month counts";
    EXPECT_EQ(kpis["deliveries_this_month"], Json(1));
    // The batch of 2026-12-17 is dated the day after today and still counts, as the figure covers
    // the calendar month and not the days up to now.
    EXPECT_EQ(kpis["productions_this_month"], Json(2));

    auto const charts = value(dashboard_service::get_dashboard_charts_on(pool(), kMidDecember));
    auto const& sales = charts["sales_per_month"];
    ASSERT_EQ(sales.size(), 12U);
    EXPECT_EQ(sales.front(), Json::parse(R"({"label":"2026-01","value":2})")) << "the whole of January";
    EXPECT_EQ(sales.back(), Json::parse(R"({"label":"2026-12","value":1})"));
    // The series starts at January, so index 10 is November.
    EXPECT_EQ(charts["deliveries_per_month"][10], Json::parse(R"({"label":"2026-11","value":1})"));

    // At the end of March the charts start with the April before.
    auto const spring = value(dashboard_service::get_dashboard_charts_on(pool(), { 2026y, std::chrono::March, 31d }));
    // Eleven months before March 2026 is April 2025, which has no 31st, so the window has to be
    // counted in months and not from the day itself.
    EXPECT_EQ(spring["sales_per_month"].front()["label"], Json("2025-04"));
    EXPECT_EQ(spring["sales_per_month"].back(), Json::parse(R"({"label":"2026-03","value":0})"));
    // Counting from 2025-04 at index 0, January 2026 is index 9. Its two sales are the same ones
    // that stood first in the December chart.
    EXPECT_EQ(spring["sales_per_month"][9], Json::parse(R"({"label":"2026-01","value":2})"));
}

TEST_F(DashboardTest, TemperatureReadingsAgainstTheirUnitsLimits)
{
    execute_sql(
        "INSERT INTO storage_units (id, code, name, min_temperature, max_temperature, created_by) VALUES "
        "(1, 'F', 'Frigo', 0, 4, 1), (2, 'C', 'Cella', NULL, -18, 1);"
        "INSERT INTO temperature_logs (storage_unit_id, recorded_by_user_id, recorded_at, temperature) VALUES "
        "(1, 1, '2026-01-01 08:00:00', 0), (1, 1, '2026-06-01 08:00:00', 4), (1, 1, '2026-06-01 09:00:00', 4.5),"
        "(1, 1, '2025-12-31 23:59:00', 9), (2, 1, '2026-06-01 08:00:00', -20), (2, 1, '2026-06-01', -10)");
    auto const charts = value(dashboard_service::get_dashboard_charts_on(pool(), kMidDecember));
    EXPECT_EQ(charts["temp_in_range"], Json(2)) << "both limits are in range";
    EXPECT_EQ(charts["temp_out_of_range"], Json(2)) << "a unit without a minimum is out only above its maximum";
}

TEST_F(DashboardTest, AlertsCountOnlyWhatIsStillDueInTheirOrder)
{
    add_lots();
    execute_sql(
        // Documents: one expired yesterday, two within 30 days (today, today + 30); not today + 31 or inactive.
        "INSERT INTO documents (category_id, title, file_name, file_path, expiry_date, active, created_by) VALUES "
        "(1, 'a', 'a', 'a', '2026-12-15', 1, 1), (1, 'b', 'b', 'b', '2026-12-16', 1, 1),"
        "(1, 'c', 'c', 'c', '2027-01-15', 1, 1), (1, 'd', 'd', 'd', '2027-01-16', 1, 1),"
        "(1, 'e', 'e', 'e', '2026-01-01', 0, 1);"
        // Sanitization: plan 1 was done again (its old due date no longer counts), plan 2 is due on today + 7,
        // a log without a plan due on today + 8 does not count yet; one overdue without a plan counts.
        "INSERT INTO sanitization_logs (sanitization_plan_id, storage_unit_id, sanitization_type, performed_by, "
        "performed_at, next_due_date) VALUES "
        "(1, NULL, 'ordinaria', 1, '2026-11-01', '2026-11-08'), (1, NULL, 'ordinaria', 1, '2026-12-10', '2027-01-10'),"
        "(2, NULL, 'ordinaria', 1, '2026-12-01', '2026-12-23'), (NULL, 3, 'ordinaria', 1, '2026-12-01', '2026-12-24'),"
        "(NULL, 4, 'ordinaria', 1, '2026-10-01', '2026-10-08'), (NULL, 4, 'straordinaria', 1, '2026-11-01', NULL);"
        "INSERT INTO temperature_incidents (storage_unit_id, detected_at, resolved_at, detected_temperature, "
        "description) VALUES (1, 'x', '', 9, 'a'), (1, 'x', NULL, 9, 'b'), (1, 'x', '2026-12-01', 9, 'c');"
        // Lots: active 1 expires today, active 2 on today + 21; blocked 3 tomorrow; active 5 expired yesterday.
        "UPDATE lots SET expiration_date = '2026-12-16' WHERE id = 1;"
        "UPDATE lots SET expiration_date = '2027-01-06' WHERE id = 2;"
        "UPDATE lots SET expiration_date = '2026-12-17' WHERE id = 3;"
        "UPDATE lots SET expiration_date = '2026-12-15', status_id = 1 WHERE id = 5;"
        // Storage: lot 1 is placed whole, lot 2 in part; lot 4 is no incoming lot.
        "INSERT INTO lot_storage (lot_id, storage_unit_id, quantity, start_date, end_date) VALUES "
        "(1, 1, 10, 'd', NULL), (2, 1, 4, 'd', NULL), (2, 1, 6, 'd', '2026-12-01')");
    add_movements("(1, 'incoming', 10, 'd', 0, 1, 'd', 1, 'delivery_document'), (2, 'incoming', 10, 'd', 0, 1, 'd', 1, "
                  "'delivery_document'),"
                  "(4, 'incoming', 10, 'd', 0, 1, 'd', 1, 'delivery_document')");

    // The arrays are compared in order, so a change in the order of the alerts fails here as well
    // as a change in their content. The document count of 3 covers one expired and two upcoming,
    // while the title names just the expired one. Sanitization counts plan 2 and the overdue log
    // of unit 4, which the later extraordinary log without a due date does not clear. Incidents
    // with an empty or a NULL resolved_at are both open.
    auto const alerts = value(dashboard_service::get_alerts_on(pool(), kMidDecember));
    EXPECT_EQ(alerts, Json::parse(R"json([
      {"severity":"urgent","category":"documenti","title":"1 documenti scaduti","count":3,"target_page":"documents","target_tab":null},
      {"severity":"warning","category":"sanificazioni","title":"2 sanificazioni da eseguire (entro 7 g.)","count":2,"target_page":"assets","target_tab":"sanitization-log"},
      {"severity":"urgent","category":"temperature","title":"2 anomalie temperatura aperte","count":2,"target_page":"temperature","target_tab":"listAnomalies"},
      {"severity":"warning","category":"scadenze","title":"2 lotti in scadenza (entro 21 g.)","count":2,"target_page":"own-foods","target_tab":null},
      {"severity":"warning","category":"gestione","title":"2 lotti da gestire (bloccati/sospesi/richiamati)","count":2,"target_page":"recalls","target_tab":null},
      {"severity":"warning","category":"stoccaggio","title":"1 alimenti in attesa di stoccaggio","count":1,"target_page":"lots-in","target_tab":"storage"}])json"));

    // Document 1 is the expired one, as the first row inserted. Without it the two upcoming
    // documents remain, so the alert drops from urgent to warning and changes its title.
    execute_sql("UPDATE documents SET active = 0 WHERE id = 1");
    auto const upcoming = value(dashboard_service::get_alerts_on(pool(), kMidDecember));
    EXPECT_EQ(upcoming[0]["severity"], Json("warning"));
    EXPECT_EQ(upcoming[0]["title"], Json("2 documenti in scadenza entro 30 g."));
}

TEST_F(DashboardTest, ALotAwaitsStorageUntilItsPlacementsHoldAllItsDeliveries)
{
    add_lots();
    // Lot 1: two deliveries of 6, one placement of 8 (each delivery alone fits in it, the two do not).
    // Lot 2: two deliveries of 6 over two placements of 5 and 7. Lot 3: 0.1 and 0.2 placed as 0.3.
    // Lot 5: one delivery of 4 placed as 3 and a closed placement of 1.
    execute_sql("INSERT INTO lot_storage (lot_id, storage_unit_id, quantity, start_date, end_date) VALUES "
                "(1, 1, 8, 'd', NULL), (2, 1, 5, 'd', NULL), (2, 2, 7, 'd', NULL), (3, 1, 0.3, 'd', NULL),"
                "(5, 1, 3, 'd', NULL), (5, 2, 1, 'd', '2026-12-01')");
    // Lot 1 has 12 delivered against 8 placed, and lot 5 has 4 against 3, since its closed
    // placement does not count. Lot 2 has 12 against 5 + 7. For lot 3 the sum 0.1 + 0.2 is
    // slightly above 0.3 in floating point, so an exact comparison would wrongly leave it waiting.
    add_movements(
        "(1, 'incoming', 6, 'd', 1, 1, 'd', 1, 'delivery_document'), (1, 'incoming', 6, 'd', 2, 1, 'd', 1, "
        "'delivery_document'),"
        "(2, 'incoming', 6, 'd', 1, 1, 'd', 1, 'delivery_document'), (2, 'incoming', 6, 'd', 2, 1, 'd', 1, "
        "'delivery_document'),"
        "(3, 'incoming', 0.1, 'd', 1, 1, 'd', 1, 'delivery_document'), (3, 'incoming', 0.2, 'd', 2, 1, 'd', 1, "
        "'delivery_document'),"
        "(5, 'incoming', 4, 'd', 1, 1, 'd', 1, 'delivery_document'), (2, 'sale', 12, 'd', 3, 1, 'd', 1, 'sale')");

    auto const alerts = value(dashboard_service::get_alerts_on(pool(), kMidDecember));
    // Guards the call to back() below, which must not be made on an empty array.
    ASSERT_FALSE(alerts.empty());
    // The storage alert comes last in the fixed order, so it is found at the back whatever other
    // alerts these rows raise.
    EXPECT_EQ(alerts.back()["title"], Json("2 alimenti in attesa di stoccaggio")) << "lots 1 and 5";
}

class DashboardRoutesTest : public testing::RouteTest { };

TEST_F(DashboardRoutesTest, KeyFiguresAndAlertsOverTheLan)
{
    using Verb = testing::http::verb;
    // The same address is asked for first without being let in and then with access. The expected
    // key figures are one JSON text split over two raw literals, so the comma closing the first
    // belongs to the text.
    run({
        { Verb::get, "/api/dashboard/kpis", "", 401, "Accesso non autorizzato", testing::kTextType, false, false },
        { Verb::get, "/api/dashboard/kpis", "", 200,
          R"({"lots_in_stock":0,"stock_quantity":0.0,"deliveries_this_month":0,"sales_this_month":0,)"
          R"("productions_this_month":0,"lots_needing_action":0})",
          testing::kJsonType },
        { Verb::get, "/api/dashboard/alerts", "", 200, "[]", testing::kJsonType },
    });
}

} // namespace
} // namespace quorbel
