/*
 * Checks the label formats and the data printed on a lot's label, first through the program's
 * commands and then over HTTP. The command tests prepare rows with plain SQL and compare the JSON
 * answered or the message of a refusal; the route test gives requests with the status and body
 * expected. Both kinds share the standard format and the rows of kLots. Statements in the case
 * tables add up within a test, so later cases build on what earlier ones wrote.
 */
#include "support/asset_test.hpp"
#include "support/mock_clock.hpp"
#include "support/route_test.hpp"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using commands::Json;

// The command test compares this parsed, so line breaks between members do not matter there. The
// route test expects its dumped text as the body, so a number's form, 60.0 or 60, counts too.
constexpr char const* kStandardFormat = R"({"id":1,"name":"Etichetta alimento 60x40","code":"LABEL_FOOD_60x40",
    "paper_width_mm":60.0,"paper_height_mm":40.0,"orientation":"portrait",
    "available_fields":"company_name,food_name,allergens,storage,lot_number,production_date,expiration_date"})";

// A pizza lot whose food has two allergens (linked out of name order) and
// a bread lot whose food has neither allergens nor storage limits.
constexpr char const* kLots = R"sql(
INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, storage_min_temp,
                   storage_max_temp, created_by) VALUES
    (1, '1', 'Pizza <margherita>', 1, 2, 1, 'IT', 0, 4.5, 1), (2, '2', 'Pane', 1, 2, 1, 'IT', NULL, NULL, 1);
INSERT INTO food_allergens (food_id, allergen_id) VALUES (1, 7), (1, 1);
INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, production_date, expiration_date,
                  unit_of_measure_id, status_id, created_by) VALUES
    (1, 'a', 1, 'L001', 1, 'internal', '2026-03-01', '2026-03-04', 1, 1, 1),
    (2, 'b', 1, 'L002', 2, 'internal', NULL, '', 1, 1, 1),
    (3, 'c', 1, 'L003', 99, 'internal', NULL, '', 1, 1, 1);
)sql";

class LabelTest : public testing::AssetTest { };

TEST_F(LabelTest, TheStandardFormatIsCreatedOnceOnAnEmptyTable)
{
    // The refused call must leave the table empty, which shows that the login is checked before
    // the format is created.
    log_out();
    EXPECT_EQ(refused("get_label_templates"), message("Nessun utente autenticato"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM label_templates"), 0);
    login_as_owner();

    EXPECT_EQ(ok("get_label_templates"), Json::array({ Json::parse(kStandardFormat) }));
    EXPECT_EQ(ok("get_label_templates").size(), 1U);
    // The answer has no template_data or created_by, so the stored row is read directly.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM label_templates WHERE template_data = '{}' AND created_by = "
                     + ok("get_logged_user")["id"].dump()),
              1);

    // Added second but first by name, so a list in order of insertion would fail.
    execute_sql("INSERT INTO label_templates (name, code, paper_width_mm, paper_height_mm, orientation, "
                "available_fields, active, created_by) VALUES ('Barattolo 50x30', 'B', 50, 30, 'portrait', '', 1, 1)");
    std::vector<std::string> names;
    for (auto const& format : ok("get_label_templates"))
        names.push_back(format["name"].get<std::string>());
    EXPECT_EQ(names, (std::vector<std::string> { "Barattolo 50x30", "Etichetta alimento 60x40" })) << "by name";

    // With both rows inactive the list is empty but the table is not. Creating the format depends
    // on the table having no rows, not on the list being empty.
    execute_sql("UPDATE label_templates SET active = 0");
    EXPECT_EQ(ok("get_label_templates"), Json::array()) << "inactive formats are not seeded again";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM label_templates"), 2);
}

