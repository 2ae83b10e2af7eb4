#include "db/list_description.hpp"
#include "db/migrations.hpp"
#include "db/pool.hpp"
#include "db/row_reading.hpp"
#include "db/search_functions.hpp"
#include "db/shown_language.hpp"
#include "records/record.hpp"
#include "records/list_window.hpp"
#include "records/quality_control_records.hpp"
#include "records/warehouse_records.hpp"
#include "repositories/food_repository.hpp"
#include "repositories/inventory_repository.hpp"
#include "repositories/recipe_lookup_repository.hpp"
#include "support/delivery_fixture.hpp"
#include "support/earlier_search_indexes.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace quorbel {
namespace {

using commands::Json;
using testing::query_escaped;
using Verb = testing::http::verb;

// More matches than a few thousand, where a count once stopped: every count
// is exact however many rows match.
constexpr std::int64_t kManyRows = 5000;

std::string repeated(std::string_view text, std::size_t times)
{
    std::string whole;
    for (std::size_t time = 0; time < times; ++time)
        whole += text;
    return whole;
}

// One delivery of "Caffè Società" from "Molino Rossi", checked by Àngela
// Verdi (7,65 kg of lot CS1 received on 10/01/2025, 5 kg accepted, so a
// rejected lot; expiry 30/06/2025), then a sale to "Molino Rossi", a quality
// control, a recall and a production batch of that lot, each on a date of
// its own; a temperature reading (17/12/2026 at 08:30, 4.5 °C) of a unit
// kept between 0 and 4 °C and an incident there (05/11/2026 at 10:15,
// 7.25 °C); a document "Scheda Società" of 17/12/2026 filed under the lot. Every list is asked at both doors: the
// desktop command and the REST route over TLS. The desktop language starts Italian.
class ListSearchTest : public testing::LanRoutesOn<testing::DeliveryFixture> {
protected:
    void SetUp() override
    {
        LanRoutesOn::SetUp();
        auto const received = receive(delivery({ line(food_json(0, "8009", "Caffè Società"), "CS1", 7.65, 5,
                                                      "partially_accepted", issue(m_issue_type)) }));
        ASSERT_TRUE(received) << received.error().dump();
        auto const lot = std::to_string(lot_numbered("CS1"));
        auto const user = std::to_string(m_user);
        execute_sql(
            "UPDATE users SET first_name = 'Àngela', last_name = 'Verdi' WHERE id = " + user
            + ";"
              "INSERT INTO sales (id, customer_id, document_number, sale_date) VALUES (1, "
            + std::to_string(m_supplier)
            + ", 'V1', '2026-12-17');"
              "INSERT INTO sale_items (sale_id, lot_id, quantity, unit_of_measure_id) VALUES (1, "
            + lot + ", 7.65, " + std::to_string(m_kg)
            + ");"
              "INSERT INTO quality_controls (id, protocol_number, inspector_user_id, inspection_date) VALUES "
              "(1, 'QC-1', "
            + user
            + ", '2026-03-10');"
              "INSERT INTO quality_control_lots (quality_control_id, lot_id, controlled_quantity, "
              "accepted_quantity, outcome) VALUES (1, "
            + lot
            + ", 2, 1, 'partially_accepted');"
              "INSERT INTO recalls (id, recall_code, recall_type, opened_at, reason, authority_notified) VALUES "
              "(1, 'RA', 1, '2026-08-21', 'Prova', 1);"
              "INSERT INTO recall_lots (recall_id, lot_id) VALUES (1, "
            + lot
            + ");"
              "INSERT INTO production_batches (batch_code, output_lot_id, production_date, responsible_user_id) "
              "VALUES ('B1', "
            + lot + ", '2026-05-04', " + user
            + ");"
              "INSERT INTO storage_units (id, code, name, min_temperature, max_temperature, created_by) VALUES "
              "(50, 'CX1', 'Cella Prova', 0, 4, "
            + user
            + ");"
              "INSERT INTO temperature_logs (storage_unit_id, recorded_by_user_id, recorded_at, temperature) "
              "VALUES (50, "
            + user
            + ", '2026-12-17T08:30', 4.5);"
              "INSERT INTO temperature_incidents (storage_unit_id, detected_at, detected_temperature, description, "
              "responsible_user_id) VALUES (50, '2026-11-05 10:15:00', 7.25, 'Porta aperta', "
            + user
            + ");"
              "INSERT INTO document_categories (id, code, name) VALUES (1, 'CERT', 'Certificati');"
              "INSERT INTO documents (category_id, title, file_name, file_path, issue_date, reference_table, "
              "reference_id, created_by) VALUES (1, 'Scheda Società', 'scheda.pdf', 'archivio/scheda.pdf', "
              "'2026-12-17', 'lots', "
            + lot + ", " + user + ");");
    }

    // A client of the run's LAN server. Its reads are large and sanitized,
    // and a machine under load may take more than the client's usual few
    // seconds to answer them: these tests look at what comes back, not when.
    testing::HttpsClient lan_client() const
    {
        return testing::HttpsClient(m_port, { .timeout = std::chrono::seconds(120) });
    }

    // How many rows a window of the list holds for the search, at the
    // desktop and over the LAN, with the list's own `filter` too. A list
    // answered as an array of rows is counted so.
    std::pair<std::int64_t, std::int64_t> found(std::string const& command, std::string const& route,
                                                std::string const& search, Json const& filter = Json::object())
    {
        Json arguments { { "limit", 50 }, { "search", search } };
        std::string target = route + "?";
        for (auto const& [key, value] : filter.items()) {
            arguments[key] = value;
            target += key + "=" + value.dump() + "&";
        }
        auto const desktop = call(command, arguments);
        EXPECT_TRUE(desktop) << command << " " << search << " " << desktop.error().dump();
        auto client = lan_client();
        target += "limit=50&search=" + query_escaped(search);
        auto const reply = client.get(target, m_token);
        EXPECT_TRUE(reply && reply->status == 200) << target << " " << (reply ? reply->body : "");
        auto const lan = reply && reply->status == 200 ? Json::parse(reply->body) : Json::object();
        auto const rows = [](Json const& answer) {
            return static_cast<std::int64_t>(answer.is_array() ? answer.size()
                                                               : answer.value("rows", Json::array()).size());
        };
        return { desktop ? rows(*desktop) : -1, rows(lan) };
    }

    // The window's answer at the desktop; the REST route must answer the
    // same rows and count.
    Json answered(std::string const& command, std::string const& route, Json const& arguments)
    {
        auto const desktop = call(command, arguments);
        EXPECT_TRUE(desktop) << command << " " << arguments.dump() << " " << desktop.error().dump();
        std::string target = route + "?";
        for (auto const& [key, value] : arguments.items())
            target += key + "=" + (value.is_string() ? query_escaped(value.get<std::string>()) : value.dump()) + "&";
        auto const reply = lan_client().get(target, m_token);
        EXPECT_TRUE(reply && reply->status == 200) << target << " " << (reply ? reply->body : "");
        auto const lan = reply && reply->status == 200 ? Json::parse(reply->body) : Json::object();
        auto const answer = desktop ? *desktop : Json::object();
        EXPECT_EQ(lan.value("total", Json()), answer.value("total", Json())) << target;
        EXPECT_EQ(lan.value("rows", Json::array()).size(), answer.value("rows", Json::array()).size()) << target;
        return answer;
    }

    // Lists that grow by rows dated 1/1/2026 beside the fixture's own.
    struct GrowingList {
        std::string command;
        std::string route;
        // Adds the rows, numbered by n.i.
        std::string added;
    };

    std::vector<GrowingList> growing_lists()
    {
        auto const supplier = std::to_string(m_supplier);
        auto const user = std::to_string(m_user);
        auto const lot = std::to_string(lot_numbered("CS1"));
        auto const kg = std::to_string(m_kg);
        return {
            { "get_sales", "/api/sales",
              "INSERT INTO sales (customer_id, document_number, sale_date) SELECT " + supplier
                  + ", 'W' || i, '2026-01-01' FROM n" },
            { "get_qcs", "/api/own-foods/qcs",
              "INSERT INTO quality_controls (protocol_number, inspector_user_id, inspection_date) SELECT 'QN' || i, "
                  + user + ", '2026-01-01' FROM n" },
            { "get_deliveries", "/api/deliveries",
              "INSERT INTO delivery_documents (document_number, document_date, sender_id, received_date) SELECT 'N' || "
              "i, "
              "'2026-01-01', "
                  + supplier
                  + ", '2026-01-01' FROM n; "
                    "INSERT INTO delivery_controls (delivery_document_id, protocol_number, inspector_user_id, "
                    "inspection_date) "
                    "SELECT id, 'P' || id, "
                  + user
                  + ", '2026-01-01' FROM delivery_documents WHERE document_number GLOB 'N*'; "
                    "INSERT INTO delivery_document_items (delivery_document_id, lot_id, quantity, unit_of_measure_id) "
                    "SELECT id, "
                  + lot + ", 1, " + kg + " FROM delivery_documents WHERE document_number GLOB 'N*'" },
            { "get_lot_storage", "/api/lot-storage",
              "INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
              "unit_of_measure_id, "
              "status_id, created_by) SELECT 'n' || i, supplier_id, 'N' || i, food_id, 'incoming', '2026-01-01', "
              "unit_of_measure_id, status_id, created_by FROM n, lots WHERE lots.id = "
                  + lot
                  + "; "
                    "INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, "
                    "movement_date, "
                    "origin_id, origin_kind, created_by, updated_at, updated_by) SELECT id, 'incoming', 1, "
                    "unit_of_measure_id, "
                    "'2026-01-01', 1, 'delivery_document', created_by, '2026-01-01', created_by FROM lots "
                    "WHERE number GLOB 'N*'" },
        };
    }

    void add_rows(GrowingList const& list, std::int64_t rows)
    {
        execute_sql("WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows)
                    + ") " + list.added);
    }

    void set_desktop_language(std::string const& language)
    {
        ASSERT_TRUE(call("set_locale", { { "locale", language } })) << language;
        wait_for_search_texts();
    }
};

// The numbers the page tests hold the pages' own format to
// (shared_utils.test.mjs): the search writes each as the row shows it, a
// half away from zero.
TEST(ShownNumberTest, EveryNumberOfTheSharedTableIsWrittenAsTheRowsShowIt)
{
    std::ifstream file(QUORBEL_TEST_SUPPORT_DIR "/shown_numbers.json");
    auto const cases = Json::parse(file);
    ASSERT_FALSE(cases.empty());
    for (std::string const language : { "it", "en", "de" }) {
        auto const forms = db::shown_language_of(language, {});
        for (auto const& shown : cases)
            EXPECT_EQ(db::shown_number(shown.at("value").get<double>(), forms.decimal_mark),
                      shown.at(language).get<std::string>())
                << language << " " << shown.at("value").dump();
    }
}

// The text of a cell of the shared table (its value ?2, its unit ?3) that
// `sql` reads, with the search ?1.
std::string evaluated(sqlite3* handle, std::string const& sql, std::string const& search, Json const& cell)
{
    sqlite3_stmt* raw = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(handle, sql.c_str(), -1, &raw, nullptr), SQLITE_OK) << sql;
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, sqlite3_finalize);
    auto const pattern = contains_pattern(search);
    sqlite3_bind_text(raw, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
    auto const& value = cell.at("value");
    if (value.is_string())
        sqlite3_bind_text(raw, 2, value.get<std::string>().c_str(), -1, SQLITE_TRANSIENT);
    else
        sqlite3_bind_double(raw, 2, value.get<double>());
    sqlite3_bind_text(raw, 3, cell.value("unit", "").c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(raw) != SQLITE_ROW)
        return "no row";
    auto const* text = reinterpret_cast<char const*>(sqlite3_column_text(raw, 0));
    return text ? text : "";
}

// Every cell of the shared table that the pages are held to
// (shared_utils.test.mjs), in every language: a list's description shows it
// as the page draws it, and its search finds the cell by every piece of that
// text, in either letter case, and not by the stored form the row does not
// show ("2026-05-21", "08:17:19", "14943.875").
TEST(ShownCellTest, EveryCellOfTheSharedTableIsSearchedAsThePageDrawsIt)
{
    std::map<std::string, db::CellKind> const kinds {
        { "date", db::CellKind::date },
        { "date_time", db::CellKind::date_time },
        { "quantity", db::CellKind::quantity },
        { "quantity_with_unit", db::CellKind::quantity_with_unit },
        { "quantity_with_joined_unit", db::CellKind::quantity_with_joined_unit },
        { "percentage", db::CellKind::percentage },
    };
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> handle(raw, sqlite3_close);
    db::add_search_functions(raw);
    std::ifstream file(QUORBEL_TEST_SUPPORT_DIR "/shown_cells.json");
    auto const cases = Json::parse(file);
    for (std::string const language : { "it", "en", "de" }) {
        db::set_shown_language(db::shown_language_of(language, {}));
        for (auto const& cell : cases) {
            db::ListColumn const column {
                .heading = "", .kind = kinds.at(cell.at("kind")), .source = "?2", .unit = "?3"
            };
            auto const shown = cell.at(language).get<std::string>();
            auto const trace = language + " " + cell.dump();
            EXPECT_EQ(evaluated(raw, "SELECT " + db::shown_cell_sql(column), "", cell), shown) << trace;
            auto const found = [&](std::string const& search) {
                return evaluated(raw, "SELECT " + db::shown_cell_test(column), search, cell) == "1";
            };
            for (std::size_t from = 0; from < shown.size(); ++from) {
                for (std::size_t length = 1; from + length <= shown.size(); ++length) {
                    EXPECT_TRUE(found(db::folded_text(shown.substr(from, length))))
                        << trace << " " << from << "+" << length;
                }
            }
            auto const stored = cell.at("value").is_string() ? cell.at("value").get<std::string>()
                                                             : cell.at("value").dump();
            if (shown.find(stored) == std::string::npos) {
                EXPECT_FALSE(found(stored)) << trace;
            }
        }
    }
    db::set_shown_language(db::shown_language_of("it", {}));
}

TEST_F(ListSearchTest, ARowIsFoundByWhatItShows)
{
    using Texts = std::map<std::string, std::vector<std::string>>;
    struct List {
        std::string command;
        std::string route;
        // Texts the row shows in each desktop language: dates, a month (in
        // English a month and day: the year follows the day), times,
        // quantities, temperatures, words, accented capitals.
        Texts shown;
        // The list's own filters, each asked beside the search.
        std::vector<Json> filters { Json::object() };
    };
    std::vector<List> const lists {
        { "get_deliveries",
          "/api/deliveries",
          { { "it",
              { "10/01/2025", "11/01/2025", "01/2025", "30/06/2025", "7,65 kg", "5,00 kg", "kg", "CAFFÈ SOCIETÀ", "CS1",
                "MOLINO ROSSI", "ÀNGELA VERDI" } },
            { "en", { "01/10/2025", "01/11/2025", "06/30", "7.65 kg", "5.00 kg" } },
            { "de", { "10.01.2025", "30.06.2025", "01.2025", "7,65 kg", "5,00 kg" } } } },
        { "get_rejected_lots",
          "/api/rejected-lots",
          { { "it", { "10/01/2025", "01/2025", "7,65", "2,65", "CAFFÈ", "CS1", "8009" } },
            { "en", { "01/10/2025", "01/10", "7.65", "2.65" } },
            { "de", { "10.01.2025", "01.2025", "7,65", "2,65" } } } },
        { "get_lot_storage",
          "/api/lot-storage",
          { { "it", { "30/06/2025", "06/2025", "5,00 kg", "SOCIETÀ" } },
            { "en", { "06/30/2025", "06/30", "5.00 kg" } },
            { "de", { "30.06.2025", "06.2025", "5,00 kg" } } },
          { Json::object(), { { "awaiting", true } } } },
        // Its barcode, name and producer only (EveryDescribedColumnIsSearchedAsItsListSays).
        { "get_warehouse_situation",
          "/api/warehouse",
          { { "it", { "8009", "CAFFÈ", "MOLINO ROSSI" } }, { "en", { "8009" } }, { "de", { "SOCIETÀ" } } } },
        // The time keeps the Italian form in every language; a temperature
        // is a bare number with a point in every language.
        { "get_temperatures",
          "/api/temperatures",
          { { "it", { "17/12/2026, 08:30", "2026, 08", "08:30", "4.5 °C", "[min: 0°C - max: 4°C]", "CELLA" } },
            { "en", { "12/17/2026", "12/17", "08:30", "12/17/2026, 08:30 AM", "8:30 am", "4.5 °C" } },
            { "de", { "17.12.2026, 08:30", "2026, 08", "4.5 °C" } } } },
        // The document's title, category and reference, its kind and the
        // label of its lot ("Lotto: Caffè Società - CS1"); not its date,
        // which the row does not show.
        { "get_documents",
          "/api/documents",
          { { "it",
              { "SCHEDA SOCIETÀ", "CERTIFICATI", "LOTTO: CAFFÈ SOCIETÀ - CS1", "CAFFÈ SOCIETÀ - CS1", "CAFFÈ",
                "CS1" } },
            { "en", { "SCHEDA" } },
            { "de", { "LOTTO" } } } },
        { "get_temperature_incidents",
          "/api/temperature-incidents",
          { { "it", { "05/11/2026, 10:15", "10:15", "7.25 °C", "CELLA" } },
            { "en", { "11/05/2026", "11/05/2026, 10:15 AM", "7.25 °C" } },
            { "de", { "05.11.2026, 10:15", "7.25 °C" } } } },
        { "get_sales",
          "/api/sales",
          { { "it",
              { "17/12/2026", "12/2026", "7,65kg", "CAFFÈ", "CS1", "MOLINO ROSSI", "CS1 - CAFFÈ SOCIETÀ [7,65KG]",
                "à [7", "kg]" } },
            { "en", { "12/17/2026", "12/17", "7.65kg" } },
            { "de", { "17.12.2026", "12.2026", "7,65kg" } } } },
        { "get_qcs",
          "/api/own-foods/qcs",
          { { "it", { "10/03/2026", "03/2026", "PARZIALE", "QC-1", "ÀNGELA VERDI" } },
            { "en", { "03/10/2026", "03/10", "PARTIAL" } },
            { "de", { "10.03.2026", "03.2026", "TEILWEISE" } } },
          { Json::object(), { { "notAccepted", true } } } },
        { "get_recalls",
          "/api/recalls",
          { { "it", { "21/08/2026", "08/2026", "sì", "RA", "PROVA" } },
            { "en", { "08/21/2026", "08/21", "YES" } },
            { "de", { "21.08.2026", "08.2026", "JA" } } } },
        // The batch's own code and date, then what its lot shows: the lot's
        // number through the text index and, too short for it, by reading
        // the lot; its unit (the row shows no GTIN).
        { "get_production_history",
          "/api/own-foods/productions",
          { { "it", { "04/05/2026", "05/2026", "30/06/2025", "SOCIETÀ", "b1", "CS1", "s1", "kg" } },
            { "en", { "05/04/2026", "05/04", "06/30/2025" } },
            { "de", { "04.05.2026", "05.2026", "30.06.2025" } } } },
    };
    // Texts no row shows: a date of another day or in another language's
    // order, a badge the row does not show or shows in another language, the
    // quantity with the other decimal mark.
    Texts const not_shown {
        { "it", { "18/12/2026", "RESPINTO", "7.65 kg", "2026-05", "2026-12-17", "08:30:00" } },
        { "en", { "17/12/2026", "01/2025", "REFUSED", "PARZIALE", "7,65 kg", "08:30 PM", "12/17/2026 08:30" } },
        { "de", { "18.12.2026", "ABGELEHNT", "PARZIALE", "7.65 kg" } },
    };
    for (std::string const language : { "it", "en", "de" }) {
        set_desktop_language(language);
        for (auto const& list : lists) {
            for (auto const& filter : list.filters) {
                for (auto const& text : list.shown.at(language))
                    EXPECT_EQ(found(list.command, list.route, text, filter),
                              std::make_pair(std::int64_t { 1 }, std::int64_t { 1 }))
                        << language << " " << list.command << filter.dump() << " \"" << text << "\"";
                for (auto const& text : not_shown.at(language))
                    EXPECT_EQ(found(list.command, list.route, text, filter),
                              std::make_pair(std::int64_t { 0 }, std::int64_t { 0 }))
                        << language << " " << list.command << filter.dump() << " \"" << text << "\"";
            }
        }
    }
}

// Each column of a described list, by a text its cell shows on the
// fixture's row (a field searched though not shown, by its text): the
// list's search finds the row by it exactly where the list looks at that
// column, at both doors. A column the description adds needs a case here.
TEST_F(ListSearchTest, EveryDescribedColumnIsSearchedAsItsListSays)
{
    // The fixture's food apart from the others: a producer, a unit, a
    // country and an allergen of its own.
    auto const producer = add_company("Torrefazione Nera");
    execute_sql("INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (90, 'lb', 'Libbra', 'lb', "
                "'weight'); INSERT INTO allergens (id, name, category) VALUES (90, 'Senape', 'Altro'); "
                "UPDATE foods SET producer_id = "
                + std::to_string(producer)
                + ", default_unit_of_measure_id = 90, country = 'Perù' WHERE gtin = '8009'; "
                  "INSERT INTO food_allergens (food_id, allergen_id) SELECT id, 90 FROM foods WHERE gtin = '8009'");
    struct Cell {
        std::string text;
        bool found;
    };
    struct DescribedList {
        db::ListDescription const* list;
        std::string command;
        std::string route;
        std::map<std::string, Cell, std::less<>> cells;
        Json filter = Json::object();
    };
    std::vector<DescribedList> const lists {
        // The row: 5 kg in, none out, 5 kg left. A text found only in a
        // quantity keeps nothing.
        { &inventory_repository::warehouse_list,
          "get_warehouse_situation",
          "/api/warehouse",
          { { "lotin-food-in-list-barcode-th", { "800", true } },
            { "companies-new-company-name-th", { "FFÈ SOC", true } },
            { "anomaly-label-producer", { "FAZIONE N", true } },
            { "lotin-list-warehouse-food-in-th", { "5,00", false } },
            { "lotin-list-warehouse-food-out-th", { "0,00", false } },
            { "lotin-list-warehouse-food-stock-th", { ",0", false } } } },
        // Every cell, the unit as written ("Libbra (lb)"), the producer by
        // name.
        { &food_repository::food_list,
          "get_foods",
          "/api/foods",
          { { "lotin-food-list-barcode-th", { "8009", true } },
            { "companies-new-company-name-th", { "società", true } },
            { "lotin-food-list-um-th", { "a (lb)", true } },
            { "lotin-food-list-country-th", { "PERÙ", true } },
            { "lotin-food-list-producer-th", { "torrefazione", true } },
            { "lotin-food-list-allergens-th", { "senape", true } } } },
        // The menu's purchase prices show the name, then the price in a field.
        { &food_repository::price_list,
          "get_foods",
          "/api/foods",
          { { "ingrediente", { "SOCIETÀ", true } }, { "prezzo-acq", { "12,50", false } } },
          { { "prices", true } } },
        { &recipe_lookup_repository::ingredient_list,
          "get_available_ingredients",
          "/api/own-foods/available-ingredients",
          { { "nome", { "caffè", true } },
            { "lotin-food-in-list-barcode-th", { "009", true } },
            { "lotin-food-in-list-um-th", { "lb", false } } } },
    };
    execute_sql("UPDATE foods SET purchase_price = 12.5 WHERE gtin = '8009'");
    for (auto const& [list, command, route, cells, filter] : lists) {
        for (auto const& column : list->columns) {
            auto const cell = cells.find(column.heading);
            ASSERT_NE(cell, cells.end()) << command << " " << column.heading;
            auto const rows = std::int64_t { cell->second.found ? 1 : 0 };
            EXPECT_EQ(found(command, route, cell->second.text, filter), std::make_pair(rows, rows))
                << command << " " << column.heading << " \"" << cell->second.text << "\"";
        }
    }
}

// The delivery list and the register of controls ask the same deliveries:
// the list's search looks at what its rows show, the register's at the
// fields it names (protocol, control date, operator, sender, document
// number, and each line's lot, food and GTIN). The delivery's sender is a
// company of its own here. Asked at both doors.
TEST_F(ListSearchTest, TheDeliveryListAndTheRegisterSearchTheirOwnFields)
{
    auto const sender = add_company("Trasporti Bianchi");
    execute_sql("UPDATE delivery_documents SET sender_id = " + std::to_string(sender));
    struct Case {
        std::string text;
        std::int64_t in_list;
        std::int64_t in_register;
    };
    std::vector<Case> const cases {
        { "P2025011", 0, 1 },   { "8009", 0, 1 },       { "BIANCHI", 0, 1 }, { "10/01/2025", 1, 0 },
        { "11/01/2025", 1, 1 }, { "30/06/2025", 1, 0 }, { "7,65 kg", 1, 0 }, { "kg", 1, 0 },
        { "MOLINO", 1, 0 },     { "CS1", 1, 1 },        { "CAFFÈ", 1, 1 },   { "ÀNGELA VERDI", 1, 1 },
        { "DDT1", 1, 1 },       { "Zafferano", 0, 0 },
    };
    for (auto const& [text, in_list, in_register] : cases) {
        EXPECT_EQ(found("get_deliveries", "/api/deliveries", text, { { "inStock", true } }),
                  std::make_pair(in_list, in_list))
            << "list \"" << text << "\"";
        EXPECT_EQ(found("get_deliveries", "/api/deliveries", text, { { "controlsRegister", true } }),
                  std::make_pair(in_register, in_register))
            << "register \"" << text << "\"";
    }
}