TEST_F(LabelTest, TheLabelNamesTheOwnerCompanyTheFoodAndTheLot)
{
    execute_sql(kLots);
    // Read before the test adds a company, hence the null name. A NULL production date stays null,
    // while the empty expiration date stays an empty string.
    EXPECT_EQ(ok("get_label_data", { { "lotId", 2 } }), Json::parse(R"({"company_name":null,"food_name":"Pane",
        "allergens":[],"storage_min_temp":null,"storage_max_temp":null,"lot_number":"L002",
        "production_date":null,"expiration_date":"","lot_state":"active"})"));

    struct Case {
        char const* label;
        char const* sql;
        Json company;
    };
    // Order matters: the first case adds the companies, where 10 is passed over for its empty name
    // and 11 is taken. The second inserts the setting that the third changes to 99, which brings
    // the answer back to 11.
    std::vector<Case> const cases {
        { "the first internal company with a name", R"sql(
            INSERT INTO companies (id, company_type, legal_name, created_by) VALUES
                (10, 'internal', '', 1), (11, 'internal', 'Forno Vecchio', 1), (12, 'internal', 'Forno Nuovo', 1),
                (13, 'customer', 'Bar', 1))sql",
          "Forno Vecchio" },
        { "the owner company of the settings wins",
          "INSERT INTO configurations (key, value) VALUES ('company_id', '12')", "Forno Nuovo" },
        { "an owner setting naming no company falls back",
          "UPDATE configurations SET value = '99' WHERE key = 'company_id'", "Forno Vecchio" },
    };
    for (auto const& c : cases) {
        execute_sql(c.sql);
        EXPECT_EQ(ok("get_label_data", { { "lotId", 1 } })["company_name"], c.company) << c.label;
    }

    auto const pizza = ok("get_label_data", { { "lotId", 1 } });
    EXPECT_EQ(pizza["allergens"], Json::parse(R"(["Glutine","Latte"])"));
    EXPECT_EQ(pizza["food_name"], Json("Pizza <margherita>"));
    // Zero is a real limit and must not be answered as null, as the missing limit of lot 2 is.
    EXPECT_EQ(pizza["storage_min_temp"], Json(0.0));
    EXPECT_EQ(pizza["storage_max_temp"], Json(4.5));
    EXPECT_EQ(pizza["production_date"], Json("2026-03-01"));

    auto const database_error = message("Si è verificato un errore di lettura nella base di dati");
    EXPECT_EQ(refused("get_label_data", { { "lotId", 404 } }), database_error) << "no such lot";
    // Lot 3 exists but points to food 99, which kLots does not add. The answer is the same error
    // as for an unknown lot, not a label with gaps.
    EXPECT_EQ(refused("get_label_data", { { "lotId", 3 } }), database_error) << "no such food";
}

TEST_F(LabelTest, TheLabelTellsTheLotsStateWithAPassedExpiryAsExpired)
{
    using namespace std::chrono;
    // Lot 1 expires on this very day and must still be active at 23:00 UTC. Counted one hour ahead
    // of UTC, the date would already be 5 March and the lot expired.
    testing::FixedClock const clock(testing::utc_moment(2026y / March / 4d, hours(23)));
    execute_sql(kLots);
    struct Case {
        char const* label;
        char const* sql;
        int lot_id;
        char const* state;
    };
    // The recalled case relies on the one before it: lot 1 still has the expiry of 3 March, so
    // both states apply and the recall must win.
    std::vector<Case> const cases {
        { "expiring today", "", 1, "active" },
        { "no expiry", "", 2, "active" },
        { "expired yesterday", "UPDATE lots SET expiration_date = '2026-03-03' WHERE id = 1", 1, "expired" },
        { "recalled wins over expired", "UPDATE lots SET status_id = 5 WHERE id = 1", 1, "recalled" },
        { "blocked", "UPDATE lots SET status_id = 4 WHERE id = 2", 2, "blocked" },
    };
    for (auto const& c : cases) {
        execute_sql(c.sql);
        EXPECT_EQ(ok("get_label_data", { { "lotId", c.lot_id } })["lot_state"], Json(c.state)) << c.label;
    }
}

class LabelRoutesTest : public testing::RouteTest { };

TEST_F(LabelRoutesTest, FormatsAndLabelDataOverTheLan)
{
    execute_sql(kLots);
    using Verb = testing::http::verb;
    // The first request finds no format and gets the one created on reading. An unknown lot
    // answers 500 here, not 404, and a lot id that is no number answers 400.
    run({
        { Verb::get, "/api/own-foods/label-templates", "", 200,
          std::string("[") + Json::parse(kStandardFormat).dump() + "]", testing::kJsonType },
        { Verb::get, "/api/own-foods/labels/404", "", 500, "Database error" },
        { Verb::get, "/api/own-foods/labels/due", "", 400, "", testing::kTextType, true },
        { Verb::get, "/api/own-foods/labels/2", "", 401, "Accesso non autorizzato", testing::kTextType, false, false },
    });
    // The path refused with 401 above now answers, so that refusal was about access and not about
    // the lot.
    EXPECT_EQ(json_of("/api/own-foods/labels/2")["lot_number"], Json("L002"));
}

} // namespace
} // namespace quorbel