// The list of quality controls is found by what its rows show, not by
// their lots' numbers or foods; a recall's control choice by its option
// ("QC-1 del 10/03/2026", in English "QC-1 of 03/10/2026") alone, not by the
// outcome or the inspector the list shows. Asked at both doors.
TEST_F(ListSearchTest, TheControlsAndTheRecallChoiceSearchWhatTheyShow)
{
    Json const choice { { "notAccepted", true }, { "recallChoice", true } };
    struct Case {
        std::string language;
        std::string text;
        std::int64_t in_list;
        std::int64_t in_choice;
    };
    std::vector<Case> const cases {
        { "it", "QC-1 DEL 10/03/2026", 0, 1 },
        { "it", "1 del 10", 0, 1 },
        { "it", "QC-1", 1, 1 },
        { "it", "10/03/2026", 1, 1 },
        { "it", "PARZIALE", 1, 0 },
        { "it", "ÀNGELA", 1, 0 },
        { "it", "CS1", 0, 0 },
        { "it", "CAFFÈ", 0, 0 },
        { "it", "2026-03-10", 0, 0 },
        { "en", "QC-1 of 03/10/2026", 0, 1 },
        { "en", "QC-1 del", 0, 0 },
    };
    for (auto const& [language, text, in_list, in_choice] : cases) {
        set_desktop_language(language);
        EXPECT_EQ(found("get_qcs", "/api/own-foods/qcs", text), std::make_pair(in_list, in_list))
            << language << " list \"" << text << "\"";
        EXPECT_EQ(found("get_qcs", "/api/own-foods/qcs", text, choice), std::make_pair(in_choice, in_choice))
            << language << " choice \"" << text << "\"";
    }
}

// A date column holds what was sent, and a text that is no date is shown as
// it is: a search finds it so, though no date could hold the search. Each
// list is asked for the text of each of its dates, the others kept as dates.
TEST_F(ListSearchTest, ADateStoredAsSentIsFoundAsShown)
{
    struct Case {
        std::string command;
        std::string route;
        // The one row's date column.
        std::string table;
        std::string column;
        std::string row;
    };
    auto const lot = "id = " + std::to_string(lot_numbered("CS1"));
    std::vector<Case> const cases {
        { "get_deliveries", "/api/deliveries", "delivery_documents", "document_date", "1" },
        { "get_deliveries", "/api/deliveries", "delivery_controls", "inspection_date", "1" },
        { "get_deliveries", "/api/deliveries", "lots", "expiration_date", lot },
        { "get_rejected_lots", "/api/rejected-lots", "lots_rejected", "delivery_document_date", "1" },
        { "get_lot_storage", "/api/lot-storage", "lots", "expiration_date", lot },
        { "get_sales", "/api/sales", "sales", "sale_date", "1" },
        { "get_qcs", "/api/own-foods/qcs", "quality_controls", "inspection_date", "1" },
        { "get_recalls", "/api/recalls", "recalls", "opened_at", "1" },
        { "get_production_history", "/api/own-foods/productions", "production_batches", "production_date", "1" },
        { "get_production_history", "/api/own-foods/productions", "lots", "expiration_date", lot },
        { "get_temperatures", "/api/temperatures", "temperature_logs", "recorded_at", "storage_unit_id = 50" },
    };
    for (auto const& [command, route, table, column, row] : cases) {
        SCOPED_TRACE(table + "." + column);
        auto const dated = query_text(fmt::format("SELECT {} FROM {} WHERE {}", column, table, row));
        ASSERT_FALSE(dated.empty());
        execute_sql(fmt::format("UPDATE {} SET {} = 'n/d' WHERE {}", table, column, row));
        EXPECT_EQ(found(command, route, "N/D"), std::make_pair(std::int64_t { 1 }, std::int64_t { 1 }));
        execute_sql(fmt::format("UPDATE {} SET {} = '{}' WHERE {}", table, column, dated, row));
        EXPECT_EQ(found(command, route, "N/D"), std::make_pair(std::int64_t { 0 }, std::int64_t { 0 }));
    }
}

// The fixture's batch lies behind 300 newer batches of another lot of the
// same food (none of its code, notes, dates, quantity or lot number), and so
// does an older batch of a food of its own ("Zucca Gialla", GTIN 7771, lot
// ZG9 expiring "Fine stagione", made on 03/02/2025): a search found on none
// of the latest batches tests only the batches it may match (those its texts
// of three characters or more find through the indexes, else every batch
// once) instead of walking them latest first, and still finds each batch by
// each text its row shows, its lot's read only where the search may be among
// them, and by no GTIN, which the row does not show. A text on every batch
// fills a window walked latest first. Asked at both doors.
TEST_F(ListSearchTest, AnOlderBatchIsFoundByWhatItShows)
{
    auto const lot = std::to_string(lot_numbered("CS1"));
    auto const user = std::to_string(m_user);
    execute_sql("INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                "unit_of_measure_id, status_id, created_by) SELECT 'newer', supplier_id, 'WL', food_id, 'internal', "
                "'2027-01-01', unit_of_measure_id, status_id, created_by FROM lots WHERE id = "
                + lot
                + "; WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                  "INSERT INTO production_batches (batch_code, output_lot_id, production_date, responsible_user_id, "
                  "created_at) SELECT 'W' || i, (SELECT id FROM lots WHERE number = 'WL'), '2026-01-01', "
                + user
                + ", '2099-01-01 00:00:00' FROM n; "
                  "UPDATE production_batches SET batch_code = 'Turno ÀLBA-B1', notes = 'Forno nuovo' "
                  "WHERE batch_code = 'B1'; "
                  "INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, "
                  "movement_date, origin_id, origin_kind, created_by, updated_at, updated_by) SELECT id, "
                  "'production_output', 12.5, unit_of_measure_id, '2026-05-04', 1, 'production_batch', created_by, "
                  "'2026-05-04', created_by FROM lots WHERE id = "
                + lot
                + "; INSERT INTO foods (gtin, name, default_unit_of_measure_id, category_id, producer_id, country, "
                  "created_by) SELECT '7771', 'Zucca Gialla', default_unit_of_measure_id, category_id, producer_id, "
                  "country, created_by FROM foods WHERE id = (SELECT food_id FROM lots WHERE id = "
                + lot
                + "); INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                  "unit_of_measure_id, status_id, created_by) SELECT 'zucca', supplier_id, 'ZG9', "
                  "(SELECT id FROM foods WHERE gtin = '7771'), 'internal', 'Fine stagione', unit_of_measure_id, "
                  "status_id, created_by FROM lots WHERE id = "
                + lot
                + "; INSERT INTO production_batches (batch_code, output_lot_id, production_date, "
                  "responsible_user_id, created_at) SELECT 'Z1', id, '2025-02-03', "
                + user + ", '2001-01-01 00:00:00' FROM lots WHERE number = 'ZG9'");
    std::pair<std::string, std::int64_t> const cases[] = {
        { "b1", 1 },         { "àlba-b", 1 }, { "RNO NU", 1 },    { "04/05/2026", 1 }, { "2026-05", 0 },
        { "30/06/2025", 1 }, { "CS1", 1 },    { "s1", 1 },        { "12,50", 1 },      { "12,5", 1 },
        { "ZUCCA", 1 },      { "777", 0 },    { "FINE STAG", 1 }, { "zg9", 1 },        { "03/02/2025", 1 },
        { "2025", 2 },       { "W7", 11 },    { "SOCIETÀ", 50 },  { "Zafferano", 0 },  { "12.50", 0 },
    };
    for (auto const& [text, rows] : cases)
        EXPECT_EQ(found("get_production_history", "/api/own-foods/productions", text), std::make_pair(rows, rows))
            << "\"" << text << "\"";
    // The food renamed, and given another GTIN (shown by none), after the
    // index was made.
    execute_sql("UPDATE foods SET name = 'Zucchina Tonda', gtin = '8882' WHERE gtin = '7771'");
    std::pair<std::string, std::int64_t> const renamed[] = {
        { "ZUCCHINA", 1 }, { "CHINA TO", 1 }, { "888", 0 }, { "Zucca Gialla", 0 }, { "7771", 0 }
    };
    for (auto const& [text, rows] : renamed)
        EXPECT_EQ(found("get_production_history", "/api/own-foods/productions", text), std::make_pair(rows, rows))
            << "\"" << text << "\" renamed";
}

// 12,000 batches, coded "PB-00001" on in the order they were made: the
// latest 100 coded "PBX-…" instead, the latest 60 of those "PBX-K7-…", and
// 6,000 older batches noted "K7" too. A search that the window's codes hold
// counts every batch it matches, through the codes and through the notes.
// Asked at both doors.
TEST_F(ListSearchTest, ASearchOnTheLatestCodesCountsEveryBatch)
{
    auto const lot = std::to_string(lot_numbered("CS1"));
    execute_sql("WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
                "INSERT INTO production_batches (batch_code, output_lot_id, production_date, responsible_user_id, "
                "notes, created_at) SELECT CASE WHEN i > 11940 THEN printf('PBX-K7-%05d', i) WHEN i > 11900 "
                "THEN printf('PBX-%05d', i) ELSE printf('PB-%05d', i) END, "
                + lot + ", '2026-01-01', " + std::to_string(m_user)
                + ", CASE WHEN i <= 6000 THEN 'K7' END, strftime('%Y-%m-%d %H:%M:%S', '2090-01-01', '+' || i || "
                  "' minutes') FROM n");
    struct Case {
        char const* search;
        std::int64_t offset;
        std::string count;
    };
    Case const cases[] = {
        { "pb-", 0, "11900" },
        { "PB-", 1000, "11900" },
        { "PBX", 0, "100" },
        { "K7", 0, "6060" },
    };
    for (auto const& [search, offset, count] : cases) {
        auto const answer = answered("get_production_history", "/api/own-foods/productions",
                                     { { "offset", offset }, { "limit", 50 }, { "search", search } });
        EXPECT_EQ(answer.value("rows", Json::array()).size(), 50U) << search;
        EXPECT_EQ(std::to_string(answer.value("total", std::int64_t { -1 })), count) << search << " " << offset;
    }
}

// The fixture's control and rejected lot lie behind 300 newer ones (of
// other protocols, numbers, texts and dates, the controls without lots;
// every hundredth names "Caffè" too, a control in its protocol): a search
// found on few of the latest rows reads only the rows its texts of three
// characters or more find through the indexes, and still finds the older
// row by each text it shows, and never by one it does not (a control's
// notes, its lots), and counts a full window alike; a text on the newer rows
// finds them too. Asked at both doors.
TEST_F(ListSearchTest, AnOlderControlOrRejectedLotIsFoundByWhatItShows)
{
    auto const user = std::to_string(m_user);
    execute_sql("UPDATE quality_controls SET notes = 'Verifica mensile' WHERE id = 1; "
                "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                "INSERT INTO quality_controls (protocol_number, inspector_user_id, inspection_date, notes) "
                "SELECT CASE WHEN i % 100 = 0 THEN 'Caffè ' || i ELSE 'QN' || i END, "
                + user
                + ", '2099-01-01', NULL FROM n; "
                  "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                  "INSERT INTO lots_rejected (delivery_document_number, delivery_document_date, supplier_id, "
                  "supplier_food_barcode, supplier_food_name, supplier_lot_number, received_quantity, "
                  "rejected_quantity, unit_of_measure_id, issue_category_id, issue_type_id, description, "
                  "created_at, created_by) SELECT 'WD' || i, '2099-01-01', supplier_id, '1111', "
                  "CASE WHEN i % 100 = 0 THEN 'Caffè d''orzo' ELSE 'Pane' END, 'WL' || i, "
                  "1, 1, unit_of_measure_id, issue_category_id, issue_type_id, 'Altro', '2099-01-01 00:00:00', "
                  "created_by FROM n, lots_rejected WHERE lots_rejected.id = 1");
    struct Case {
        std::string command;
        std::string route;
        Json filter;
        std::string text;
        std::int64_t rows;
    };
    Json const not_accepted { { "notAccepted", true } };
    std::vector<Case> const cases {
        { "get_qcs", "/api/own-foods/qcs", Json::object(), "QC-1", 1 },
        { "get_qcs", "/api/own-foods/qcs", Json::object(), "MENSILE", 0 },
        { "get_qcs", "/api/own-foods/qcs", Json::object(), "10/03/2026", 1 },
        { "get_qcs", "/api/own-foods/qcs", Json::object(), "PARZIALE", 1 },
        { "get_qcs", "/api/own-foods/qcs", Json::object(), "CAFFÈ", 3 },
        { "get_qcs", "/api/own-foods/qcs", Json::object(), "CS1", 0 },
        { "get_qcs", "/api/own-foods/qcs", Json::object(), "S1", 0 },
        { "get_qcs", "/api/own-foods/qcs", Json::object(), "2026", 1 },
        { "get_qcs", "/api/own-foods/qcs", not_accepted, "CAFFÈ", 0 },
        { "get_qcs", "/api/own-foods/qcs", not_accepted, "QN7", 0 },
        { "get_qcs", "/api/own-foods/qcs", Json::object(), "QN7", 11 },
        { "get_qcs", "/api/own-foods/qcs", Json::object(), "ÀNGELA", 50 },
        { "get_qcs", "/api/own-foods/qcs", Json::object(), "Zafferano", 0 },
        { "get_rejected_lots", "/api/rejected-lots", Json::object(), "10/01/2025", 1 },
        { "get_rejected_lots", "/api/rejected-lots", Json::object(), "7,65", 1 },
        { "get_rejected_lots", "/api/rejected-lots", Json::object(), "2,65", 1 },
        { "get_rejected_lots", "/api/rejected-lots", Json::object(), "7,6", 1 },
        { "get_rejected_lots", "/api/rejected-lots", Json::object(), "7,650", 0 },
        { "get_rejected_lots", "/api/rejected-lots", Json::object(), "CAFFÈ", 4 },
        { "get_rejected_lots", "/api/rejected-lots", Json::object(), "CS1", 1 },
        { "get_rejected_lots", "/api/rejected-lots", Json::object(), "WD7", 11 },
        { "get_rejected_lots", "/api/rejected-lots", Json::object(), "PANE", 50 },
        { "get_rejected_lots", "/api/rejected-lots", Json::object(), "D'ORZO", 3 },
        { "get_rejected_lots", "/api/rejected-lots", Json::object(), "Zafferano", 0 },
    };
    for (auto const& [command, route, filter, text, rows] : cases)
        EXPECT_EQ(found(command, route, text, filter), std::make_pair(rows, rows))
            << command << filter.dump() << " \"" << text << "\"";
    for (auto const& [command, route, total] : { std::tuple { "get_qcs", "/api/own-foods/qcs", 3 },
                                                 std::tuple { "get_rejected_lots", "/api/rejected-lots", 4 } }) {
        auto const answer = answered(command, route, { { "limit", 2 }, { "search", "CAFFÈ" } });
        EXPECT_EQ(answer.value("rows", Json::array()).size(), 2U) << command;
        EXPECT_EQ(answer.value("total", std::int64_t { -1 }), total) << command;
    }

    // A text on nearly every rejected lot is read by a walk of the list in
    // its order: each window holds the very rows that show it, whether their
    // texts are marked or written again. A character no row shows counts
    // none.
    for (auto const labels : { "marked", "written" }) {
        for (auto const offset : { 0, 100, 250 }) {
            auto const answer = answered("get_rejected_lots", "/api/rejected-lots",
                                         { { "limit", 50 }, { "offset", offset }, { "search", "PANE" } });
            std::string ids;
            for (auto const& row : answer.value("rows", Json::array()))
                ids += (ids.empty() ? "" : ",") + std::to_string(row["id"].get<std::int64_t>());
            EXPECT_EQ(ids,
                      query_text("SELECT group_concat(id, ',') FROM (SELECT id FROM lots_rejected WHERE "
                                 "supplier_food_name = 'Pane' ORDER BY created_at DESC, id DESC LIMIT 50 OFFSET "
                                 + std::to_string(offset) + ")"))
                << labels << " from " << offset;
        }
        auto const none = answered("get_rejected_lots", "/api/rejected-lots", { { "limit", 50 }, { "search", "§" } });
        EXPECT_EQ(none.value("total", std::int64_t { -1 }), 0) << labels;
        ASSERT_TRUE(db::with_write_transaction(pool(), [](db::WriteTransaction&) -> Result<void> { return {}; }));
    }
}

// Counts are exact however many rows match: kManyRows rows dated 1/1/2026
// are added to each list beside the fixture's own, and a first window, a
// window further on, a short window and a search on exactly those rows
// count every match. Asked at both doors.
TEST_F(ListSearchTest, CountsAreExactPastAFewThousandMatches)
{
    auto const lists = growing_lists();
    for (auto const& list : lists) {
        auto const listed = answered(list.command, list.route, { { "limit", 50 } }).value("total", std::int64_t { 0 });
        add_rows(list, kManyRows);
        auto const all = listed + kManyRows;
        struct Case {
            Json arguments;
            std::size_t rows;
            std::int64_t count;
        };
        std::vector<Case> const cases {
            { { { "limit", 50 } }, 50, all },
            { { { "offset", listed }, { "limit", 50 } }, 50, all },
            { { { "offset", all - 10 }, { "limit", 50 } }, 10, all },
            { { { "offset", all }, { "limit", 50 } }, 0, all },
            { { { "limit", 50 }, { "search", "01/01/2026" } }, 50, kManyRows },
        };
        for (auto const& c : cases) {
            auto const answer = answered(list.command, list.route, c.arguments);
            EXPECT_EQ(answer.value("rows", Json::array()).size(), c.rows) << list.command << " " << c.arguments.dump();
            EXPECT_EQ(answer.value("total", std::int64_t { -1 }), c.count) << list.command << " " << c.arguments.dump();
        }
    }
}

// The register of controls over a range of years holds more controls than
// a count once stopped at: 7,000 deliveries, three a day from 2020 on, one
// in ten not accepted whole, one in three bringing stock in. The count of a
// date range is every control in it, with the outcome or the stock filter
// and with a text too; and a print, read a part
// at a time without a count, holds every control of the range once, in the
// list's order. Counts asked at both doors, the print at the desktop's.
TEST_F(ListSearchTest, TheRegisterCountsAndPrintsEveryControlOfARange)
{
    auto const user = std::to_string(m_user);
    auto const lot = std::to_string(lot_numbered("CS1"));
    execute_sql("WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 7000) "
                "INSERT INTO delivery_documents (document_number, document_date, sender_id, received_date) SELECT "
                "'R' || i, date('2020-01-01', '+' || (i / 3) || ' days'), "
                + std::to_string(m_supplier)
                + ", date('2020-01-01', '+' || (i / 3) || ' days') FROM n; "
                  "INSERT INTO delivery_controls (delivery_document_id, protocol_number, inspector_user_id, "
                  "inspection_date) SELECT id, 'RP' || id, "
                + user
                + ", received_date || ' 08:00:00' FROM delivery_documents WHERE document_number GLOB 'R*'; "
                  "INSERT INTO delivery_document_items (delivery_document_id, lot_id, quantity, unit_of_measure_id) "
                  "SELECT id, "
                + lot + ", 1, " + std::to_string(m_kg)
                + " FROM delivery_documents WHERE document_number GLOB 'R*'; "
                  "INSERT INTO delivery_control_issues (delivery_control_id, lot_id, controlled_quantity, "
                  "accepted_quantity, rejected_quantity, outcome, created_by) SELECT c.id, "
                + lot
                + ", 1, CASE WHEN c.id % 10 = 0 THEN 0.5 ELSE 1 END, CASE WHEN c.id % 10 = 0 THEN 0.5 ELSE 0 END, "
                  "CASE WHEN c.id % 10 = 0 THEN 'partially_accepted' ELSE 'accepted' END, "
                + user
                + " FROM delivery_controls c WHERE c.protocol_number GLOB 'RP*'; "
                  // One in three brought stock in.
                  "INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, "
                  "movement_date, origin_id, origin_kind, created_by, updated_at, updated_by) SELECT "
                + lot + ", 'incoming', 1, " + std::to_string(m_kg) + ", received_date, id, 'delivery_document', " + user
                + ", received_date, " + user
                + " FROM delivery_documents WHERE document_number GLOB 'R*' AND id % 3 = 0");
    auto const in_range = "FROM delivery_controls c WHERE c.protocol_number GLOB 'RP*' "
                          "AND substr(c.inspection_date, 1, 10) BETWEEN '2020-03-01' AND '2024-12-31'";
    ASSERT_GT(scalar(std::string("SELECT COUNT(*) ") + in_range), kManyRows);
    Json const range { { "dateFrom", "2020-03-01" }, { "dateTo", "2024-12-31" }, { "controlsRegister", true } };
    // Each filter with the controls it keeps, a condition on them.
    struct Case {
        Json filter;
        std::string kept;
    };
    auto with = [&](Json const& more) {
        auto filter = range;
        filter.update(more);
        return filter;
    };
    std::string const not_compliant = "EXISTS (SELECT 1 FROM delivery_control_issues i WHERE "
                                      "i.delivery_control_id = c.id AND i.outcome <> 'accepted')";
    std::string const in_stock = "EXISTS (SELECT 1 FROM inventory_movements m WHERE m.origin_id = "
                                 "c.delivery_document_id AND m.origin_kind = 'delivery_document' AND m.quantity <> 0)";
    std::vector<Case> const cases {
        { range, "1" },
        { with({ { "compliance", "not_compliant" } }), not_compliant },
        { with({ { "compliance", "compliant" } }), "NOT " + not_compliant },
        { with({ { "compliance", "not_compliant" }, { "search", "RP" } }), not_compliant },
        { with({ { "search", "RP" } }), "1" },
        { with({ { "search", "R" } }), "1" },
        { with({ { "inStock", true } }), in_stock },
        { with({ { "inStock", true }, { "search", "RP" } }), in_stock },
        { with({ { "search", "RP1" } }), "c.protocol_number GLOB 'RP1*'" },
        { with({ { "inStock", true }, { "search", "RP1" } }), in_stock + " AND c.protocol_number GLOB 'RP1*'" },
        { with({ { "compliance", "not_compliant" }, { "search", "P1" } }),
          not_compliant + " AND c.protocol_number GLOB 'RP1*'" },
    };
    auto const expect_range = [&](char const* state) {
        for (auto const& [filter, kept] : cases) {
            auto const kept_controls = std::string(in_range) + " AND " + kept;
            auto const count = scalar("SELECT COUNT(*) " + kept_controls);
            for (std::int64_t const offset : { std::int64_t { 0 }, count / 2, count - 10 }) {
                auto arguments = filter;
                arguments.update(Json { { "offset", offset }, { "limit", 50 } });
                auto const answer = answered("get_deliveries", "/api/deliveries", arguments);
                std::vector<std::int64_t> ids;
                for (auto const& row : answer.value("rows", Json::array()))
                    ids.push_back(row.value("document", Json::object()).value("id", std::int64_t { -1 }));
                EXPECT_EQ(fmt::format("{}", fmt::join(ids, ",")),
                          query_text("SELECT group_concat(id) FROM (SELECT c.delivery_document_id AS id "
                                     + kept_controls + " ORDER BY c.delivery_document_id DESC LIMIT 50 OFFSET "
                                     + std::to_string(offset) + ")"))
                    << state << " " << arguments.dump();
                EXPECT_EQ(answer.value("total", std::int64_t { -1 }), count) << state << " " << arguments.dump();
            }
        }
        std::vector<std::int64_t> printed;
        for (std::size_t part = 0;; ++part) {
            auto arguments = range;
            arguments.update(Json { { "offset", printed.size() }, { "limit", 1000 }, { "printPart", true } });
            auto const answer = call("get_deliveries", arguments);
            ASSERT_TRUE(answer) << answer.error().dump();
            auto const rows = answer->value("rows", Json::array());
            for (auto const& row : rows)
                printed.push_back(row.value("document", Json::object()).value("id", std::int64_t { -1 }));
            if (rows.size() < 1000U)
                break;
            ASSERT_LT(part, 10U);
        }
        EXPECT_EQ(fmt::format("{}", fmt::join(printed, ",")),
                  query_text(std::string("SELECT group_concat(id) FROM (SELECT c.delivery_document_id AS id ")
                             + in_range + " ORDER BY c.delivery_document_id DESC)"))
            << state;
    };
    auto const write_marks_again = [&] {
        ASSERT_TRUE(db::with_write_transaction(pool(), [](db::WriteTransaction&) -> Result<void> { return {}; }));
    };
    // While the rows written beside the program are marked, then once a
    // write has written them again; and again once a control's outcome and
    // a document's date change what the filters keep.
    expect_range("marked");
    write_marks_again();
    expect_range("written");
    execute_sql("UPDATE delivery_control_issues SET outcome = 'rejected' WHERE id = (SELECT i.id FROM "
                "delivery_control_issues i JOIN delivery_controls c ON c.id = i.delivery_control_id "
                "WHERE c.protocol_number GLOB 'RP*' AND i.outcome = 'accepted' ORDER BY i.id LIMIT 1 OFFSET 900); "
                "UPDATE delivery_controls SET inspection_date = '2019-12-31 08:00:00' WHERE id = (SELECT id FROM "
                "delivery_controls WHERE protocol_number GLOB 'RP*' ORDER BY id LIMIT 1 OFFSET 2000); "
                "UPDATE inventory_movements SET quantity = 0 WHERE id = (SELECT max(id) FROM inventory_movements "
                "WHERE origin_kind = 'delivery_document' AND movement_date < '2024-06-01')");
    write_marks_again();
    expect_range("changed");
}

// A search on one sale in seven, of a customer ("Bar Prova") or of an item
// ("Caffè"), fills its window from the latest sales and counts either there
// or through its candidates, but counts alike: every match from the head and
// from a window further on, and a sale matched by neither its customer nor
// its items never. Asked at both doors.
TEST_F(ListSearchTest, SalesOnAShareOfTheLatestCountAlike)
{
    auto const lot = std::to_string(lot_numbered("CS1"));
    auto const bar = std::to_string(add_company("Bar Prova"));
    execute_sql("WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 36000) "
                "INSERT INTO sales (customer_id, document_number, sale_date) SELECT "
                + std::to_string(m_supplier)
                + ", 'W' || i, '2026-01-01' FROM n; "
                  "UPDATE sales SET customer_id = "
                + bar
                + " WHERE id % 7 = 0 AND document_number GLOB 'W*'; "
                  "INSERT INTO sale_items (sale_id, lot_id, quantity) SELECT id, "
                + lot + ", 1 FROM sales WHERE customer_id = " + bar);
    auto const matching = scalar("SELECT COUNT(*) FROM sales WHERE customer_id = " + bar);
    ASSERT_GT(matching, kManyRows);
    for (std::string const search : { "BAR PROVA", "Caffè" }) {
        // "Caffè" also finds the fixture's own sale.
        auto const all = matching + (search == "Caffè" ? 1 : 0);
        for (std::int64_t const offset : { 0, 1000 }) {
            auto const answer = answered("get_sales", "/api/sales",
                                         { { "offset", offset }, { "limit", 50 }, { "search", search } });
            EXPECT_EQ(answer.value("rows", Json::array()).size(), 50U) << search << " " << offset;
            EXPECT_EQ(answer.value("total", std::int64_t { -1 }), all) << search << " " << offset;
        }
    }
}

// A search whose matches all lie at the far end of the list's order: a
// fifth of 28,000 sales, the oldest ones, beside the same fifth spread
// evenly. The count foretells a short walk, which for the oldest finds none
// of them for thousands of rows; the window still holds the very sales it
// matches, in order, wherever it lies, counted alike. Asked at both doors.
TEST_F(ListSearchTest, AWindowOfMatchesCrowdedAtTheEndOfTheOrderHoldsItsOwnSales)
{
    auto const bar = std::to_string(add_company("Bar Prova"));
    auto const spread = std::to_string(add_company("Bar Sparso"));
    execute_sql("WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 28000) "
                "INSERT INTO sales (customer_id, document_number, sale_date) SELECT "
                + std::to_string(m_supplier) + ", 'W' || i, '2026-01-01' FROM n; UPDATE sales SET customer_id = " + bar
                + ", sale_date = '2024-01-01' WHERE id IN (SELECT id FROM sales WHERE document_number GLOB 'W*' "
                  "ORDER BY id LIMIT 5600); UPDATE sales SET customer_id = "
                + spread + " WHERE id % 5 = 0 AND document_number GLOB 'W*'");
    // Texts made again, so that no row is read by its text as it is now.
    set_desktop_language("en");
    auto const ids_of = [&](std::string const& query) {
        SQLite::Database file(database_path().string());
        SQLite::Statement statement(file, query);
        std::vector<std::int64_t> ids;
        while (statement.executeStep())
            ids.push_back(statement.getColumn(0).getInt64());
        return ids;
    };
    for (auto const& [customer, search] : { std::pair { bar, "Bar Prova" }, std::pair { spread, "Bar Sparso" } }) {
        auto const matching = scalar("SELECT COUNT(*) FROM sales WHERE customer_id = " + customer);
        for (std::int64_t const offset : { std::int64_t { 0 }, std::int64_t { 1000 }, matching - 10 }) {
            auto const answer = answered("get_sales", "/api/sales",
                                         { { "offset", offset }, { "limit", 50 }, { "search", search } });
            auto const ids = ids_of("SELECT id FROM sales WHERE customer_id = " + customer
                                    + " ORDER BY sale_date DESC, id DESC LIMIT 50 OFFSET " + std::to_string(offset));
            std::vector<std::int64_t> found;
            for (auto const& row : answer.value("rows", Json::array()))
                found.push_back(row.value("id", std::int64_t { -1 }));
            EXPECT_EQ(found, ids) << search << " " << offset;
            EXPECT_EQ(answer.value("total", std::int64_t { -1 }), matching) << search << " " << offset;
        }
    }
}

// A search on one sale in five ("Bar Prova") among 28,000 holds, in every
// window, the very sales it matches in the list's order, wherever the
// window lies: at the head, twenty windows in (reached by testing the
// latest sales in order, as the search matches more sales in all than that
// walk tests) and past where that walk would end (through the
// candidates). Asked at both doors.
TEST_F(ListSearchTest, EveryWindowOfACommonSearchHoldsItsOwnSales)
{
    auto const bar = std::to_string(add_company("Bar Prova"));
    execute_sql("WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 28000) "
                "INSERT INTO sales (customer_id, document_number, sale_date) SELECT "
                + std::to_string(m_supplier) + ", 'W' || i, '2026-01-01' FROM n; UPDATE sales SET customer_id = " + bar
                + " WHERE id % 5 = 0 AND document_number GLOB 'W*'");
    auto const matching = scalar("SELECT COUNT(*) FROM sales WHERE customer_id = " + bar);
    for (std::int64_t const offset : { 0, 1000, 4000 }) {
        auto const answer = answered("get_sales", "/api/sales",
                                     { { "offset", offset }, { "limit", 50 }, { "search", "Bar Prova" } });
        auto const expected = scalar("SELECT id FROM sales WHERE customer_id = " + bar
                                     + " ORDER BY sale_date DESC, id DESC LIMIT 1 OFFSET " + std::to_string(offset));
        auto const rows = answer.value("rows", Json::array());
        ASSERT_EQ(rows.size(), 50U) << offset;
        EXPECT_EQ(rows.front().value("id", std::int64_t { -1 }), expected) << offset;
        EXPECT_EQ(rows.back().value("id", std::int64_t { -1 }), expected - 49 * 5) << offset;
        EXPECT_EQ(answer.value("total", std::int64_t { -1 }), matching) << offset;
    }
}

// A search on one delivery in five among 28,000, through what one line of
// it shows: its food's name, its food's producer, its lot's supplier or its
// lot's number. Every window, at the head, twenty windows in (reached by
// testing the latest deliveries in order) and past where that walk would
// end, holds the very deliveries it matches in the list's order, counted
// alike. Asked at both doors.
TEST_F(ListSearchTest, EveryWindowOfACommonSearchHoldsItsOwnDeliveries)
{
    auto const food = std::to_string(add_food("9001", "Pane"));
    auto const zeta = std::to_string(add_company("Zeta Forno"));
    auto const user = std::to_string(m_user);
    auto const lot = std::to_string(lot_numbered("CS1"));
    auto const seen = std::to_string(insert(
        "INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, "
        "status_id, created_by) SELECT 'LX-u', supplier_id, 'LX', "
        + food + ", 'incoming', '2026-01-01', unit_of_measure_id, status_id, created_by FROM lots WHERE id = " + lot));
    execute_sql("WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 28000) "
                "INSERT INTO delivery_documents (document_number, document_date, sender_id, received_date) SELECT "
                "'N' || i, '2026-01-01', "
                + std::to_string(m_supplier)
                + ", '2026-01-01' FROM n; "
                  "INSERT INTO delivery_controls (delivery_document_id, protocol_number, inspector_user_id, "
                  "inspection_date) SELECT id, 'P' || id, "
                + user
                + ", '2026-01-01' FROM delivery_documents WHERE document_number GLOB 'N*'; "
                  "INSERT INTO delivery_document_items (delivery_document_id, lot_id, quantity, unit_of_measure_id) "
                  "SELECT id, CASE WHEN id % 5 = 0 THEN "
                + seen + " ELSE " + lot + " END, 1, " + std::to_string(m_kg)
                + " FROM delivery_documents WHERE document_number GLOB 'N*'; "
                  // The list shows the lines that brought stock in.
                  "INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, "
                  "movement_date, origin_id, origin_kind, created_by, updated_at, updated_by) SELECT lot_id, "
                  "'incoming', 1, unit_of_measure_id, '2026-01-01', delivery_document_id, 'delivery_document', "
                + user + ", '2026-01-01', " + user + " FROM delivery_document_items WHERE lot_id = " + seen);
    auto const matching = scalar("SELECT COUNT(*) FROM delivery_document_items WHERE lot_id = " + seen);
    struct Way {
        char const* shown;
        std::string made;
    };
    std::vector<Way> const ways {
        { "the food's name", "UPDATE foods SET name = 'Pane Zeta' WHERE id = " + food },
        { "the food's producer", "UPDATE foods SET producer_id = " + zeta + " WHERE id = " + food },
        { "the lot's supplier", "UPDATE lots SET supplier_id = " + zeta + " WHERE id = " + seen },
        { "the lot's number", "UPDATE lots SET number = 'LX-ZETA' WHERE id = " + seen },
    };
    for (auto const& way : ways) {
        execute_sql("UPDATE foods SET name = 'Pane', producer_id = " + std::to_string(m_supplier) + " WHERE id = "
                    + food + "; UPDATE lots SET number = 'LX', supplier_id = " + std::to_string(m_supplier)
                    + " WHERE id = " + seen + "; " + way.made);
        for (std::int64_t const offset : { 0, 1000, 4000 }) {
            auto const answer = answered("get_deliveries", "/api/deliveries",
                                         { { "offset", offset }, { "limit", 50 }, { "search", "ZETA" } });
            auto const expected = scalar("SELECT delivery_document_id FROM delivery_document_items WHERE lot_id = "
                                         + seen + " ORDER BY delivery_document_id DESC LIMIT 1 OFFSET "
                                         + std::to_string(offset));
            auto const rows = answer.value("rows", Json::array());
            auto const id_of = [](Json const& row) {
                return row.value("document", Json::object()).value("id", std::int64_t { -1 });
            };
            ASSERT_EQ(rows.size(), 50U) << way.shown << " " << offset;
            EXPECT_EQ(id_of(rows.front()), expected) << way.shown << " " << offset;
            EXPECT_EQ(id_of(rows.back()), expected - 49 * 5) << way.shown << " " << offset;
            EXPECT_EQ(answer.value("total", std::int64_t { -1 }), matching) << way.shown << " " << offset;
        }
    }
}

// A search on a few customers' sales ("bar": "Bar Nord" with 219 sales, up
// to twelve on a day, "Bar Sud" with 21 on days of "Bar Nord") among 12,000 of
// another customer, beside one of those found by its document number alone
// and one of "Bar Nord" found by both, holds in every window the very sales
// it matches in the list's order, the sales of a day by id across
// customers: at the head, deeper than "Bar Sud" reaches, at the last and
// past the last match; and counts each match once. Asked at both doors.
TEST_F(ListSearchTest, EveryWindowOfAFewCustomersSalesHoldsItsOwnSales)
{
    auto const nord = std::to_string(add_company("Bar Nord"));
    auto const sud = std::to_string(add_company("Bar Sud"));
    execute_sql("WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
                "INSERT INTO sales (customer_id, document_number, sale_date) SELECT "
                + std::to_string(m_supplier)
                + ", 'W' || i, date('2020-01-01', '+' || (i % 1000) || ' days') FROM n; "
                  "UPDATE sales SET customer_id = "
                + nord
                + " WHERE id % 100 IN (1, 2) AND document_number GLOB 'W*'; UPDATE sales SET customer_id = " + sud
                + " WHERE id % 100 = 1 AND id > 10000 AND document_number GLOB 'W*'; "
                  "UPDATE sales SET document_number = 'BAR-77' WHERE document_number = 'W5003'; "
                  "UPDATE sales SET document_number = 'Bar-5' WHERE document_number = 'W5001'");
    auto const found = "FROM sales WHERE customer_id IN (" + nord + ", " + sud + ") OR document_number LIKE '%bar%'";
    auto const matching = scalar("SELECT COUNT(*) " + found);
    ASSERT_EQ(matching, 241);
    for (std::int64_t const offset : { std::int64_t { 0 }, std::int64_t { 30 }, std::int64_t { 200 }, matching - 50,
                                       matching - 10, matching + 5 }) {
        auto const answer = answered("get_sales", "/api/sales",
                                     { { "offset", offset }, { "limit", 50 }, { "search", "bar" } });
        std::vector<std::string> ids;
        for (auto const& row : answer.value("rows", Json::array()))
            ids.push_back(std::to_string(row.value("id", std::int64_t { -1 })));
        EXPECT_EQ(fmt::format("{}", fmt::join(ids, ",")),
                  query_text("SELECT group_concat(id) FROM (SELECT id " + found
                             + " ORDER BY sale_date DESC, id DESC LIMIT 50 OFFSET " + std::to_string(offset) + ")"))
            << offset;
        EXPECT_EQ(answer.value("total", std::int64_t { -1 }), matching) << offset;
    }
}

// A search on many deliveries through their sender, on many sales through
// their customer, or on many lot groups through their supplier ("Zeta
// Bianchi"), counts every match, a few thousand of them: a row found by its
// number only too, and never a row the list does not show (a delivery
// without a control, a lot that received nothing). Counted exactly from the
// head and from a window further on, as more rows are added. Lot storage
// with and without "awaiting"; asked at both doors.
TEST_F(ListSearchTest, ACountThroughTheCompanyFoundCountsAlike)
{
    auto const company = std::to_string(add_company("Zeta Bianchi"));
    auto const other = std::to_string(m_supplier);
    auto const user = std::to_string(m_user);
    auto const lot = std::to_string(lot_numbered("CS1"));
    auto const kg = std::to_string(m_kg);
    auto const bound = kManyRows;
    struct List {
        std::string command;
        std::string route;
        // Adds the company's rows numbered {0} to {1}.
        std::string company_rows;
        // Adds a row of another company found by its document number alone.
        std::string by_number;
        // Adds a row of the company that the list does not show, if any.
        std::string unlisted;
        std::vector<Json> filters { Json::object() };
    };
    auto const lot_of = [&](std::string const& numbers, std::string const& supplier) {
        return "INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
               "unit_of_measure_id, status_id, created_by) SELECT "
            + numbers + " || '-u', " + supplier + ", " + numbers
            + ", food_id, 'incoming', '2026-01-01', unit_of_measure_id, status_id, created_by FROM n, lots "
              "WHERE lots.id = "
            + lot + "; ";
    };
    // What the lots `which` picks received, those that have received nothing yet.
    auto const movement_of = [](std::string const& which) {
        return "INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, "
               "movement_date, origin_id, origin_kind, created_by, updated_at, updated_by) SELECT id, 'incoming', 1, "
               "unit_of_measure_id, '2026-01-01', 1, 'delivery_document', created_by, '2026-01-01', created_by "
               "FROM lots l WHERE l."
            + which + " AND NOT EXISTS (SELECT 1 FROM inventory_movements m WHERE m.lot_id = l.id)";
    };
    auto const delivery_of = [&](std::string const& numbers, std::string const& sender, std::string const& date,
                                 bool controlled) {
        return "INSERT INTO delivery_documents (document_number, document_date, sender_id, received_date) SELECT "
            + numbers + ", '" + date + "', " + sender + ", '" + date + "' FROM n; "
            + (controlled ? "INSERT INTO delivery_controls (delivery_document_id, protocol_number, inspector_user_id, "
                            "inspection_date) SELECT d.id, 'P' || d.id, "
                       + user + ", '" + date
                       + "' FROM delivery_documents d WHERE NOT EXISTS (SELECT 1 FROM delivery_controls c "
                         "WHERE c.delivery_document_id = d.id) AND d.document_number <> 'U1'; "
                          : "")
            + "INSERT INTO delivery_document_items (delivery_document_id, lot_id, quantity, unit_of_measure_id) "
              "SELECT d.id, "
            + lot + ", 1, " + kg
            + " FROM delivery_documents d WHERE NOT EXISTS (SELECT 1 FROM delivery_document_items i "
              "WHERE i.delivery_document_id = d.id)";
    };
    std::vector<List> const lists {
        // The register of controls searches the deliveries' senders.
        { "get_deliveries",
          "/api/deliveries",
          delivery_of("'N' || i", company, "2026-01-01", true),
          delivery_of("'Bolla Bianchi'", other, "2020-01-01", true),
          delivery_of("'U1'", company, "2026-01-01", false),
          { { { "controlsRegister", true } } } },
        { "get_sales", "/api/sales",
          "INSERT INTO sales (customer_id, document_number, sale_date) SELECT " + company
              + ", 'W' || i, '2026-01-01' FROM n",
          "INSERT INTO sales (customer_id, document_number, sale_date) SELECT " + other
              + ", 'Scontrino Bianchi', '2020-01-01' FROM n",
          "" },
        { "get_lot_storage",
          "/api/lot-storage",
          lot_of("'N' || i", company) + movement_of("number GLOB 'N*'"),
          lot_of("'Bianchi-7'", other) + movement_of("number = 'Bianchi-7'"),
          lot_of("'U1'", company),
          { Json::object(), { { "awaiting", true } } } },
    };
    auto const rows_numbered = [&](std::string const& rows, std::int64_t from, std::int64_t to) {
        execute_sql(
            fmt::format("WITH RECURSIVE n (i) AS (SELECT {0} UNION ALL SELECT i + 1 FROM n WHERE i < {1}) ", from, to)
            + rows);
    };
    struct Step {
        std::string added;
        std::int64_t count;
    };
    for (auto const& list : lists) {
        rows_numbered(list.company_rows, 1, bound);
        if (!list.unlisted.empty())
            rows_numbered(list.unlisted, 1, 1);
        std::vector<Step> const steps {
            { "the company's rows", bound },
            { "a row found by its number", bound + 1 },
            { "one more of the company's rows", bound + 2 },
        };
        for (std::size_t step = 0; step < steps.size(); ++step) {
            if (step == 1)
                rows_numbered(list.by_number, 1, 1);
            if (step == 2)
                rows_numbered(list.company_rows, bound + 1, bound + 1);
            for (auto const& filter : list.filters) {
                for (std::int64_t const offset : { 0, 1000 }) {
                    auto arguments = filter;
                    arguments.update(Json { { "offset", offset }, { "limit", 50 }, { "search", "BIANCHI" } });
                    auto const answer = answered(list.command, list.route, arguments);
                    EXPECT_EQ(answer.value("rows", Json::array()).size(), 50U) << list.command << " " << offset;
                    EXPECT_EQ(answer.value("total", std::int64_t { -1 }), steps[step].count)
                        << list.command << filter.dump() << " after " << steps[step].added << ", offset " << offset;
                }
            }
        }
    }
}

// Among lot groups tested in their order (a text on many of the first
// groups: "1", in most of 300 lot numbers), a group is found by each text it
// shows as when the groups are gathered: by its number, by the expiry of a
// lot of its alone (Q3, 11/06/2025) and by its received total as shown alone
// (Q2, "1,00 kg"): the last window holds the last ten groups found, as
// many as counted. Every group and those awaiting storage; asked at both
// doors.
TEST_F(ListSearchTest, GroupsTestedInOrderMatchAsGathered)
{
    auto const fixture_lot = std::to_string(lot_numbered("CS1"));
    execute_sql("WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                "INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                "unit_of_measure_id, status_id, created_by) SELECT 'q' || i, supplier_id, 'Q' || i, food_id, "
                "'incoming', CASE i WHEN 3 THEN '2025-06-11' ELSE '2025-06-30' END, unit_of_measure_id, status_id, "
                "created_by FROM n, lots WHERE lots.id = "
                + fixture_lot
                + "; INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, "
                  "movement_date, origin_id, origin_kind, created_by, updated_at, updated_by) SELECT id, 'incoming', "
                  "CASE number WHEN 'Q2' THEN 1 ELSE 2 END, unit_of_measure_id, '2025-01-01', 1, 'delivery_document', "
                  "created_by, '2025-01-01', created_by FROM lots WHERE number GLOB 'Q*'");
    // The groups whose number holds a "1", Q2, Q3 and the fixture's CS1.
    auto const matching = scalar("SELECT COUNT(*) FROM lots WHERE number GLOB 'Q*1*'") + 3;
    for (auto const& filter : { Json::object(), Json { { "awaiting", true } } }) {
        auto arguments = filter;
        arguments.update(Json { { "offset", matching - 10 }, { "limit", 50 }, { "search", "1" } });
        auto const answer = answered("get_lot_storage", "/api/lot-storage", arguments);
        EXPECT_EQ(answer.value("total", std::int64_t { -1 }), matching) << filter.dump();
        EXPECT_EQ(answer.value("rows", Json::array()).size(), 10U) << filter.dump();
    }
}

// Lot groups of a supplier and a food both found ("Zeta Bianchi", "Ricotta
// Bianchi"), none among the first 300 groups of the list: each is counted
// once, exactly, however many they are, with the window still their first
// 50 in the list's order. Every group and those awaiting storage; asked at
// both doors.
TEST_F(ListSearchTest, GroupsOfTheFoundCountOnceWhereverTheyLie)
{
    auto const fixture_lot = std::to_string(lot_numbered("CS1"));
    auto const company = std::to_string(add_company("Zeta Bianchi"));
    execute_sql("INSERT INTO foods (gtin, name, default_unit_of_measure_id, category_id, producer_id, country, "
                "created_by) SELECT '9001', 'Ricotta Bianchi', default_unit_of_measure_id, category_id, producer_id, "
                "country, created_by FROM foods WHERE id = (SELECT food_id FROM lots WHERE id = "
                + fixture_lot + ")");
    auto const food = std::to_string(scalar("SELECT id FROM foods WHERE gtin = '9001'"));
    // Lots numbered {0} to {1} of `supplier` and `food`, each with what it received.
    auto const add_groups = [&](std::string const& prefix, std::string const& supplier, std::string const& food_id,
                                std::string const& expiry, std::int64_t from, std::int64_t to) {
        execute_sql(
            fmt::format("WITH RECURSIVE n (i) AS (SELECT {0} UNION ALL SELECT i + 1 FROM n WHERE i < {1}) "
                        "INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                        "unit_of_measure_id, status_id, created_by) SELECT '{2}' || i || '-u', {3}, '{2}' || i, "
                        "{4}, 'incoming', '{5}', unit_of_measure_id, status_id, created_by FROM n, lots "
                        "WHERE lots.id = {6}; ",
                        from, to, prefix, supplier, food_id, expiry, fixture_lot)
            + "INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, "
              "movement_date, origin_id, origin_kind, created_by, updated_at, updated_by) SELECT id, "
              "'incoming', 1, unit_of_measure_id, '2024-01-01', 1, 'delivery_document', created_by, "
              "'2024-01-01', created_by FROM lots l WHERE l.number GLOB '"
            + prefix + "*' AND NOT EXISTS (SELECT 1 FROM inventory_movements m WHERE m.lot_id = l.id)");
    };
    add_groups("E", std::to_string(m_supplier), "(SELECT food_id FROM lots WHERE id = " + fixture_lot + ")",
               "2024-01-01", 1, 300);
    // The numbers of a window of the groups `kept` names (a condition on
    // lot_groups) in the list's order.
    auto const numbers_in_order = [&](std::string const& kept, std::int64_t offset) {
        return query_text("SELECT group_concat(number) FROM (SELECT number FROM lot_groups WHERE received <> 0 AND "
                          + kept + " ORDER BY earliest_expiry, food_name, number, food_id, supplier_id LIMIT 50 OFFSET "
                          + std::to_string(offset) + ")");
    };
    auto const numbers_shown = [](Json const& answer) {
        std::vector<std::string> numbers;
        for (auto const& row : answer.value("rows", Json::array()))
            numbers.push_back(row["rows"][0].value("lot_number", ""));
        return fmt::format("{}", fmt::join(numbers, ","));
    };
    std::int64_t added = 0;
    for (std::int64_t const groups : { std::int64_t { 3000 }, kManyRows + 1 }) {
        add_groups("N", company, food, "2026-01-01", added + 1, groups);
        added = groups;
        // While the written groups are marked, then once a write has
        // written them again.
        for (auto const* state : { "marked", "written" }) {
            for (auto const& filter : { Json::object(), Json { { "awaiting", true } } }) {
                for (std::int64_t const offset : { 0, 1000 }) {
                    auto const told = fmt::format("{} groups {} {} offset {}", groups, state, filter.dump(), offset);
                    auto arguments = filter;
                    arguments.update(Json { { "offset", offset }, { "limit", 50 }, { "search", "BIANCHI" } });
                    auto const answer = answered("get_lot_storage", "/api/lot-storage", arguments);
                    EXPECT_EQ(answer.value("total", std::int64_t { -1 }), groups) << told;
                    // The groups come by expiry, food name and number: N1,
                    // N10, N100, ...
                    EXPECT_EQ(numbers_shown(answer), numbers_in_order("number GLOB 'N*'", offset)) << told;
                    arguments.erase("search");
                    EXPECT_EQ(numbers_shown(answered("get_lot_storage", "/api/lot-storage", arguments)),
                              numbers_in_order("1", offset))
                        << told << " without a search";
                }
            }
            ASSERT_TRUE(db::with_write_transaction(pool(), [](db::WriteTransaction&) -> Result<void> { return {}; }));
        }
    }
}

// A search of three characters or more finds the candidate lots, sales and
// deliveries by their numbers through the text search index, then tests them
// as every search does: a number found inside a longer one, across two of
// its words, by accented capitals, or by a piece whose every trigram holds an
// "i" (which the index folds otherwise: no trigram to look up, so every row
// is tested); a number written, changed or deleted after the index was made;
// a file of an earlier version, whose trigram indexes its start drops. Dates and quantities as shown are
// still found where the scans a search cannot match are skipped. 300 rows newer than the fixture's in
// each list keep the searched rows away from the head of the list, where a
// search tests rows in the list's order instead. Asked at both doors.
TEST_F(ListSearchTest, NumbersAreFoundThroughTheTextIndex)
{
    for (auto const& list : growing_lists())
        if (list.command != "get_qcs")
            add_rows(list, 300);
    // The added lots are batches' outputs too: newer internal lots.
    execute_sql("INSERT INTO production_batches (batch_code, output_lot_id, production_date, responsible_user_id) "
                "SELECT 'BN' || id, id, '2026-01-01', "
                + std::to_string(m_user) + " FROM lots WHERE number GLOB 'N*'");
    execute_sql("UPDATE lots SET number = 'Partita-ÀLTO 0042/B' WHERE id = " + std::to_string(lot_numbered("CS1"))
                + "; UPDATE sales SET document_number = 'Scontrino ÉPICO-7781' WHERE id = 1; "
                  "UPDATE delivery_documents SET document_number = 'Bolla ÜBER-3310' WHERE document_number = 'DDT1'; "
                  "UPDATE delivery_controls SET protocol_number = 'Verbale ÑANDÚ-4420' "
                  "WHERE protocol_number = 'P20250111'");
    struct Case {
        std::string text;
        // The rows found in each list, -1 where the list is not asked.
        std::int64_t sales;
        std::int64_t deliveries;
        // Lot storage, every group and those awaiting storage alike.
        std::int64_t storage;
        std::int64_t internal_lots = -1;
    };
    auto const awaiting = Json { { "awaiting", true } };
    auto const expect_protocol_in_register = [&](std::string const& when) {
        for (auto const& [text, rows] : { std::pair { "ÑANDÚ-44", std::int64_t { 1 } }, { "andú-4421", 0 } })
            EXPECT_EQ(found("get_deliveries", "/api/deliveries", text, { { "controlsRegister", true } }),
                      std::make_pair(rows, rows))
                << when << ": register \"" << text << "\"";
    };
    auto const expect_found = [&](std::vector<Case> const& cases, std::string const& when) {
        for (auto const& c : cases) {
            for (auto const& [command, route, rows, filter] :
                 { std::tuple { "get_sales", "/api/sales", c.sales, Json::object() },
                   std::tuple { "get_deliveries", "/api/deliveries", c.deliveries, Json::object() },
                   std::tuple { "get_lot_storage", "/api/lot-storage", c.storage, Json::object() },
                   std::tuple { "get_lot_storage", "/api/lot-storage", c.storage, awaiting },
                   std::tuple { "get_internal_lots", "/api/traceability/internal-lots", c.internal_lots,
                                Json::object() } }) {
                if (rows >= 0) {
                    EXPECT_EQ(found(command, route, c.text, filter), std::make_pair(rows, rows))
                        << when << ": " << command << filter.dump() << " \"" << c.text << "\"";
                }
            }
        }
    };
    // The deliveries' lines are all of the one lot: its number is on every one.
    // The internal lots (the lot is a batch's output) search numbers only:
    // through the trigram index, texts of one or two characters through the
    // index of the numbers' letters (at the start, inside or at the end of
    // the number; a doubled letter there finds every number holding the
    // letter once), a text without letters also reading the numbers that
    // begin with it.
    std::vector<Case> const numbers {
        { "àlto 0042", 1, -1, 1, 1 },
        { "LTO 00", 1, -1, 1, 1 },
        { "ÀLTO 0043", 0, -1, 0, 0 },
        { "42/", -1, -1, -1, 1 },
        { "/B", -1, -1, -1, 1 },
        { "pA", -1, -1, -1, 1 },
        { "Pb", -1, -1, -1, 0 },
        { "/C", -1, -1, -1, 0 },
        { "àl", -1, -1, -1, 1 },
        { "-À", -1, -1, -1, 1 },
        { "À", -1, -1, -1, 1 },
        { "b", -1, -1, -1, 1 },
        { "q", -1, -1, -1, 0 },
        { "tt", -1, -1, -1, 0 },
        { "tA", -1, -1, -1, 1 },
        { "épico-77", 1, 0, -1 },
        { "ÉPI", 1, 0, -1 },
        { "über-33", 0, 1, -1 },
        // A protocol: the register names it, the delivery list does not show it.
        { "ÑANDÚ-44", 0, 0, -1 },
        { "andú-4421", 0, 0, -1 },
        // Dates and quantities as shown, found past the skipped scans.
        { "17/12/2026", 1, 0, 0 },
        { "10/01/2025", 0, 1, 0 },
        { "30/06/2025", 0, -1, 1 },
        { "65kg", 1, 0, 0 },
        { "7,65 kg", 0, 1, 0 },
        { "5,00 kg", 0, -1, 1 },
    };
    expect_found(numbers, "as made");
    expect_protocol_in_register("as made");

    execute_sql("INSERT INTO sales (id, customer_id, document_number, sale_date) VALUES (9999, "
                + std::to_string(m_supplier) + ", 'Ricevuta ZÜRICH-5521', '2026-12-18')");
    expect_found({ { "zürich-552", 1, -1, -1 } }, "added");
    execute_sql("UPDATE sales SET document_number = 'Ricevuta BERN-5521' WHERE id = 9999");
    expect_found({ { "zürich-552", 0, -1, -1 }, { "bern-552", 1, -1, -1 } }, "changed");
    execute_sql("DELETE FROM sales WHERE id = 9999");
    expect_found({ { "bern-552", 0, -1, -1 } }, "deleted");

    // Internal lots of two characters, the newer renumbered, then deleted and
    // its id given to a lot of another number.
    auto const internal_lot = [&](std::int64_t id, std::string const& number) {
        execute_sql("INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                    "unit_of_measure_id, status_id, created_by) SELECT "
                    + std::to_string(id) + ", 'short' || " + std::to_string(id) + ", supplier_id, '" + number
                    + "', food_id, 'internal', '', unit_of_measure_id, status_id, created_by FROM lots WHERE id = "
                    + std::to_string(lot_numbered("Partita-ÀLTO 0042/B"))
                    + "; INSERT INTO production_batches (batch_code, output_lot_id, production_date, "
                      "responsible_user_id) VALUES ('SHORT', "
                    + std::to_string(id) + ", '2026-01-01', " + std::to_string(m_user) + ")");
    };
    internal_lot(9998, "Éx");
    internal_lot(9999, "Qé");
    expect_found({ { "QÉ", -1, -1, -1, 1 }, { "é", -1, -1, -1, 2 }, { "q", -1, -1, -1, 1 } }, "two characters");
    std::vector<std::string> in_order;
    auto const listed = call("get_internal_lots", { { "limit", 10 }, { "search", "é" } });
    ASSERT_TRUE(listed);
    for (auto const& lot : *listed)
        in_order.push_back(lot["lot_number"].get<std::string>());
    EXPECT_EQ(in_order, (std::vector<std::string> { "Éx", "Qé" })) << "the number that begins with it first";
    execute_sql("UPDATE lots SET number = 'Kw' WHERE id = 9999");
    expect_found({ { "qé", -1, -1, -1, 0 }, { "KW", -1, -1, -1, 1 } }, "renumbered");
    execute_sql("DELETE FROM production_batches WHERE output_lot_id = 9999; DELETE FROM lots WHERE id = 9999");
    internal_lot(9999, "Xy");
    expect_found({ { "kw", -1, -1, -1, 0 }, { "xY", -1, -1, -1, 1 } }, "deleted and its id given again");

    execute_sql(testing::kEarlierSearchIndexes);
    auto const is_current = [&]() -> std::optional<bool> {
        auto connection = pool().acquire();
        if (!connection)
            return std::nullopt;
        auto const current = db::migrations::is_current(**connection);
        return current ? std::optional(*current) : std::nullopt;
    };
    EXPECT_EQ(is_current(), false);
    ASSERT_TRUE(db::migrations::run_migrations(pool()));
    EXPECT_EQ(is_current(), true) << "the earlier indexes are gone";
    expect_found(numbers, "in a file of an earlier version");
    expect_protocol_in_register("in a file of an earlier version");
    execute_sql("UPDATE lots SET number = 'Zw' WHERE id = 9999; UPDATE sales SET document_number = 'Ricevuta "
                "OSLO-5521' WHERE id = 1");
    expect_found({ { "xy", -1, -1, -1, 0 }, { "zW", -1, -1, -1, 1 }, { "oslo-552", 1, -1, -1 } },
                 "written in a file of an earlier version");
}

// The search functions themselves, on a connection of the program's pool,
// in the desktop language of each case.
TEST_F(ListSearchTest, SearchFunctionsFoldLettersAndReadShownForms)
{
    struct Case {
        std::string expression;
        std::string expected;
        std::string language { "it" };
    };
    std::vector<Case> const cases {
        { "'Caffè Società' LIKE '%CAFFÈ SOCIETÀ%' ESCAPE '\\'", "1" },
        { "'ΣΟΦΊΑ' LIKE '%σοφία%'", "1" },
        { "'caffe' LIKE '%caffè%'", "0" },
        { "'50%' LIKE '%0\\%%' ESCAPE '\\'", "1" },
        { "'500' LIKE '%0\\%%' ESCAPE '\\'", "0" },
        { "'a_b' LIKE '%\\_%' ESCAPE '\\'", "1" },
        { "'ab' LIKE '%\\_%' ESCAPE '\\'", "0" },
        { "quote('x' LIKE NULL)", "NULL" },
        { "shown_date_time_like('%17/12/2026%', '2026-12-17')", "1" },
        { "shown_date_time_like('%17.12.2026%', '2026-12-17 10:30:00')", "1" },
        { "shown_date_time_like('%12/2026%', '2026-12-03')", "1" },
        { "shown_date_time_like('%12/2026%', '2026-11-12')", "0" },
        { "shown_date_time_like('%7/12%', '2026-12-17')", "1" },
        { "shown_date_time_like('%7/12%', '2026-12-18')", "0" },
        { "shown_date_time_like('%/2026%', '2026-01-01')", "1" },
        { "shown_date_time_like('%2026-12-17%', '2026-12-17')", "0" },
        { "shown_number_like('%1500,00%', 1500)", "1" },
        { "shown_number_like('%1.500%', 1500)", "0" },
        { "shown_number_like('%765%', 7.65)", "0" },
        // A mark alone lies in what the row shows.
        { "shown_number_like('%,%', 7.65)", "1" },
        { "shown_date_time_like('%17/12/2026, 08:30%', '2026-12-17 08:30:00')", "1" },
        { "shown_date_time_like('%08:30%', '2026-12-17T08:30')", "1" },
        { "shown_date_time_like('%2026, 0%', '2026-12-17')", "0" },
        { "shown_date_time_like('%30:00%', '2026-12-17 08:30:00')", "0" },
        { "plain_number(0.1 + 0.2)", "0.30000000000000004" },
        { "quote(plain_number(NULL))", "NULL" },
        { "shown_word('qc-outcome-partial')", "PARZIALE" },
        { "shown_word('yes')", "Sì" },
        { "quote(shown_word('greeting'))", "NULL" },
        // English: month/day/year, a decimal point, so "." parts no date.
        { "shown_date_time_like('%12/17/2026%', '2026-12-17')", "1", "en" },
        { "shown_date_time_like('%12/17%', '2026-12-17')", "1", "en" },
        { "shown_date_time_like('%7/2026%', '2026-12-17')", "1", "en" },
        { "shown_date_time_like('%17/12/2026%', '2026-12-17')", "0", "en" },
        { "shown_date_time_like('%12.17.2026%', '2026-12-17')", "0", "en" },
        { "shown_number_like('%1500.00%', 1500)", "1", "en" },
        { "shown_number_like('%7,65%', 7.65)", "0", "en" },
        { "shown_date_time_like('%12/17/2026%', '2026-12-17 08:30:00')", "1", "en" },
        { "shown_date_time_like('%17.12.2026%', '2026-12-17 08:30:00')", "0", "en" },
        { "shown_date_time_like('%02:05 PM%', '2026-12-17 14:05:00')", "1", "en" },
        { "shown_date_time_like('%12/17/2026, 12:15 am%', '2026-12-17T00:15')", "1", "en" },
        { "shown_date_time_like('%2:05 AM%', '2026-12-17 14:05:00')", "0", "en" },
        { "shown_date_time_like('%14:05%', '2026-12-17 14:05:00')", "0", "en" },
        { "shown_word('qc-outcome-partial')", "PARTIAL", "en" },
        { "shown_word('no')", "No", "en" },
        // German: day.month.year ("/" read too, as in Italian), a decimal comma.
        { "shown_date_time_like('%17.12.2026%', '2026-12-17 10:30:00')", "1", "de" },
        { "shown_date_time_like('%12.2026%', '2026-12-03')", "1", "de" },
        { "shown_date_time_like('%12.2026%', '2026-11-12')", "0", "de" },
        { "shown_date_time_like('%17/12/2026%', '2026-12-17')", "1", "de" },
        { "shown_number_like('%7,65%', 7.65)", "1", "de" },
        { "shown_number_like('%7.65%', 7.65)", "0", "de" },
        { "shown_date_time_like('%17.12.2026, 08:30%', '2026-12-17 08:30:00')", "1", "de" },
        { "shown_word('qc-outcome-rejected')", "ABGELEHNT", "de" },
        // Spanish and French write dates and numbers as Italian does.
        { "shown_date_time_like('%17/12/2026%', '2026-12-17')", "1", "es" },
        { "shown_number_like('%7,65%', 7.65)", "1", "es" },
        { "shown_word('yes')", "Sí", "es" },
        { "shown_date_time_like('%12/2026%', '2026-12-03')", "1", "fr" },
        { "shown_date_time_like('%17/12/2026 08:30%', '2026-12-17 08:30:00')", "1", "fr" },
        { "shown_date_time_like('%2026, 08%', '2026-12-17 08:30:00')", "0", "fr" },
        { "shown_date_time_like('%08:30 AM%', '2026-12-17 08:30:00')", "0" },
        { "shown_number_like('%7,65%', 7.65)", "1", "fr" },
        { "shown_word('qc-outcome-accepted')", "ACCEPTÉ", "fr" },
        // A language with no locale file keeps the Italian forms and words.
        { "shown_date_time_like('%17/12/2026%', '2026-12-17')", "1", "xx" },
        { "shown_word('qc-outcome-partial')", "PARZIALE", "xx" },
    };
    auto connection = pool().acquire();
    ASSERT_TRUE(connection);
    for (auto const& c : cases) {
        set_desktop_language(c.language);
        auto const value = db::query_one<std::string>(**connection, "SELECT CAST(" + c.expression + " AS TEXT)",
                                                      db::read<std::string>);
        ASSERT_TRUE(value) << c.expression;
        EXPECT_EQ(*value, c.expected) << c.language << " " << c.expression;
    }
    auto const italian = db::shown_language_of("it", {});
    auto const english = db::shown_language_of("en", {});
    EXPECT_EQ(db::stored_date_time_patterns("12/20", italian),
              (std::vector<std::string> { "____-20-12%", "20__-12-__%" }));
    EXPECT_EQ(db::stored_date_time_patterns("12/20", english),
              (std::vector<std::string> { "____-12-20%", "20__-__-12%" }));
    EXPECT_TRUE(db::stored_date_time_patterns("2026", italian).empty())
        << "digits alone match the stored text as they are";
    EXPECT_TRUE(db::stored_date_time_patterns("1/2/3/4", italian).empty());
    EXPECT_EQ(db::stored_date_time_patterns("08:30", italian), (std::vector<std::string> { "____-__-___08:30%" }));
    EXPECT_EQ(db::stored_date_time_patterns("6, 1", italian), (std::vector<std::string> { "___6-__-___1%" }));
}

// The one rule every windowed list reads its window by.
TEST(WindowArgumentsTest, OneRuleForEveryList)
{
    struct Case {
        Json arguments;
        // The window as "offset+limit search", "whole" for the whole list,
        // or the refusal.
        std::string expected;
    };
    std::vector<Case> const cases {
        { Json::object(), "whole" },
        { { { "limit", 50 } }, "0+50 " },
        { { { "limit", 50 }, { "offset", 100 }, { "search", "  caffè " } }, "100+50 caffè" },
        { { { "limit", 500 } }, "0+200 " },
        { { { "limit", 1 } }, "0+1 " },
        { { { "limit", 0 } }, "invalid value: integer `0`, expected a `limit` of at least 1" },
        { { { "limit", -3 } }, "invalid value: integer `-3`, expected a `limit` of at least 1" },
        { { { "limit", 5 }, { "offset", -1 } }, "invalid value: integer `-1`, expected an `offset` of at least 0" },
        { { { "search", "a" } }, "`search` needs a `limit`: without one the whole list is answered" },
        { { { "search", "" } }, "`search` needs a `limit`: without one the whole list is answered" },
        { { { "offset", 0 } }, "`offset` needs a `limit`: without one the whole list is answered" },
        { { { "notAccepted", true } }, "`notAccepted` needs a `limit`: without one the whole list is answered" },
        { { { "limit", 5 }, { "notAccepted", true } }, "0+5 " },
        // The bound counts characters of the trimmed search, not bytes.
        { { { "limit", 5 }, { "search", " " + std::string(kMostSearchCharacters, 'x') + " " } },
          "0+5 " + std::string(kMostSearchCharacters, 'x') },
        { { { "limit", 5 }, { "search", repeated("è", kMostSearchCharacters) } },
          "0+5 " + repeated("è", kMostSearchCharacters) },
        { { { "limit", 5 }, { "search", std::string(kMostSearchCharacters + 1, 'x') } },
          "invalid length 501, expected a `search` of at most 500 characters" },
    };
    for (auto const& c : cases) {
        auto const query = records::read_json<QualityControlListQuery>(c.arguments);
        ASSERT_TRUE(query) << c.arguments.dump();
        auto const asked = window_of(*query);
        auto const described = !asked ? asked.error()
            : !*asked                 ? std::string("whole")
                                      : fmt::format("{}+{} {}", (*asked)->offset, (*asked)->limit, (*asked)->search);
        EXPECT_EQ(described, c.expected) << c.arguments.dump();
    }
    // A filter the whole list keeps to is no window argument.
    WarehouseSituationQuery supplier_only;
    supplier_only.supplier = "Molino Rossi";
    auto const whole = window_of(supplier_only);
    ASSERT_TRUE(whole);
    EXPECT_FALSE(*whole);
    WarehouseSituationQuery producer_only;
    producer_only.producer = "Molino Rossi";
    auto const refused = window_of(producer_only);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "`producer` needs a `limit`: without one the whole list is answered");
}

// Both doors refuse what the rule refuses, with the reason, and take what
// the pages send.
TEST_F(ListSearchTest, BothDoorsKeepTheWindowRule)
{
    struct Case {
        std::string command;
        Json arguments;
        // Part of the desktop refusal, or "" when the call is answered.
        std::string refusal;
    };
    std::vector<Case> const cases {
        { "get_recalls", { { "search", 5 } }, "invalid type: integer `5`, expected a string" },
        { "get_recalls", { { "offset", "x" } }, "invalid type: string \\\"x\\\", expected i64" },
        { "get_recalls", { { "limit", 0 } }, "expected a `limit` of at least 1" },
        { "get_sales", { { "limit", -3 } }, "expected a `limit` of at least 1" },
        { "get_qcs", { { "notAccepted", true } }, "`notAccepted` needs a `limit`" },
        { "get_qcs", { { "search", "QC" } }, "`search` needs a `limit`" },
        { "get_warehouse_situation", { { "producer", "Molino Rossi" } }, "`producer` needs a `limit`" },
        { "get_warehouse_situation", { { "supplier", "Molino Rossi" } }, "" },
        { "get_qcs", { { "notAccepted", true }, { "search", "" }, { "offset", 0 }, { "limit", 50 } }, "" },
        { "get_deliveries", Json::object(), "" },
    };
    for (auto const& c : cases) {
        auto const answer = call(c.command, c.arguments);
        if (c.refusal.empty()) {
            EXPECT_TRUE(answer) << c.command << " " << c.arguments.dump() << " " << answer.error().dump();
        } else {
            ASSERT_FALSE(answer) << c.command << " " << c.arguments.dump();
            EXPECT_NE(answer.error().dump().find(c.refusal), std::string::npos)
                << c.command << " " << c.arguments.dump() << " " << answer.error().dump();
        }
    }
    expect_replies({
        { Verb::get,
          "/api/recalls?limit=0",
          {},
          400,
          "Failed to deserialize query string: invalid value: integer `0`, expected a `limit` of at least 1" },
        { Verb::get,
          "/api/own-foods/qcs?notAccepted=true",
          {},
          400,
          "Failed to deserialize query string: `notAccepted` needs a `limit`: without one the whole list is answered" },
        { Verb::get, "/api/sales?search=V1", {}, 400, "Failed to deserialize query string: `search` needs a `limit`" },
        { Verb::get, "/api/recalls?offset=x&limit=5", {}, 400, "Failed to deserialize query string: invalid digit" },
        { Verb::get, "/api/sales?limit=5&search=V1", {}, 200, R"({"rows":[{"id":1,)" },
        { Verb::get, "/api/sales", {}, 200, R"([{"id":1,)" },
    });
}

// A pasted page of text as a search is refused at both doors before it
// costs the database anything, however many such calls come at once, while
// the reads of other callers go on answered: at the desktop with the reason,
// over the LAN with the reason in a 400 when the request fits the server's
// head limit and with 431 when it does not.
TEST_F(ListSearchTest, ALongSearchIsRefusedAtBothDoorsWhileOtherReadsGoOn)
{
    auto const pasted = std::string(64 * 1024, 'a');
    auto const fits_a_head = std::string(15 * 1024, 'a');
    auto const refusal = [](std::size_t characters) {
        return fmt::format("invalid length {}, expected a `search` of at most 500 characters", characters);
    };
    auto const lan_refusal = [&](std::string const& search) {
        auto const reply = lan_client().get("/api/deliveries?limit=50&search=" + search, m_token);
        return reply ? fmt::format("{} {}", reply->status, reply->body) : std::string("no reply");
    };
    constexpr int kCallsPerDoor = 5;
    std::vector<std::future<std::vector<std::string>>> long_searches;
    for (int caller = 0; caller < 3; ++caller) {
        long_searches.push_back(std::async(std::launch::async, [&] {
            std::vector<std::string> answers;
            for (int time = 0; time < kCallsPerDoor; ++time) {
                auto const desktop = call("get_deliveries", { { "limit", 50 }, { "search", pasted } });
                answers.push_back(desktop ? std::string("answered") : desktop.error().get<std::string>());
                answers.push_back(lan_refusal(fits_a_head));
                answers.push_back(lan_refusal(pasted));
            }
            return answers;
        }));
    }
    for (int time = 0; time < kCallsPerDoor; ++time)
        EXPECT_EQ(found("get_deliveries", "/api/deliveries", "Caffè"),
                  std::make_pair(std::int64_t { 1 }, std::int64_t { 1 }));
    for (auto& caller : long_searches) {
        auto const answers = caller.get();
        for (std::size_t at = 0; at < answers.size(); at += 3) {
            EXPECT_EQ(answers[at], "invalid args for command `get_deliveries`: " + refusal(pasted.size()));
            EXPECT_EQ(answers[at + 1], "400 Failed to deserialize query string: " + refusal(fits_a_head.size()));
            EXPECT_EQ(answers[at + 2], "431 ");
        }
    }
}

} // namespace
} // namespace quorbel
