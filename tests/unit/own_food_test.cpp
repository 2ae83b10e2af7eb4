/*
 * Checks recipes and production runs from the request to the SQLite rows, through the desktop
 * commands and through the LAN routes. The three bought foods of kRegistries underlie the tests: a
 * recipe names them as components, a run takes them from lots and records an output lot, a batch
 * and ledger movements. The recipe fixture is extended by the production fixture, which also
 * caches the owner company that a desktop run needs, while the route fixture works on the same
 * registries over the LAN. Stock is read as a sum over the ledger, and refusals are checked by
 * comparing row counts taken before and after.
 */
#include "services/own_food_service.hpp"
#include "support/lan_route_test.hpp"
#include "support/mock_clock.hpp"

#include "web/piecewise_body.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace quorbel {
namespace {

using commands::Json;
using Verb = testing::http::verb;
using namespace std::chrono_literals;
using std::chrono::March;

// Units, an owner company and three bought foods: Farina (kg), Latte (l) and
// Uova (pz), with Latte carrying the milk allergen.
constexpr char const* kRegistries = R"(
        INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES
            (1, 'KG', 'Chilogrammo', 'kg', 'massa'), (2, 'L', 'Litro', 'l', 'volume'), (3, 'PZ', 'Pezzo', 'pz', 'numero');
        INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (1, 'owner', 'Forno Rossi', 1);
        INSERT INTO configurations (key, value) VALUES ('company_id', '1');
        INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by)
        VALUES (1, '800001', 'Farina', 1, 1, 1, 'IT', 1), (2, '800002', 'Latte', 2, 1, 1, 'IT', 1),
               (3, '800003', 'Uova', 3, 1, 1, 'IT', 1);
        INSERT INTO food_allergens (food_id, allergen_id) VALUES (2, 7);)";

// Builds a full recipe. `extra` is merged last, so it can add optional fields such as sale_price
// and also replace the defaults, as the update tests do with `id`. The default id 0 suits a
// creation, which ignores it, but an update that sends it is refused.
Json recipe_record(std::string name, Json components, Json allergens, Json extra = Json::object())
{
    Json recipe { { "id", 0 },
                  { "name", std::move(name) },
                  { "gtin", "" },
                  { "default_unit_of_measure_id", 1 },
                  { "components", std::move(components) },
                  { "allergen_ids", std::move(allergens) } };
    recipe.update(extra);
    return recipe;
}

// Unit 9 is none of the three that kRegistries inserts. The answer must carry the food's own unit,
// so component(1, 0.2) comes back in kg, unit 1.
Json component(std::int64_t food_id, double quantity)
{
    return { { "food_id", food_id }, { "quantity", quantity }, { "unit_of_measure_id", 9 } };
}

class OwnFoodTest : public testing::AssetTest {
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        // Runs after the base set-up because the rows refer to user 1, category 1 and allergen 7,
        // which kRegistries does not insert itself.
        execute_sql(kRegistries);
    }

    Json create(Json recipe) { return ok("create_recipe", { { "recipe", std::move(recipe) } }); }
};

TEST_F(OwnFoodTest, LookupsComeOrderedAndWithoutDescriptions)
{
    // The emptied table must come back as an empty array. The added technique has a sort order
    // that another one already uses, so that the name has to decide between them.
    execute_sql("DELETE FROM menu_categories; INSERT INTO cooking_techniques (id, name, sort_order) VALUES (20, "
                "'Affumicatura', 1)");
    auto const lookups = ok("get_recipe_process_lookups");
    // The entry is compared whole, so a sort order or a description added to a lookup would fail
    // here.
    EXPECT_EQ(lookups["cooking_types"][0], Json({ { "id", 1 }, { "name", "Forno statico" } }));
    EXPECT_EQ(lookups["menu_categories"], Json::array());
    // Equal sort orders fall back to the name.
    EXPECT_EQ(lookups["cooking_techniques"][0]["name"], "Affumicatura");
    EXPECT_EQ(lookups["cooking_techniques"][1]["name"], "Crudo");

    auto const categories = ok("get_food_categories");
    EXPECT_EQ(categories[1],
              Json({ { "id", 2 }, { "name", "food" }, { "description", "Prodotto finito di produzione propria" } }));
    execute_sql("UPDATE food_categories SET description = NULL WHERE id = 2");
    EXPECT_EQ(ok("get_food_categories")[1]["description"], nullptr);
}

TEST_F(OwnFoodTest, RecipeIsCreatedAndReadBackWithNamesAndFoodUnits)
{
    // The components are sent as Latte, Uova, Farina, an order that differs from the one by name,
    // so the sorting of the answer shows. Numbers such as id 7 and unit 9 are sent to be
    // disregarded: the id comes from the table and the unit from the food.
    auto const saved = create(recipe_record(
        "Crema", { component(2, 0.5), component(3, 4), component(1, 0.2) }, { 7, 3 },
        { { "id", 7 },
          { "storage_min_temp", 4 },
          { "sale_price", 3.5 },
          { "process_params", { { "porzioni", 4 }, { "tipo_cottura_id", 2 }, { "tecnica_cottura_id", 3 } } } }));
    // The table holds this one recipe, so no WHERE is needed.
    auto const id = scalar("SELECT id FROM recipe");
    EXPECT_EQ(saved["id"], id) << "the record's id is ignored by creation";
    EXPECT_EQ(saved["um_symbol"], "kg");
    EXPECT_EQ(saved["storage_min_temp"], 4.0);
    // Components by food name, each in its food's unit whatever the sender said.
    EXPECT_EQ(saved["components"][0],
              Json({ { "food_id", 1 },
                     { "food_name", "Farina" },
                     { "gtin", "800001" },
                     { "quantity", 0.2 },
                     { "unit_of_measure_id", 1 },
                     { "um_name", "Chilogrammo" },
                     { "um_symbol", "kg" } }));
    EXPECT_EQ(saved["components"][2]["food_name"], "Uova");
    EXPECT_EQ(saved["allergens"], Json::parse(R"([{"allergen_id":7,"name":"Latte"},{"allergen_id":3,"name":"Uova"}])"));
    auto const& process = saved["process_params"];
    EXPECT_EQ(process["porzioni"], 4);
    EXPECT_EQ(process["tipo_cottura_name"], "Forno ventilato");
    EXPECT_EQ(process["tecnica_cottura_name"], "Cottura a vapore");
    // A process value that was not sent reads as null beside those that were.
    EXPECT_EQ(process["maturazione_ore"], nullptr);

    // R and 14 digits, the length of a date and time down to the second.
    EXPECT_TRUE(std::regex_match(query_text("SELECT identifier FROM recipe"), std::regex("R[0-9]{14}")));
    // Creation, list and read by id must agree on the whole record, names included, so a field
    // added to one of them has to be added to the others.
    EXPECT_EQ(ok("get_recipes"), Json::array({ saved }));
    EXPECT_EQ(ok("get_recipe_by_id", { { "recipeId", id } }), saved);
    EXPECT_EQ(refused("get_recipe_by_id", { { "recipeId", 999 } }), Json("La ricetta specificata non esiste"));

    // The id is set by SQL to one that no lookup entry has. The recipe must still be found, so the
    // lookup may not act as a filter on the recipes.
    execute_sql("UPDATE recipe SET tecnica_cottura_id = 99");
    auto const unnamed = ok("get_recipe_by_id", { { "recipeId", id } })["process_params"];
    EXPECT_EQ(unnamed["tecnica_cottura_id"], 99);
    EXPECT_EQ(unnamed["tecnica_cottura_name"], nullptr) << "an id without a lookup entry keeps a null name";
}

TEST_F(OwnFoodTest, RecipesMadeInOneSecondGetDistinctIdentifiers)
{
    // Recipes made in a tight loop normally fall in the same second, where an identifier made of
    // the time alone would repeat.
    for (int i = 0; i < 3; ++i)
        create(recipe_record("Pane " + std::to_string(i), Json::array(), Json::array()));
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT identifier) FROM recipe"), 3);
    // R with 14 digits is 15 characters long. The length 17 leaves room for a two-character ending
    // that keeps a repeated time apart. The pattern itself checks only the R and the first digit.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recipe WHERE identifier GLOB 'R[0-9]*' AND length(identifier) IN (15, 17)"),
              3);
}

TEST_F(OwnFoodTest, UpdateReplacesEverythingButIdentifierAndAuthor)
{
    auto const saved = create(recipe_record("Crema", { component(2, 0.5) }, { 7 },
                                            { { "sale_price", 3.5 }, { "process_params", { { "porzioni", 4 } } } }));
    auto const id = saved["id"].get<std::int64_t>();
    auto const identifier = query_text("SELECT identifier FROM recipe");

    // The request leaves out the price and the process values, sends no allergens and replaces the
    // components. An update stores the record as sent, so a caller that sends only the fields it
    // changed loses the rest.
    auto const updated = ok("update_recipe",
                            { { "recipe",
                                recipe_record("Crema pasticcera", { component(1, 1), component(1, 2) }, Json::array(),
                                              { { "id", id } }) } });
    EXPECT_EQ(updated["name"], "Crema pasticcera");
    EXPECT_EQ(updated["sale_price"], nullptr) << "an absent price clears it";
    EXPECT_EQ(updated["process_params"]["porzioni"], nullptr);
    EXPECT_EQ(updated["allergens"], Json::array());
    EXPECT_EQ(updated["components"].size(), 2U) << "the same food twice is kept as sent";
    EXPECT_EQ(query_text("SELECT identifier FROM recipe"), identifier);
    EXPECT_NE(query_text("SELECT updated_at FROM recipe"), "");
}

TEST_F(OwnFoodTest, BadUpdatesWriteNothing)
{
    // The one component and the one allergen stored here are what the counts at the end expect to
    // find unchanged.
    auto const id = create(recipe_record("Crema", { component(2, 0.5) }, { 7 }))["id"].get<std::int64_t>();
    // The default id 0 has a refusal text of its own, apart from that of an id that no recipe has.
    EXPECT_EQ(refused("update_recipe", { { "recipe", recipe_record("X", Json::array(), Json::array()) } }),
              Json("ID ricetta non valido per l'aggiornamento"));
    // An unknown recipe is refused before any link row is written for it.
    EXPECT_EQ(refused("update_recipe",
                      { { "recipe", recipe_record("X", { component(1, 1) }, { 1 }, { { "id", id + 1 } }) } }),
              Json("La ricetta specificata non esiste"));
    // A food that does not exist fails at its row; the recipe keeps its old links.
    EXPECT_EQ(
        refused("update_recipe",
                { { "recipe",
                    recipe_record("X", { component(1, 1), component(99, 1) }, Json::array(), { { "id", id } }) } }),
        Json("Si è verificato un errore di lettura nella base di dati"));
    // The last request carried another name, a valid first component and no allergens. Had its
    // first steps stayed, the name would read X or the allergen link would be gone, so these
    // checks show that the update is undone as a whole.
    EXPECT_EQ(query_text("SELECT name FROM recipe"), "Crema");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recipe_foods"), 1);
    // Looks for links left behind by the request that named id + 1.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recipe_foods WHERE recipe_id <> " + std::to_string(id)), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recipe_allergens"), 1);
    // The refusal is also logged, under the command's name and with the kind of error around the
    // text. The user sees the text alone.
    EXPECT_NE(log_text().find("[quorbel_lib::commands::own_food_commands][ERROR] update_recipe error: Validation(\"La "
                              "ricetta specificata non esiste\")"),
              std::string::npos);

    log_out();
    EXPECT_EQ(refused("create_recipe", { { "recipe", recipe_record("Y", Json::array(), Json::array()) } }),
              Json("Nessun utente autenticato"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recipe"), 1);
}

// Recipes, lots and runs over the registries above, with the owner company
// cached as the pages leave it.
class ProductionTest : public OwnFoodTest {
protected:
    void SetUp() override
    {
        OwnFoodTest::SetUp();
        // Called for its effect: reading the owner company puts it in the cache. With an empty
        // cache a desktop run is refused with "Nessuna company memorizzata".
        ok("get_owner_company_data");
        // request() names storage unit 5, and a run that names a unit without a row is refused.
        execute_sql("INSERT INTO storage_units (id, code, name, created_by) VALUES (5, 'FR1', 'Frigo', 1)");
    }

    // A received lot holding `quantity`; "" is no expiry.
    std::int64_t add_lot(std::int64_t food_id, std::string const& number, std::string const& expiry, double quantity,
                         int status_id = 1)
    {
        // Lot and movement take the food's own unit, so the sums of the ledger can be compared
        // with the recipe's quantities without conversion.
        auto const unit = scalar("SELECT default_unit_of_measure_id FROM foods WHERE id = " + std::to_string(food_id));
        // The number also forms the lot's uuid, so the lots of one test should have different
        // numbers.
        execute_sql("INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                    "unit_of_measure_id, status_id, created_by) VALUES ('u-"
                    + number + "', 1, '" + number + "', " + std::to_string(food_id) + ", 'incoming', '" + expiry + "', "
                    + std::to_string(unit) + ", " + std::to_string(status_id) + ", 1)");
        // New rows get the highest id, so the maximum is the lot just inserted.
        auto const lot = scalar("SELECT MAX(id) FROM lots");
        // A quantity of 0 writes no movement and leaves a lot that exists with empty stock, as U-3
        // and F-EMPTY do in the tests below.
        if (quantity > 0)
            execute_sql("INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, "
                        "movement_date, origin_id, origin_kind, created_by, updated_at, updated_by) VALUES ("
                        + std::to_string(lot) + ", 'incoming', " + std::to_string(quantity) + ", "
                        + std::to_string(unit)
                        + ", '2025-01-01 08:00:00', 1, 'delivery_document', 1, "
                          "'2025-01-01 08:00:00', 1)");
        return lot;
    }

    // Sums the lot's ledger: incoming goods and production output count as plus, any other
    // movement type as minus. TOTAL gives 0.0 when there are no rows, where SUM would give NULL,
    // so the text can be converted for a lot without movements too. A lot with 4 received and 2
    // consumed yields 2.0.
    double balance(std::int64_t lot) const
    {
        return std::stod(query_text("SELECT TOTAL(CASE WHEN movement_type IN ('incoming', 'production_output') "
                                    "THEN quantity ELSE -quantity END) FROM inventory_movements WHERE lot_id = "
                                    + std::to_string(lot)));
    }

    // Saves a recipe "Torta" made in unit 1 and returns its id. Component quantities are per unit
    // produced: component(1, 2) in a run of 1.5 needs 3 kg of Farina.
    std::int64_t recipe(Json components, Json allergens = Json::array())
    {
        return create(recipe_record("Torta", std::move(components), std::move(allergens)))["id"].get<std::int64_t>();
    }

    // A complete run request dated 2025-03-01. The blank food name makes the run take the recipe's
    // name. `chosen` also sets the selection mode: null means automatic, while an array, even an
    // empty one, means that the lots are chosen by hand.
    static Json request(std::int64_t recipe_id, double quantity, Json chosen = Json(nullptr))
    {
        return { { "recipe_id", recipe_id },
                 { "food_type", "alimento" },
                 { "food_name", "  " },
                 { "quantity", quantity },
                 { "unit_of_measure_id", 1 },
                 { "production_date", "2025-03-01" },
                 { "expiration_date", "2025-03-10" },
                 { "status_id", 3 },
                 { "storage_unit_id", 5 },
                 { "manual_lot_selection", !chosen.is_null() },
                 { "selected_lots", chosen.is_null() ? Json::array() : chosen } };
    }

    // `quantity` is what to take from this lot. With 0 or less the run takes what the component
    // needs.
    static Json choice(std::int64_t food_id, double quantity, std::int64_t lot_id)
    {
        return { { "food_id", food_id }, { "quantity", quantity }, { "lot_id", lot_id } };
    }

    Json produce(Json production) { return ok("execute_production", { { "request", std::move(production) } }); }
    Json refuse(Json production) { return refused("execute_production", { { "request", std::move(production) } }); }

    // Row counts of every table a run writes, to prove a refusal wrote nothing.
    std::string written() const
    {
        // The count of foods must stay first, since the deletion test splits this text at its
        // first blank. Counts do not show a changed quantity, so tests that care about stock read
        // balance() as well.
        return query_text("SELECT (SELECT COUNT(*) FROM foods) || ' ' || (SELECT COUNT(*) FROM food_allergens) || ' ' "
                          "|| (SELECT COUNT(*) FROM lots) || ' ' || (SELECT COUNT(*) FROM inventory_movements) || ' ' "
                          "|| (SELECT COUNT(*) FROM production_batches) || ' ' "
                          "|| (SELECT COUNT(*) FROM production_batch_ingredients) || ' ' "
                          "|| (SELECT COUNT(*) FROM lot_storage)");
    }
};

TEST_F(ProductionTest, RunTakesFirstExpiringLotsAndRecordsEverything)
{
    // The lots go in as F-B, F-Z, F-A, F-0, so neither the order of insertion nor the number alone
    // gives the order expected below. F-0 has the lowest number but the latest date and must stay
    // untouched.
    auto const dated_b = add_lot(1, "F-B", "2030-01-10", 4);
    auto const undated = add_lot(1, "F-Z", "", 1);
    auto const dated_a = add_lot(1, "F-A", "2030-01-10", 4);
    auto const later = add_lot(1, "F-0", "2031-01-01", 9);
    auto const milk = add_lot(2, "M-1", "2030-01-01", 2);
    // A run of 1.5 needs 1.5 x 2 = 3 kg of Farina and 1.5 x 0.5 = 0.75 l of Latte. The flour comes
    // from F-Z (1) and F-A (2 of its 4), and the milk leaves 1.25 of 2.
    auto const id = recipe({ component(1, 2), component(2, 0.5) }, { 7 });

    auto const result = produce(request(id, 1.5));
    // No expiry sorts first, then equal dates by number.
    auto const& used = result["used_ingredients"];
    // The entries are read by index from here on, so a different size has to end the test.
    ASSERT_EQ(used.size(), 3U);
    EXPECT_EQ(used[0],
              Json({ { "food_id", 1 },
                     { "food_name", "Farina" },
                     { "lot_id", undated },
                     { "lot_number", "F-Z" },
                     { "quantity", 1.0 },
                     { "unit_of_measure_id", 1 },
                     { "um_symbol", "kg" } }));
    EXPECT_EQ(used[1]["lot_id"], dated_a);
    EXPECT_EQ(used[1]["quantity"], 2.0);
    EXPECT_EQ(used[2]["lot_id"], milk);
    EXPECT_EQ(balance(undated), 0.0);
    EXPECT_EQ(balance(dated_a), 2.0);
    EXPECT_EQ(balance(dated_b), 4.0);
    EXPECT_EQ(balance(later), 9.0);
    EXPECT_EQ(balance(milk), 1.25);

    auto const lot = result["output_lot_id"].get<std::int64_t>();
    auto const batch = result["batch_id"].get<std::int64_t>();
    EXPECT_EQ(result["food_name"], "Torta") << "a blank name takes the recipe's";
    EXPECT_EQ(result["storage_unit_id"], 5);
    EXPECT_TRUE(std::regex_match(result["output_lot_number"].get<std::string>(), std::regex("L[0-9]{14}")));
    EXPECT_TRUE(std::regex_match(result["batch_code"].get<std::string>(), std::regex("PROD-[0-9]{8}-[0-9]{6}")));
    EXPECT_EQ(balance(lot), 1.5);
    // The request asked for status 3, yet the output lot is stored with status 1. Its supplier has
    // the id of the owner company, and its expiry is the one sent.
    EXPECT_EQ(
        query_text(
            "SELECT lot_type || ' ' || status_id || ' ' || supplier_id || ' ' || expiration_date FROM lots WHERE id = "
            + std::to_string(lot)),
        "internal 1 1 2025-03-10");
    // The whole output is placed in the storage unit that the request named.
    EXPECT_EQ(
        query_text("SELECT storage_unit_id || ' ' || quantity FROM lot_storage WHERE lot_id = " + std::to_string(lot)),
        "5 1.5");
    // The links follow the order of consumption. SQLite writes the real numbers with a decimal
    // part, hence 1.0 and 2.0.
    EXPECT_EQ(query_text("SELECT group_concat(source_lot_id || ':' || quantity, ' ') FROM production_batch_ingredients "
                         "WHERE production_batch_id = "
                         + std::to_string(batch)),
              std::to_string(undated) + ":1.0 " + std::to_string(dated_a) + ":2.0 " + std::to_string(milk) + ":0.75");
    // Three consumptions and one output, all carrying the batch as their origin.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM inventory_movements WHERE origin_kind = 'production_batch' AND origin_id = "
                     + std::to_string(batch)),
              4);
    // The first run creates the product food, in category 2 and tied to the recipe by
    // source_recipe_id. That link is how the second run finds it again.
    EXPECT_EQ(query_text("SELECT name || ' ' || internal_production || ' ' || category_id || ' ' || country || ' ' || "
                         "source_recipe_id "
                         "FROM foods WHERE source_recipe_id IS NOT NULL"),
              "Torta 1 2 IT " + std::to_string(id));
    auto const product = scalar("SELECT id FROM foods WHERE source_recipe_id IS NOT NULL");
    EXPECT_EQ(scalar("SELECT allergen_id FROM food_allergens WHERE food_id = " + std::to_string(product)), 7);

    // The second run, in the same second, renames the product only and keeps its codes unique.
    execute_sql("INSERT INTO recipe_allergens (recipe_id, allergen_id) VALUES (" + std::to_string(id) + ", 1)");
    auto again = request(id, 0.5);
    // The blanks around the name are sent on purpose: the stored name must come without them.
    again["food_name"] = " Torta della casa ";
    auto const second = produce(again);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM foods WHERE source_recipe_id IS NOT NULL"), 1);
    EXPECT_EQ(query_text("SELECT name FROM foods WHERE id = " + std::to_string(product)), "Torta della casa");
    // The recipe gained allergen 1 after the product was made, but the product still has one
    // allergen. A later run changes its name and leaves its allergens alone.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM food_allergens WHERE food_id = " + std::to_string(product)), 1);
    // Both runs can fall in the same second, so their codes cannot rest on the time alone.
    EXPECT_NE(second["output_lot_number"], result["output_lot_number"]);
    EXPECT_NE(second["batch_code"], result["batch_code"]);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT number) FROM lots WHERE lot_type = 'internal'"), 2);
}

TEST_F(ProductionTest, ShortfallRollsBackEveryComponent)
{
    auto const flour = add_lot(1, "F-1", "2030-01-01", 10);
    add_lot(3, "U-1", "2030-01-01", 2);
    add_lot(3, "U-2", "2030-01-01", 1, 4); // blocked
    add_lot(3, "U-3", "2030-01-01", 0);
    // A run of 2 needs 2 kg of Farina, which is there, and 4 pz of Uova. Of those only U-1 counts,
    // with 2: U-2 is blocked and U-3 is empty, so 2.00 are missing.
    auto const id = recipe({ component(1, 1), component(3, 2) });
    auto const before = written();
    // Uova comes last by name, after Farina was consumed in the transaction.
    EXPECT_EQ(refuse(request(id, 2)),
              Json("Fabbisogno non coperto per 'Uova': servono 4.00 pz, disponibile 2.00 pz, mancano 2.00 pz. "
                   "Produzione bloccata."));
    EXPECT_EQ(written(), before);
    // The flour had already been taken when Uova fell short. Its full balance shows that the
    // consumption was undone with the rest.
    EXPECT_EQ(balance(flour), 10.0);
    EXPECT_NE(
        log_text().find("[quorbel_lib::commands::own_food_commands][ERROR] execute_production error: Validation("),
        std::string::npos);
}

TEST_F(ProductionTest, SameFoodTwiceNeverTakesALotTwice)
{
    auto const flour = add_lot(1, "F-1", "2030-01-01", 1.5);
    // The recipe lists Farina twice, 1 kg each, against a single lot of 1.5.
    auto const id = recipe({ component(1, 1), component(1, 1) });
    auto const before = written();
    // The first component takes 1 kg and leaves 0.5, so the second is refused over 0.50 missing.
    // Were the stock read afresh for each component, both would seem covered and the lot would go
    // below zero.
    EXPECT_EQ(refuse(request(id, 1)),
              Json("Fabbisogno non coperto per 'Farina': servono 1.00 kg, disponibile 0.50 kg, mancano 0.50 kg. "
                   "Produzione bloccata."));
    EXPECT_EQ(written(), before);

    // Within the tolerance the run goes on with what there is.
    auto const used = produce(request(id, 0.7503))["used_ingredients"];
    // Each component needs 0.7503, together 1.5006 out of 1.5. The second finds 0.7497, lacks only
    // 0.0006 and takes what is left, so both are listed as used.
    EXPECT_EQ(used.size(), 2U);
    // The remainder comes from sums of floating-point numbers, hence a comparison with a margin.
    EXPECT_NEAR(balance(flour), 0.0, 1e-12);
}

TEST_F(ProductionTest, ChosenLotsAreEachCheckedBeforeAnythingIsWritten)
{
    auto const flour_a = add_lot(1, "F-A", "2030-01-01", 2);
    auto const flour_b = add_lot(1, "F-B", "2030-02-01", 3);
    auto const blocked = add_lot(1, "F-X", "2030-01-01", 5, 4);
    auto const milk = add_lot(2, "M-1", "2030-01-01", 5);
    // The cases run a quantity of 2, which needs 2 kg of Farina and 1 l of Latte.
    auto const id = recipe({ component(1, 1), component(2, 0.5) });

    struct Case {
        char const* label;
        Json chosen;
        std::string message;
    };
    // Writes the refusal for a need of 2.00 kg. The missing amount is worked out for "0.00" and
    // "1.00" available; any other argument would give a text whose numbers do not add up.
    auto const shortfall = [](char const* available) {
        return std::string("Fabbisogno non coperto per 'Farina': servono 2.00 kg, disponibile ") + available
            + " kg, mancano " + (std::string(available) == "0.00" ? "2.00" : "1.00") + " kg. Produzione bloccata.";
    };
    // A lot id of 0 counts as no choice. A lot that is blocked or belongs to another food counts
    // as a lot with nothing available. When the same lot is chosen twice, the first choice takes
    // all 2 kg of F-A, so the second, for 1 kg, finds 0.00. A choice for a food that the recipe
    // lacks is refused by the lot's id.
    std::vector<Case> const cases {
        { "no lot for Farina",
          { choice(2, 1, milk) },
          "Fabbisogno non coperto per 'Farina': nessun lotto selezionato. Produzione bloccata." },
        { "no lot id",
          { choice(1, 2, 0), choice(2, 1, milk) },
          "Fabbisogno non coperto per 'Farina': nessun lotto selezionato. Produzione bloccata." },
        { "a lot of another food", { choice(1, 2, milk), choice(2, 1, milk) }, shortfall("0.00") },
        { "a blocked lot", { choice(1, 2, blocked), choice(2, 1, milk) }, shortfall("0.00") },
        { "the same lot twice",
          { choice(1, 2, flour_a), choice(1, 1, flour_a), choice(2, 1, milk) },
          "Fabbisogno non coperto per 'Farina': servono 1.00 kg, disponibile 0.00 kg, mancano 1.00 kg. Produzione "
          "bloccata." },
        { "a second lot of another food",
          { choice(1, 2, flour_a), choice(1, 1, milk), choice(2, 1, milk) },
          "Fabbisogno non coperto per 'Farina': servono 1.00 kg, disponibile 0.00 kg, mancano 1.00 kg. Produzione "
          "bloccata." },
        { "a food outside the recipe",
          { choice(1, 2, flour_a), choice(2, 1, milk), choice(3, 1, flour_b) },
          "Il lotto selezionato (id " + std::to_string(flour_b)
              + ") non è di un ingrediente della ricetta. Produzione bloccata." },
    };
    auto const before = written();
    for (auto const& c : cases)
        EXPECT_EQ(refuse(request(id, 2, c.chosen)), Json(c.message)) << c.label;
    // One comparison after the loop covers every case, including those whose first choice was
    // valid and whose second was refused.
    EXPECT_EQ(written(), before);

    // Two lots for one food, and a quantity 0 that gives what the component needs.
    auto const used = produce(
        request(id, 2, { choice(1, 1.5, flour_a), choice(1, 0.5, flour_b), choice(2, 0, milk) }))["used_ingredients"];
    // 1.5 from F-A and 0.5 from F-B cover the 2 kg of Farina. The milk was sent with 0 and gives 2
    // x 0.5 = 1, from 5 down to 4.
    ASSERT_EQ(used.size(), 3U);
    EXPECT_EQ(used[1]["lot_number"], "F-B");
    EXPECT_EQ(used[1]["um_symbol"], "kg");
    EXPECT_EQ(balance(flour_a), 0.5);
    EXPECT_EQ(balance(flour_b), 2.5);
    EXPECT_EQ(balance(milk), 4.0);
}

// A chosen lot sent without a positive quantity was checked against what its
// component needs: the run takes that much from it and links it to the batch,
// so the product is found from the lot.
TEST_F(ProductionTest, AChosenLotWithoutQuantityGivesWhatItWasCheckedFor)
{
    auto const flour = add_lot(1, "F-A", "2030-01-01", 10);
    auto const milk = add_lot(2, "M-1", "2030-01-01", 10);
    auto const id = recipe({ component(1, 1), component(2, 0.5) });
    // Zero and a negative quantity are handled alike. The second pass works on the stock that the
    // first one left, so each pass compares with balances it read itself.
    for (double const sent : { 0.0, -5.0 }) {
        SCOPED_TRACE(sent);
        auto const flour_before = balance(flour);
        auto const milk_before = balance(milk);
        // A run of 2 needs 2 kg and 1 l. The third choice names the milk lot again, also without a
        // quantity, and must neither take more nor add a row.
        auto const result = produce(
            request(id, 2, { choice(1, sent, flour), choice(2, sent, milk), choice(2, 0, milk) }));
        ASSERT_EQ(result["used_ingredients"].size(), 2U) << "the repeated choice of a food was never checked";
        EXPECT_EQ(result["used_ingredients"][0]["quantity"], 2.0);
        EXPECT_EQ(result["used_ingredients"][1]["quantity"], 1.0);
        EXPECT_EQ(balance(flour), flour_before - 2);
        EXPECT_EQ(balance(milk), milk_before - 1);
        auto const batch = result["batch_id"].get<std::int64_t>();
        // The links must hold the amounts actually taken, not the 0 or -5 that was sent.
        EXPECT_EQ(
            query_text("SELECT GROUP_CONCAT(source_lot_id || ':' || quantity, ' ') FROM production_batch_ingredients "
                       "WHERE production_batch_id = "
                       + std::to_string(batch)),
            std::to_string(flour) + ":2.0 " + std::to_string(milk) + ":1.0");
        for (auto const lot : { flour, milk }) {
            auto const descendants = ok("get_lot_descendants_preview", { { "lotId", lot } });
            // Follows each ingredient lot forward and looks for this pass's output lot. Any match
            // will do, since the second pass also finds the product of the first.
            EXPECT_TRUE(std::ranges::any_of(descendants,
                                            [&](Json const& row) { return row["lot_id"] == result["output_lot_id"]; }))
                << "lot " << lot << ": " << descendants.dump();
        }
    }
}

// Recipe components are consumed by every run: a quantity that is not above
// 0 is refused when the recipe is saved, and a run refuses a recipe stored
// with one before, so no product names an ingredient it never took.
TEST_F(ProductionTest, ComponentsWithoutAPositiveQuantityAreRefused)
{
    auto const id = recipe({ component(1, 1) });
    // The quantities are part of the text, so a link changed in place shows as well as one added
    // or removed.
    auto const before = query_text("SELECT GROUP_CONCAT(food_id || ':' || food_quantity) FROM recipe_foods");
    // Infinity passes a plain test for "above 0", so the check must also ask for a finite number.
    // It reaches the command as a Json value; only its dump in the trace reads null.
    for (auto const& quantity : { Json(0), Json(-1), Json(std::numeric_limits<double>::infinity()) }) {
        SCOPED_TRACE(quantity.dump());
        // The first component is valid, so a single bad one is enough to refuse the whole recipe.
        Json bad = recipe_record(
            "Torta", { component(1, 1), { { "food_id", 2 }, { "quantity", quantity }, { "unit_of_measure_id", 2 } } },
            Json::array());
        EXPECT_EQ(refused("create_recipe", { { "recipe", bad } }),
                  Json("La quantità di ogni ingrediente della ricetta deve essere un numero maggiore di zero."));
        // With an id the same record becomes an update request, which must get the same refusal.
        bad["id"] = id;
        EXPECT_EQ(refused("update_recipe", { { "recipe", bad } }),
                  Json("La quantità di ogni ingrediente della ricetta deve essere un numero maggiore di zero."));
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recipe"), 1);
    EXPECT_EQ(query_text("SELECT GROUP_CONCAT(food_id || ':' || food_quantity) FROM recipe_foods"), before);

    auto const flour = add_lot(1, "F-A", "2030-01-01", 10);
    auto const milk = add_lot(2, "M-1", "2030-01-01", 10);
    // Written by SQL because saving refuses such a component. It stands for a recipe stored with a
    // quantity of 0.
    execute_sql("INSERT INTO recipe_foods (recipe_id, food_id, food_quantity) VALUES (" + std::to_string(id)
                + ", 2, 0)");
    auto const written_before = written();
    auto const refusal = Json(
        "La ricetta indica l'ingrediente 'Latte' senza una quantità maggiore di zero: correggi la "
        "ricetta. Produzione bloccata.");
    EXPECT_EQ(refuse(request(id, 2)), refusal);
    // The run is refused with chosen lots too. Otherwise the milk, sent with 0, would be checked
    // against a need of 0 and pass.
    EXPECT_EQ(refuse(request(id, 2, { choice(1, 2, flour), choice(2, 0, milk) })), refusal);
    EXPECT_EQ(written(), written_before);
}

TEST_F(ProductionTest, BadRequestsAreRefusedWithTheirText)
{
    // Without components a run needs no stock, so no shortfall can hide the refusal that a case is
    // about.
    auto const id = recipe(Json::array());
    // Gives a valid request with one field replaced, so each case differs from a good run in one
    // place.
    auto with = [&](char const* key, Json value) {
        auto production = request(id, 1);
        production[key] = std::move(value);
        return production;
    };
    auto const before = written();
    EXPECT_EQ(refuse(request(id, 0)), Json("La quantità da produrre deve essere maggiore di zero."));
    EXPECT_EQ(refuse(request(id, -2)), Json("La quantità da produrre deve essere maggiore di zero."));
    EXPECT_EQ(refuse(request(id + 1, 1)), Json("La ricetta specificata non esiste"));
    EXPECT_EQ(refuse(with("storage_unit_id", 6)), Json("L'unità di stoccaggio selezionata non esiste."));
    auto incomplete = request(id, 1);
    // A missing key fails while the arguments are read. Only the start of that text is compared,
    // as the rest tells the details of the parsing.
    incomplete.erase("selected_lots");
    EXPECT_TRUE(
        refuse(incomplete).get<std::string>().starts_with("invalid args `request` for command `execute_production`"));
    EXPECT_EQ(written(), before);

    // A semi-finished product; no storage unit, no placement.
    auto semi = with("food_type", "semilavorato");
    // 0 means that no storage unit was chosen, so no placement is written. It differs from 6, an
    // id without a row, which was refused above.
    semi["storage_unit_id"] = 0;
    auto const result = produce(semi);
    // The first letter of the lot number follows the food type: S for "semilavorato", L for
    // "alimento". The category follows it too, 3 here instead of 2.
    EXPECT_EQ(result["output_lot_number"].get<std::string>().front(), 'S');
    EXPECT_EQ(result["used_ingredients"], Json::array());
    EXPECT_EQ(scalar("SELECT category_id FROM foods WHERE source_recipe_id IS NOT NULL"), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM lot_storage"), 0);

    // The category is looked up by its name, so a run for an "alimento" cannot go on once that row
    // is gone.
    execute_sql("DELETE FROM food_categories WHERE name = 'food'");
    EXPECT_EQ(refuse(request(id, 1)),
              Json("Categoria 'food' non trovata nel sistema. Verifica le categorie alimentari."));

    // The category is still missing at this point, so the answer also shows that the user is
    // checked first.
    log_out();
    EXPECT_EQ(refuse(request(id, 1)), Json("Nessun utente autenticato"));
}

TEST_F(ProductionTest, TheLotNumberShownAtOpeningIsTheOneStoredOrTheRunIsRefused)
{
    using namespace std::chrono;
    // The clock stands at 10:00:00 on 19 December 2026, the moment that the number L20261219100000
    // spells out.
    testing::FixedClock const clock(testing::utc_moment(2026y / December / 19d, hours(10)));
    auto const id = recipe(Json::array());
    // Sends number and food type together because the letter of the number has to match the type.
    auto with_number = [&](Json number, char const* food_type = "alimento") {
        auto production = request(id, 1);
        production["lot_number"] = std::move(number);
        production["food_type"] = food_type;
        return production;
    };
    // The form made its number at opening; the user saves a minute later.
    clock.clock().advance(minutes(1) + seconds(7));
    // The clock now reads 10:01:07, but the number sent is stored as it is. Making it anew at
    // saving would give a lot number other than the one the user was shown.
    auto const kept = produce(with_number("L20261219100000"));
    EXPECT_EQ(kept["output_lot_number"], Json("L20261219100000"));
    EXPECT_EQ(query_text("SELECT number FROM lots WHERE id = " + kept["output_lot_id"].dump()), "L20261219100000");
    // The same digits are free for a semi-finished product, since the letter makes it a different
    // number.
    EXPECT_EQ(produce(with_number("S20261219100000", "semilavorato"))["output_lot_number"], Json("S20261219100000"));

    auto const before = written();
    struct Case {
        Json number;
        char const* food_type;
        char const* refusal;
    };
    // In order: a number that a lot already has, the letter of the other food type, too few
    // digits, and a letter in place of the last digit. The text names the letter that the food
    // type asks for.
    std::vector<Case> const cases {
        { "L20261219100000", "alimento",
          "Il numero di lotto 'L20261219100000' è già di un altro lotto. Produzione bloccata." },
        { "S20261219100500", "alimento",
          "Il numero di lotto 'S20261219100500' non è valido: deve essere 'L' seguito da data e ora (14 cifre). "
          "Produzione bloccata." },
        { "L2026121910", "alimento",
          "Il numero di lotto 'L2026121910' non è valido: deve essere 'L' seguito da data e ora (14 cifre). "
          "Produzione bloccata." },
        { "S2026121910050x", "semilavorato",
          "Il numero di lotto 'S2026121910050x' non è valido: deve essere 'S' seguito da data e ora (14 cifre). "
          "Produzione bloccata." },
    };
    for (auto const& c : cases)
        EXPECT_EQ(refuse(with_number(c.number, c.food_type)), Json(c.refusal)) << c.number;
    EXPECT_EQ(written(), before) << "a refused number writes nothing";

    // 10:00:00 plus 1 minute and 7 seconds gives the ending 100107. The next run falls in the same
    // second of the standing clock and gets "-2" at the end.
    EXPECT_EQ(produce(with_number("  "))["output_lot_number"], Json("L20261219100107")) << "blank: made at saving";
    EXPECT_EQ(produce(request(id, 1))["output_lot_number"], Json("L20261219100107-2")) << "none: made at saving";
}

// Farina (food 1) in a lot expired before the production date of 2025-03-01
// and, needed 2 per unit, in a lot that expires on that day.
TEST_F(ProductionTest, ALotExpiredByTheProductionDateIsTakenOnlyWhenChosenAndConfirmed)
{
    auto const expired = add_lot(1, "F-OLD", "2025-02-28", 5);
    auto const usable = add_lot(1, "F-NEW", "2025-03-01", 1);
    // A run of 1 needs 2 kg of Farina.
    auto const id = recipe({ component(1, 2) });
    auto const before = written();
    // The lot that expires on the production day still counts, with 1 kg. The one that expired the
    // day before does not, and the refusal names it with its date and stock, so that the user
    // learns why 5 kg on the shelf were passed over.
    EXPECT_EQ(refuse(request(id, 1)),
              Json("Fabbisogno non coperto per 'Farina': servono 2.00 kg, disponibile 1.00 kg, mancano 1.00 kg. "
                   "Produzione bloccata. Lotti non usati perché scaduti alla data di produzione (2025-03-01): "
                   "F-OLD (scad. 2025-02-28, 5.00 kg)."));
    EXPECT_EQ(written(), before);

    // Half the quantity needs 1 kg, which F-NEW covers exactly. The expired lot stays untouched
    // although its date comes first.
    auto const automatic = produce(request(id, 0.5))["used_ingredients"];
    ASSERT_EQ(automatic.size(), 1U);
    EXPECT_EQ(automatic[0]["lot_id"], usable);
    EXPECT_EQ(balance(expired), 5.0);

    // Choosing the expired lot is not enough on its own: without the confirmation the run is
    // refused and nothing is written.
    auto chosen = request(id, 1, Json::array({ choice(1, 2, expired) }));
    auto const refused_before = written();
    EXPECT_EQ(refuse(chosen),
              Json("Il lotto 'F-OLD' di 'Farina' è scaduto il 2025-02-28, prima della data di produzione 2025-03-01: "
                   "conferma l'uso del lotto scaduto o scegline un altro. Produzione bloccata."));
    EXPECT_EQ(written(), refused_before);
    chosen["expired_lots_confirmed"] = true;
    // The same request passes once confirmed and takes 2 of the 5 kg, although F-OLD is the only
    // lot it names.
    auto const confirmed = produce(chosen)["used_ingredients"];
    ASSERT_EQ(confirmed.size(), 1U);
    EXPECT_EQ(confirmed[0]["lot_id"], expired) << "the chosen lot is the consumed one";
    EXPECT_EQ(balance(expired), 3.0);
}

// The request as an array of its values: the 11 that every client knows,
// then the lot number shown and the confirmation of expired lots.
TEST_F(ProductionTest, TheRequestIsReadAsAnArrayOfElevenTwelveOrThirteenValues)
{
    auto const id = recipe(Json::array());
    // Position alone gives each value its meaning, and the order is that of the fields in
    // request(). A new value can only go at the end, or the arrays that clients already send would
    // be read differently.
    Json const eleven = Json::array(
        { id, "alimento", "", 1, 1, "2025-03-01", "2025-03-10", 1, 5, false, Json::array() });
    auto with = [&](std::initializer_list<Json> more) {
        auto values = eleven;
        for (auto const& value : more)
            values.push_back(value);
        return values;
    };
    EXPECT_TRUE(std::regex_match(produce(eleven)["output_lot_number"].get<std::string>(), std::regex("L[0-9]{14}")));
    // A null in the twelfth place is the same as no number: one is made at saving.
    EXPECT_TRUE(produce(with({ nullptr }))["output_lot_number"].get<std::string>().starts_with("L"));
    EXPECT_EQ(produce(with({ "L20250301120000", true }))["output_lot_number"], Json("L20250301120000"));

    auto ten = eleven;
    ten.erase(ten.size() - 1);
    // Ten values are too few and fourteen too many. The last array has thirteen, but its
    // confirmation is null, and unlike the lot number that value may not be null.
    for (auto const& bad : { ten, with({ nullptr, false, 1 }), with({ nullptr, nullptr }) })
        EXPECT_TRUE(
            refuse(bad).get<std::string>().starts_with("invalid args `request` for command `execute_production`"))
            << bad.dump();
}

TEST_F(ProductionTest, DesktopRunNeedsTheCachedOwnerCompany)
{
    // Empties the cache that SetUp filled. The company and its configuration row are still in the
    // database, so the refusal shows that the desktop run relies on the cache.
    state().owner_company.set(std::nullopt);
    EXPECT_EQ(refuse(request(recipe(Json::array()), 1)), Json("Nessuna company memorizzata"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM production_batches"), 0);
}

TEST_F(ProductionTest, RequirementsAndIngredientsCountOnlyUsableStock)
{
    // Today is fixed, so what counts as expired does not depend on the day the test runs.
    testing::FixedClock const fixed { testing::utc_moment(2026y / March / 10, 12h) };
    std::string const today = "2026-03-10";
    std::string const yesterday = "2026-03-09";
    // Farina has 2 expired, 3 that expire today, 1 undated and an empty lot. Latte has only
    // expired stock, and Uova only a blocked lot.
    add_lot(1, "F-OLD", yesterday, 2);
    add_lot(1, "F-TODAY", today, 3);
    add_lot(1, "F-NONE", "", 1);
    add_lot(1, "F-EMPTY", "2030-01-01", 0);
    add_lot(2, "M-OLD", yesterday, 4);
    add_lot(3, "U-BLOCKED", "2030-01-01", 6, 4);
    auto const id = recipe({ component(1, 0.1), component(3, 1) });

    auto const needs = ok("calculate_production_requirements", { { "recipeId", id }, { "quantity", 3 } });
    EXPECT_EQ(needs["food_name"], "Torta");
    auto const& flour = needs["ingredients"][0];
    // Compared with the same product, because 0.1 x 3 in floating point is not exactly 0.3.
    EXPECT_EQ(flour["quantity_needed"], 0.1 * 3);
    EXPECT_EQ(flour["quantity_available"], 6.0) << "expired lots still count here";
    // The expired, today's and undated lots make 2 + 3 + 1 = 6. The empty lot is left out of the
    // list, and the undated one comes first, as in a run.
    ASSERT_EQ(flour["available_lots"].size(), 3U);
    EXPECT_EQ(flour["available_lots"][0],
              Json({ { "lot_id", scalar("SELECT id FROM lots WHERE number = 'F-NONE'") },
                     { "lot_number", "F-NONE" },
                     { "expiration_date", nullptr },
                     { "quantity_available", 1.0 } }));
    EXPECT_EQ(flour["available_lots"][1]["lot_number"], "F-OLD");
    EXPECT_EQ(needs["ingredients"][1]["available_lots"], Json::array()) << "a blocked lot is not offered";
    EXPECT_EQ(refused("calculate_production_requirements", { { "recipeId", 999 }, { "quantity", 1 } }),
              Json("La ricetta specificata non esiste"));

    // This list counts differently from the requirements: the expired 2 kg are left out, which
    // leaves 3 + 1 = 4, and the nearest date is today's. Foods without usable stock are still
    // listed, hence three rows.
    auto const ingredients = ok("get_available_ingredients");
    ASSERT_EQ(ingredients.size(), 3U);
    EXPECT_EQ(ingredients[0],
              Json({ { "food_id", 1 },
                     { "food_name", "Farina" },
                     { "gtin", "800001" },
                     { "nearest_expiration_date", today },
                     { "quantity_available", 4.0 },
                     { "is_expired", false },
                     { "unit_of_measure_id", 1 },
                     { "um_name", "Chilogrammo" },
                     { "um_symbol", "kg" },
                     { "allergens", Json::array() } }));
    EXPECT_EQ(ingredients[1]["quantity_available"], 0.0);
    // The nearest date looks at usable stock only, so the expired lot's date does not appear here.
    EXPECT_EQ(ingredients[1]["nearest_expiration_date"], nullptr);
    EXPECT_EQ(ingredients[1]["is_expired"], true) << "all of Latte's stock has expired";
    EXPECT_EQ(ingredients[1]["allergens"], Json::parse(R"([{"allergen_id":7,"name":"Latte"}])"));
    EXPECT_EQ(ingredients[2]["is_expired"], false) << "a blocked lot is no stock, expired or not";

    // Unit 99 has no row, and the whole list fails on it. The food is not silently dropped from
    // the answer.
    execute_sql("UPDATE foods SET default_unit_of_measure_id = 99 WHERE id = 3");
    EXPECT_EQ(refused("get_available_ingredients"), Json("Si è verificato un errore di lettura nella base di dati"));
}

// A window reads the stock of its own foods only, yet each row is the whole
// list's row.
TEST_F(ProductionTest, AnIngredientWindowListsTheMatchingFoodsByNameWithTheirCount)
{
    // No clock is fixed in this test, so yesterday is asked of the database in local time.
    auto const yesterday = query_text("SELECT date('now', 'localtime', '-1 day')");
    add_lot(1, "F-1", "2030-01-01", 2);
    // Latte gets expired stock only and Uova an undated lot, so the rows compared at the end
    // differ in more than their names.
    add_lot(2, "M-OLD", yesterday, 4);
    add_lot(3, "U-1", "", 6);
    using Names = std::vector<std::string>;
    struct Case {
        Json arguments;
        Names names;
        std::int64_t total;
    };
    // The total counts the matches before limit and offset are applied: "8000" begins all three
    // GTINs, so one row comes with a total of 3. The search takes name or GTIN whatever the case
    // of the letters, treats "%" as an ordinary character, and is combined with foodId, so food 3
    // and "latte" together find nothing.
    Case const cases[] = {
        { { { "limit", 2 } }, { "Farina", "Latte" }, 3 },
        { { { "limit", 2 }, { "offset", 2 } }, { "Uova" }, 3 },
        { { { "limit", 10 }, { "search", "LATTE" } }, { "Latte" }, 1 },
        { { { "limit", 10 }, { "search", "800001" } }, { "Farina" }, 1 },
        { { { "limit", 1 }, { "search", "8000" } }, { "Farina" }, 3 },
        { { { "limit", 10 }, { "search", "%" } }, {}, 0 },
        { { { "limit", 10 }, { "foodId", 3 } }, { "Uova" }, 1 },
        { { { "limit", 10 }, { "foodId", 3 }, { "search", "latte" } }, {}, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        auto const answer = ok("get_available_ingredients", c.arguments);
        Names names;
        for (auto const& row : answer["rows"])
            names.push_back(row["food_name"].get<std::string>());
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(answer["total"], Json(c.total));
    }
    // With a limit the answer is an object of rows and total, without arguments a bare array. The
    // rows themselves must be the same.
    EXPECT_EQ(ok("get_available_ingredients", { { "limit", 10 } })["rows"], ok("get_available_ingredients"));
    EXPECT_EQ(ok("get_available_ingredients", { { "limit", 1 }, { "foodId", 2 } })["rows"][0]["is_expired"], true);
}

// A movement of `lot` written straight into the ledger, for the origins that
// other domains write.
std::string movement_sql(std::int64_t lot, std::string const& type, double quantity, std::string const& date,
                         std::int64_t origin_id, std::string const& kind)
{
    // The unit is fixed to 1 (kg), so the helper fits lots counted in kg. The statement ends in a
    // semicolon, so several can be joined into one script. to_string writes six decimals, enough
    // for the quantities used here.
    return "INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, "
           "origin_id, "
           "origin_kind, created_by, updated_at, updated_by) VALUES ("
        + std::to_string(lot) + ", '" + type + "', " + std::to_string(quantity) + ", 1, '" + date + "', "
        + std::to_string(origin_id) + ", '" + kind + "', 1, '" + date + "', 1);";
}

TEST_F(ProductionTest, DeletionGivesTheConsumedStockBackAndRemovesTheRun)
{
    auto const flour = add_lot(1, "F-1", "2030-01-01", 5);
    auto const milk = add_lot(2, "M-1", "2030-01-01", 3);
    auto const id = recipe({ component(1, 2), component(2, 0.5) });
    // Taken after the lots and the recipe but before the run: this is the state that a deletion
    // has to bring back.
    auto const before = written();
    auto const result = produce(request(id, 1));
    auto const batch = result["batch_id"].get<std::int64_t>();
    EXPECT_EQ(balance(flour), 3.0);
    EXPECT_EQ(balance(milk), 2.5);

    auto const history = ok("get_production_history");
    ASSERT_EQ(history.size(), 1U);
    EXPECT_EQ(history[0]["batch_code"], result["batch_code"]);
    EXPECT_EQ(history[0]["output_quantity"], 1.0);
    EXPECT_EQ(history[0]["output_expiration_date"], "2025-03-10");
    auto const detail = ok("get_production_detail", { { "productionId", batch } });
    // Detail and list must describe the batch with the same fields.
    EXPECT_EQ(detail["batch"], history[0]);
    // In windows: the same batch, found by its output lot's food, counted.
    auto const window = ok("get_production_history", { { "limit", 10 }, { "search", "tort" } });
    EXPECT_EQ(window["rows"], history);
    EXPECT_EQ(window["total"], 1);
    EXPECT_EQ(ok("get_production_history", { { "limit", 10 }, { "search", "F-1" } })["total"], 0)
        << "an ingredient's lot is not the batch's";
    // The output quantity as shown ("1,00") and the expiry date, down to a
    // decimal part; a search no number or date holds finds neither.
    for (auto const& [text, total] : { std::pair { "1,00", 1 }, std::pair { ",00", 1 }, std::pair { "10/03/2025", 1 },
                                       std::pair { "03/2025", 1 }, std::pair { "1,00x", 0 } })
        EXPECT_EQ(ok("get_production_history", { { "limit", 10 }, { "search", text } })["total"], total) << text;
    // An offset past the last match gives an empty array, not an error.
    EXPECT_EQ(ok("get_production_history", { { "offset", 1 }, { "limit", 10 } })["rows"], Json::array());
    EXPECT_EQ(
        detail["ingredients"],
        Json::parse(
            R"([{"source_lot_id":)" + std::to_string(flour)
            + R"(,"lot_number":"F-1","food_id":1,"food_name":"Farina","quantity":2.0,"um_symbol":"kg"},{"source_lot_id":)"
            + std::to_string(milk)
            + R"(,"lot_number":"M-1","food_id":2,"food_name":"Latte","quantity":0.5,"um_symbol":"l"}])"));

    EXPECT_EQ(ok("delete_production", { { "productionId", batch } }),
              Json("Produzione 'Torta' eliminata con successo."));
    EXPECT_EQ(balance(flour), 5.0);
    EXPECT_EQ(balance(milk), 3.0);
    // Everything but the product food is gone; the deletion is on record.
    auto const foods_before = std::stoi(before.substr(0, before.find(' ')));
    // The expected text is the earlier one with its first count, the foods, raised by one for the
    // product that stays. Every other count has to be what it was before the run.
    EXPECT_EQ(written(), std::to_string(foods_before + 1) + before.substr(before.find(' ')));
    EXPECT_EQ(query_text("SELECT table_name || ' ' || record_id || ' ' || operation FROM audit_logs WHERE table_name = "
                         "'production_batches'"),
              "production_batches " + std::to_string(batch) + " DELETE");
    EXPECT_EQ(ok("get_production_history"), Json::array());
    // A batch that is gone fails as a database read, with the general text and not one about
    // productions.
    for (auto const* command : { "delete_production", "get_production_detail" })
        EXPECT_EQ(refused(command, { { "productionId", batch } }),
                  Json("Si è verificato un errore di lettura nella base di dati"));

    log_out();
    EXPECT_EQ(refused("delete_production", { { "productionId", batch } }), Json("Nessun utente autenticato"));
}

TEST_F(ProductionTest, DeletionIsRefusedWhileTheOutputLotWentFurther)
{
    add_lot(1, "F-1", "2030-01-01", 50);
    // A run of 4 needs 4 of the 50 kg, so stock plays no part in the refusals below.
    auto const result = produce(request(recipe({ component(1, 1) }), 4));
    auto const batch = result["batch_id"].get<std::int64_t>();
    auto const lot = std::to_string(result["output_lot_id"].get<std::int64_t>());
    // Parent rows for the uses below, each with id 1. None of their tables is counted by
    // written(), so they can stay throughout.
    execute_sql("INSERT INTO sales (id, customer_id, document_number, sale_date) VALUES (1, 1, 'V-1', '2025-03-02');"
                "INSERT INTO quality_controls (id, protocol_number, inspector_user_id, inspection_date) VALUES (1, "
                "'QC-1', 1, '2025-03-02');"
                "INSERT INTO recalls (id, recall_code, recall_type, opened_at, reason) VALUES (1, 'RC-1', 1, "
                "'2025-03-02', 'x');");
    struct Case {
        std::string use;
        std::string_view refusal;
    };
    // A sale is shown in two ways, as a sale item and as a ledger movement, and either one alone
    // must block the deletion. The first case names the batch itself as the consumer of its own
    // output, which is enough for the check.
    Case const cases[] = {
        { "INSERT INTO production_batch_ingredients (production_batch_id, source_lot_id, quantity) VALUES ("
              + std::to_string(batch) + ", " + lot + ", 1)",
          own_food_service::kProductionUsedAsIngredient },
        { "INSERT INTO sale_items (sale_id, lot_id, quantity) VALUES (1, " + lot + ", 1)",
          own_food_service::kProductionSold },
        { movement_sql(std::stoll(lot), "sale", 1, "2025-03-02 10:00:00", 1, "sale"),
          own_food_service::kProductionSold },
        { "INSERT INTO quality_control_lots (quality_control_id, lot_id, controlled_quantity, accepted_quantity, "
          "outcome) VALUES (1, "
              + lot + ", 1, 1, 'ok')",
          own_food_service::kProductionQualityControlled },
        { "INSERT INTO recall_lots (recall_id, lot_id) VALUES (1, " + lot + ")",
          own_food_service::kProductionRecalled },
    };
    for (auto const& [use, refusal] : cases) {
        auto const snapshot = written();
        execute_sql(use);
        // The use itself can change the counts, so the refusal is compared with the state after it
        // and the clean-up with the state before it.
        auto const with_use = written();
        EXPECT_EQ(refused("delete_production", { { "productionId", batch } }), Json(std::string(refusal))) << use;
        EXPECT_EQ(written(), with_use) << use;
        // Removes the use, so that the next case is refused for its own reason alone. The
        // ingredient row is deleted by its source lot, which keeps the run's link to F-1.
        execute_sql("DELETE FROM production_batch_ingredients WHERE source_lot_id = " + lot
                    + "; DELETE FROM sale_items;"
                      "DELETE FROM inventory_movements WHERE movement_type = 'sale'; DELETE FROM quality_control_lots; "
                      "DELETE FROM recall_lots;");
        EXPECT_EQ(written(), snapshot);
    }
    // With the uses gone the deletion passes, although the sale, the control and the recall
    // themselves are still there.
    EXPECT_EQ(ok("delete_production", { { "productionId", batch } }),
              Json("Produzione 'Torta' eliminata con successo."));
}

TEST_F(ProductionTest, RecipeDeletionIsRefusedWhileItsProductionsExist)
{
    add_lot(1, "F-1", "2030-01-01", 50);
    auto const id = recipe({ component(1, 1) }, { 7 });
    auto const batch = produce(request(id, 1))["batch_id"].get<std::int64_t>();
    // The text gives the number of productions, so it has to come from a count and not from a
    // failed delete.
    EXPECT_EQ(
        refused("delete_recipe", { { "recipeId", id } }),
        Json("Impossibile eliminare la ricetta: ci sono 1 produzioni che la utilizzano. Elimina prima le produzioni."));
    ok("delete_production", { { "productionId", batch } });
    EXPECT_EQ(ok("delete_recipe", { { "recipeId", id } }), Json("Ricetta 'Torta' eliminata con successo."));
    // Counts cannot be negative, so a sum of 0 means that all three tables are empty: the links go
    // with the recipe.
    EXPECT_EQ(scalar("SELECT (SELECT COUNT(*) FROM recipe) + (SELECT COUNT(*) FROM recipe_foods) + (SELECT COUNT(*) "
                     "FROM recipe_allergens)"),
              0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM foods WHERE source_recipe_id = " + std::to_string(id)), 1)
        << "the product food stays";
    EXPECT_EQ(refused("delete_recipe", { { "recipeId", id } }), Json("La ricetta specificata non esiste"));
}

TEST_F(ProductionTest, MovementsAreLabelledByTheRecordOfTheirOriginKind)
{
    add_lot(1, "F-1", "2030-01-01", 50);
    // The output of 10 covers the 4.75 that the movements below take from the lot.
    auto const result = produce(request(recipe({ component(1, 1) }), 10));
    auto const lot = result["output_lot_id"].get<std::int64_t>();
    // Control 2's controlled-lot row has id 1 and recall 1 shares that id: a
    // waste movement must name its own record, not the control numbered 1.
    execute_sql("INSERT INTO sales (id, customer_id, document_number, sale_date) VALUES (3, 1, 'V-3', '2025-03-02');"
                "INSERT INTO quality_controls (id, protocol_number, inspector_user_id, inspection_date) VALUES "
                "(1, 'QC-WRONG', 1, '2025-03-02'), (2, 'QC-2', 1, '2025-03-02');"
                "INSERT INTO quality_control_lots (id, quality_control_id, lot_id, controlled_quantity, "
                "accepted_quantity, outcome) VALUES (1, 2, "
                + std::to_string(lot)
                + ", 1, 1, 'ok');"
                  "INSERT INTO recalls (id, recall_code, recall_type, opened_at, reason) VALUES (1, 'RC-1', 1, "
                  "'2025-03-02', 'x');"
                + movement_sql(lot, "waste", 1, "2099-03-04 09:00:00", 1, "recall")
                + movement_sql(lot, "waste", 0.5, "2099-03-03 09:00:00", 1, "quality_control_lot")
                + movement_sql(lot, "sale", 2, "2099-03-03 09:00:00", 3, "sale")
                + movement_sql(lot, "waste", 0.25, "2099-03-05 09:00:00", 0, "temperature_incident")
                + movement_sql(lot, "sale", 1, "2099-03-06 09:00:00", 99, "sale"));
    // The added movements are dated 2099 so that they come after the run's own output. They were
    // inserted with the recall first, which shows that the list goes by date.
    auto const movements = ok("get_production_lot_movements", { { "lotId", lot } });
    std::vector<std::string> labels;
    for (auto const& movement : movements)
        labels.push_back(movement["movement_type"].get<std::string>() + ":"
                         + movement["origin_label"].get<std::string>());
    // The waste of the control names origin 1, a controlled-lot row, which leads to control 2 and
    // so to QC-2. An origin kind without a label and a sale that does not exist both give an empty
    // label, and the movement stays in the list.
    EXPECT_EQ(labels,
              (std::vector<std::string> { "production_output:" + result["batch_code"].get<std::string>(), "waste:QC-2",
                                          "sale:V-3", "waste:RC-1", "waste:", "sale:" }));
    EXPECT_EQ(movements[1]["um_symbol"], "kg");
    EXPECT_EQ(movements[1]["notes"], nullptr);
    EXPECT_EQ(ok("get_production_lot_movements", { { "lotId", 9999 } }), Json::array());
}

TEST_F(ProductionTest, WarehouseCountsEveryInternalLotWithItsState)
{
    add_lot(1, "F-1", "2030-01-01", 50);
    auto const id = recipe({ component(1, 1) });
    // The first lot holds 4 kg until 2025-03-10. The second gets 2.345 kg and the earlier date
    // 2025-02-01, so it comes first wherever lots go by expiry.
    auto const first = produce(request(id, 4));
    auto second_request = request(id, 2.345);
    second_request["expiration_date"] = "2025-02-01";
    auto const second = produce(second_request);
    auto const food = scalar("SELECT id FROM foods WHERE source_recipe_id = " + std::to_string(id));
    auto const first_lot = first["output_lot_id"].get<std::int64_t>();
    auto const second_lot = second["output_lot_id"].get<std::int64_t>();
    // The earlier-expiring lot is emptied, recalled twice and blocked; an
    // undated empty internal lot and a received lot of the same food join.
    execute_sql("INSERT INTO recalls (id, recall_code, recall_type, opened_at, reason) VALUES (1, 'RC-1', 1, "
                "'2025-03-02', 'x'), (2, 'RC-2', 1, '2025-03-02', 'y');"
                "INSERT INTO recall_lots (recall_id, lot_id) VALUES (1, "
                + std::to_string(second_lot) + "), (2, " + std::to_string(second_lot)
                + ");"
                  "UPDATE lots SET status_id = 4 WHERE id = "
                + std::to_string(first_lot)
                + ";"
                  "INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                  "unit_of_measure_id, status_id, created_by) VALUES "
                  "('u-x', 1, 'A-EMPTY', "
                + std::to_string(food) + ", 'internal', '', 1, 1, 1), ('u-y', 1, 'B-BOUGHT', " + std::to_string(food)
                + ", 'incoming', '2020-01-01', 1, 1, 1);"
                + movement_sql(second_lot, "waste", 2.345, "2099-03-04 09:00:00", 1, "recall"));
    // Separate from the script above because the lot's id has to be looked up after the insertion.
    execute_sql(movement_sql(scalar("SELECT id FROM lots WHERE number = 'B-BOUGHT'"), "incoming", 7,
                             "2099-03-04 09:00:00", 1, "delivery_document"));

    auto const warehouse = ok("get_production_warehouse");
    ASSERT_EQ(warehouse.size(), 1U);
    // Three internal lots are counted, the empty one among them, but not the received lot with its
    // 7 kg. The total is the 4 kg of the first lot, which counts although it is blocked. The next
    // expiry skips the emptied lot, whose date would be the earlier one.
    EXPECT_EQ(warehouse[0],
              Json({ { "food_id", food },
                     { "gtin", query_text("SELECT gtin FROM foods WHERE id = " + std::to_string(food)) },
                     { "food_name", "Torta" },
                     { "unit_of_measure_id", 1 },
                     { "um_symbol", "kg" },
                     { "food_category", "food" },
                     { "lots_count", 3 },
                     { "total_quantity", 4.0 },
                     { "next_expiration", "2025-03-10" } }));
    // The lots go by expiry with undated ones last, the reverse of a production run, which takes
    // undated lots first.
    auto const lots = ok("get_production_warehouse_lots", { { "foodId", food } });
    ASSERT_EQ(lots.size(), 3U);
    EXPECT_EQ(lots[0]["lot_id"], second_lot);
    // A flag, not a count: the lot stands in two recalls, and its row must not appear twice
    // either.
    EXPECT_EQ(lots[0]["recalled"], 1);
    EXPECT_EQ(lots[0]["available"], 0.0);
    EXPECT_EQ(lots[1]["status_code"], "blocked");
    EXPECT_EQ(lots[1]["available"], 4.0);
    EXPECT_EQ(lots[2]["lot_number"], "A-EMPTY") << "undated lots come last";
    EXPECT_EQ(ok("get_production_warehouse_lots", { { "foodId", 999 } }), Json::array());

    auto const qc_lots = ok("get_production_qc_lots", { { "foodId", food } });
    ASSERT_EQ(qc_lots.size(), 3U);
    // The produced quantity comes from the output movement, 2.345 shown as 2.35. The waste that
    // emptied the lot does not lower it.
    EXPECT_EQ(qc_lots[0]["produced"], 2.35) << "rounded, and untouched by the waste";
    // The undated lot was inserted without a run, so it has no output movement and reads 0.
    EXPECT_EQ(qc_lots[2]["produced"], 0.0);
}

// The registries on a fixture with a LAN server. call() still reaches the desktop commands on the
// same database, so a test can prepare data with a command and read it through a route.
class OwnFoodRoutesTest : public testing::LanRouteTest {
protected:
    void SetUp() override
    {
        LanRouteTest::SetUp();
        execute_sql(kRegistries);
    }

    // Bought lot 40 (F-40) of food 1 with 10 in stock, expiring in 2030.
    void add_flour_lot()
    {
        // The fixed id 40 lets the expected replies spell out the lot.
        execute_sql(R"(
            INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, status_id, created_by)
            VALUES (40, 'u-40', 1, 'F-40', 1, 'incoming', '2030-01-01', 1, 1, 1);
            INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id, origin_kind,
                                             created_by, updated_at, updated_by)
            VALUES (40, 'incoming', 10, 1, '2025-01-01 08:00:00', 1, 'delivery_document', 1, '2025-01-01 08:00:00', 1);)");
    }
};

TEST_F(OwnFoodRoutesTest, RecipeRoutes)
{
    auto const body = recipe_record("Crema", { component(2, 0.5) }, { 7 }).dump();
    // The requests run in order and build on each other: the list is empty only before the first
    // recipe is posted, and the last update needs recipe 1. A final `false` sends the request
    // without access. Expected texts may hold just a part of the body. Bodies that cannot be read
    // get 422, while rules broken by a readable one get 500 and the prefix "Validation error".
    expect_replies({
        { Verb::get, "/api/own-foods/recipes", {}, 401, "Accesso non autorizzato", false },
        { Verb::get, "/api/own-foods/recipes", {}, 200, "[]" },
        { Verb::get, "/api/gastronomy/lookups", {}, 200, R"({"cooking_types":[{"id":1,"name":"Forno statico"})" },
        { Verb::post, "/api/own-foods/recipes", body, 200,
          R"({"id":1,"name":"Crema","gtin":"","default_unit_of_measure_id":1,"um_name":"Chilogrammo")" },
        { Verb::post, "/api/own-foods/recipes", R"({"id":0,"id":0})", 422,
          "Failed to deserialize the JSON body into the target type: duplicate field `id`" },
        { Verb::post, "/api/own-foods/recipes", R"({"id":0,"name":"X","gtin":null})", 422, "Failed to deserialize" },
        { Verb::put, "/api/own-foods/recipes", recipe_record("Crema", Json::array(), Json::array()).dump(), 500,
          "Validation error: ID ricetta non valido per l'aggiornamento" },
        { Verb::put, "/api/own-foods/recipes",
          recipe_record("Crema 2", Json::array(), Json::array(), { { "id", 1 } }).dump(), 200,
          R"({"id":1,"name":"Crema 2")" },
    });
    // The last update sent no components, so the link from the creation has to be gone.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recipe_foods"), 0);
    EXPECT_EQ(scalar("SELECT created_by FROM recipe"), 1);
}

TEST_F(OwnFoodRoutesTest, ProductionRoutes)
{
    add_flour_lot();
    // 0.5 kg of Farina per unit: a run of 4 takes 2 of the 10 kg in lot 40.
    ASSERT_TRUE(call("create_recipe", { { "recipe", recipe_record("Pane", { component(1, 0.5) }, Json::array()) } }));
    // `notes` is not a field of the request. It is sent to show that an unknown key is passed
    // over, while a key sent twice is refused.
    auto production = Json::parse(
        R"({"recipe_id":1,"food_type":"alimento","food_name":"Pane","quantity":4,"unit_of_measure_id":1,
        "production_date":"2025-03-01","expiration_date":"2025-03-05","status_id":1,"storage_unit_id":0,
        "manual_lot_selection":false,"selected_lots":[],"notes":"ignored"})");
    auto with = [&](char const* key, Json value) {
        auto changed = production;
        changed[key] = std::move(value);
        return changed.dump();
    };
    auto const requirements = "/api/own-foods/production/requirements";
    // Order matters here. The requirements for 2 units need 1.0 and still see 10.0 in stock, and
    // after the run of 4 the ingredient list shows 8.0. The refused runs before it leave no batch,
    // so the first one stored has id 1. "1,5" is refused because a number in the query needs a
    // point.
    expect_replies({
        { Verb::post, "/api/own-foods/productions", production.dump(), 401, "Accesso non autorizzato", false },
        { Verb::get, requirements, {}, 400, "Failed to deserialize query string: missing field `recipe_id`" },
        { Verb::get,
          std::string(requirements) + "?recipe_id=1&recipe_id=1&quantity=2",
          {},
          400,
          "Failed to deserialize query string: duplicate field `recipe_id`" },
        { Verb::get,
          std::string(requirements) + "?recipe_id=1&quantity=1,5",
          {},
          400,
          "Failed to deserialize query string: invalid float literal" },
        { Verb::get,
          std::string(requirements) + "?recipe_id=1&quantity=2",
          {},
          200,
          R"({"recipe_id":1,"food_name":"Pane","quantity":2.0,"unit_of_measure_id":1,"ingredients":[{"food_id":1,"food_name":"Farina","unit_of_measure_id":1,"um_symbol":"kg","quantity_per_unit":0.5,"quantity_needed":1.0,"quantity_available":10.0,"available_lots":[{"lot_id":40,"lot_number":"F-40","expiration_date":"2030-01-01","quantity_available":10.0}]}]})" },
        { Verb::get,
          std::string(requirements) + "?recipe_id=9&quantity=2",
          {},
          500,
          "Validation error: La ricetta specificata non esiste" },
        { Verb::post, "/api/own-foods/productions", R"({"recipe_id":1,"recipe_id":1})", 422,
          "Failed to deserialize the JSON body into the target type: duplicate field `recipe_id`" },
        { Verb::post, "/api/own-foods/productions", with("recipe_id", 9), 500,
          "Validation error: La ricetta specificata non esiste" },
        { Verb::post, "/api/own-foods/productions", with("quantity", 0), 500,
          "Validation error: La quantità da produrre deve essere maggiore di zero." },
        { Verb::post, "/api/own-foods/productions", production.dump(), 200, R"({"batch_id":1,"batch_code":"PROD-)" },
        { Verb::get,
          "/api/own-foods/available-ingredients",
          {},
          200,
          R"([{"food_id":1,"food_name":"Farina","gtin":"800001","nearest_expiration_date":"2030-01-01","quantity_available":8.0,"is_expired":false,)" },
    });
    // The batch lists its ingredient lot; the run was made by the token's owner.
    EXPECT_EQ(
        query_text(
            "SELECT source_lot_id || ' ' || quantity FROM production_batch_ingredients WHERE production_batch_id = 1"),
        "40 2.0");
    EXPECT_EQ(scalar("SELECT responsible_user_id FROM production_batches"), 1);
    EXPECT_EQ(query_text("SELECT quantity FROM inventory_movements WHERE movement_type = 'production_output'"), "4.0");

    // Unlike the desktop, the LAN run does not work from a cached company: with the configuration
    // row removed, the request that has just succeeded is refused with 400.
    execute_sql("DELETE FROM configurations WHERE key = 'company_id'");
    expect_replies({ { Verb::post, "/api/own-foods/productions", production.dump(), 400,
                       "Nessuna azienda proprietaria configurata" } });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM production_batches"), 1);
}

// The LAN door: a recipe component must be above 0, and a chosen lot sent
// with quantity 0 is consumed and linked as at the desktop.
TEST_F(OwnFoodRoutesTest, ComponentQuantitiesAndChosenLotsWithoutQuantity)
{
    add_flour_lot();
    // The lot is chosen by hand with quantity 0, so the run has to work out 4 x 0.5 = 2 itself.
    auto production = Json::parse(
        R"({"recipe_id":1,"food_type":"alimento","food_name":"Pane","quantity":4,"unit_of_measure_id":1,
        "production_date":"2025-03-01","expiration_date":"2025-03-05","status_id":1,"storage_unit_id":0,
        "manual_lot_selection":true,"selected_lots":[{"food_id":1,"quantity":0,"lot_id":40}]})");
    // The first recipe is refused and takes no id, so the second becomes recipe 1, which the run
    // names. The output lot gets id 41, the next after lot 40, and the trace from lot 40 must lead
    // to it.
    expect_replies({
        { Verb::post, "/api/own-foods/recipes", recipe_record("Pane", { component(1, -1) }, Json::array()).dump(), 500,
          "Validation error: La quantità di ogni ingrediente della ricetta deve essere un numero maggiore di zero." },
        { Verb::post, "/api/own-foods/recipes", recipe_record("Pane", { component(1, 0.5) }, Json::array()).dump(), 200,
          R"({"id":1,"name":"Pane")" },
        { Verb::put, "/api/own-foods/recipes",
          recipe_record("Pane", { component(1, 0) }, Json::array(), { { "id", 1 } }).dump(), 500,
          "Validation error: La quantità di ogni ingrediente della ricetta deve essere un numero maggiore di zero." },
        { Verb::post, "/api/own-foods/productions", production.dump(), 200, R"({"batch_id":1,"batch_code":"PROD-)" },
        { Verb::post, "/api/traceability/descendants-preview", R"({"lot_id":40})", 200, R"([{"lot_id":41,)" },
    });
    EXPECT_EQ(query_text("SELECT source_lot_id || ' ' || quantity FROM production_batch_ingredients"), "40 2.0");
    // The refused update to 0 left the stored component at 0.5.
    EXPECT_EQ(query_text("SELECT GROUP_CONCAT(food_quantity) FROM recipe_foods"), "0.5");
}

// The LAN door: an expired lot beside an unexpired one, the 11 values of
// the request's array form, and a chosen lot that is the consumed one.
TEST_F(OwnFoodRoutesTest, ProductionPassesOverExpiredLotsUnlessOneIsChosenAndConfirmed)
{
    add_flour_lot();
    // Lot 41 expired in 2022 and holds 3 kg. By expiry it would come before lot 40.
    execute_sql(R"(
        INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, status_id, created_by)
        VALUES (41, 'u-41', 1, 'F-41', 1, 'incoming', '2022-06-30', 1, 1, 1);
        INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, origin_id, origin_kind,
                                         created_by, updated_at, updated_by)
        VALUES (41, 'incoming', 3, 1, '2022-01-01 08:00:00', 1, 'delivery_document', 1, '2022-01-01 08:00:00', 1);)");
    ASSERT_TRUE(call("create_recipe", { { "recipe", recipe_record("Pane", { component(1, 0.5) }, Json::array()) } }));
    // Builds the eleven values by position. The 0 before `manual` is the storage unit, so nothing
    // is placed.
    auto const array_of = [](double quantity, bool manual, Json chosen) {
        return Json::array({ 1, "alimento", "Pane", quantity, 1, "2025-03-01", "2025-03-05", 1, 0, manual, chosen });
    };
    // A choice can be an array as well, in the order food, quantity, lot: food 1, no quantity, lot
    // 41.
    auto const expired_choice = Json::array({ Json::array({ 1, 0, 41 }) });
    auto confirmed = array_of(4, true, expired_choice);
    // The twelfth value is the lot number, null so that one is made at saving. The thirteenth
    // confirms the expired lot.
    confirmed.push_back(nullptr);
    confirmed.push_back(true);
    // 30 units need 15 kg, and only the 10 of lot 40 count. 4 units then take 2 kg from lot 40
    // without a choice. With lot 41 chosen, the same run is refused until the confirmation is
    // there, and then takes 2 of its 3 kg.
    expect_replies({
        { Verb::post, "/api/own-foods/productions", array_of(30, false, Json::array()).dump(), 500,
          "Validation error: Fabbisogno non coperto per 'Farina': servono 15.00 kg, disponibile 10.00 kg, mancano "
          "5.00 kg. Produzione bloccata. Lotti non usati perché scaduti alla data di produzione (2025-03-01): F-41 "
          "(scad. 2022-06-30, 3.00 kg)." },
        { Verb::post, "/api/own-foods/productions", array_of(4, false, Json::array()).dump(), 200,
          R"({"batch_id":1,"batch_code":"PROD-)" },
        { Verb::post, "/api/own-foods/productions", array_of(4, true, expired_choice).dump(), 500,
          "Validation error: Il lotto 'F-41' di 'Farina' è scaduto il 2022-06-30, prima della data di produzione "
          "2025-03-01: conferma l'uso del lotto scaduto o scegline un altro. Produzione bloccata." },
        { Verb::post, "/api/own-foods/productions", confirmed.dump(), 200, R"({"batch_id":2,"batch_code":"PROD-)" },
    });
    EXPECT_EQ(query_text("SELECT GROUP_CONCAT(production_batch_id || ':' || source_lot_id || ' ' || quantity, ', ') "
                         "FROM production_batch_ingredients"),
              "1:40 2.0, 2:41 2.0");
}

TEST_F(OwnFoodRoutesTest, HistoryWarehouseAndDeletionRoutes)
{
    add_flour_lot();
    ASSERT_TRUE(call("create_recipe", { { "recipe", recipe_record("Pane", { component(1, 0.5) }, Json::array()) } }));
    // The run below goes through the desktop command, which needs the owner company in the cache.
    ASSERT_TRUE(call("get_owner_company_data"));
    ASSERT_TRUE(
        call("execute_production",
             { { "request", Json::parse(R"({"recipe_id":1,"food_type":"semilavorato","food_name":"","quantity":4,
        "unit_of_measure_id":1,"production_date":"2025-03-01","expiration_date":"2025-03-05","status_id":1,"storage_unit_id":0,
        "manual_lot_selection":false,"selected_lots":[]})") } }));
    // The run is the only production, so its output lot can be read without a filter. The lot's
    // food is the product that the run created.
    auto const lot = scalar("SELECT output_lot_id FROM production_batches");
    auto const food = scalar("SELECT food_id FROM lots WHERE id = " + std::to_string(lot));
    // The detail route takes the batch's id, the movements route the output lot's. An id that is
    // not a number gives 400, one without a row 500. The order of the deletions is part of the
    // test: the recipe is refused while its production exists and goes through once that is
    // deleted.
    expect_replies({
        { Verb::get, "/api/own-foods/productions", {}, 401, "Accesso non autorizzato", false },
        { Verb::get, "/api/own-foods/productions", {}, 200, R"([{"batch_id":1,"batch_code":"PROD-)" },
        { Verb::get, "/api/own-foods/productions/1/detail", {}, 200, R"({"batch":{"batch_id":1,)" },
        { Verb::get, "/api/own-foods/productions/9/detail", {}, 500, "Database error" },
        { Verb::get, "/api/own-foods/productions/x/detail", {}, 400, "" },
        { Verb::get, "/api/own-foods/productions/" + std::to_string(lot) + "/movements", {}, 200, R"([{"id":)" },
        { Verb::get, "/api/own-foods/production-warehouse", {}, 200, R"([{"food_id":)" + std::to_string(food) },
        { Verb::get,
          "/api/own-foods/production-warehouse/" + std::to_string(food) + "/lots",
          {},
          200,
          R"([{"lot_id":)" + std::to_string(lot) },
        { Verb::get,
          "/api/own-foods/production-qc/" + std::to_string(food) + "/lots",
          {},
          200,
          R"([{"lot_id":)" + std::to_string(lot) + R"(,"lot_number":"S)" },
        { Verb::delete_,
          "/api/own-foods/recipes/1",
          {},
          500,
          "Validation error: Impossibile eliminare la ricetta: ci sono 1 produzioni che la utilizzano. Elimina prima "
          "le produzioni." },
        { Verb::delete_, "/api/own-foods/productions/1", {}, 200, "Produzione 'Pane' eliminata con successo." },
        { Verb::delete_, "/api/own-foods/recipes/1", {}, 200, "Ricetta 'Pane' eliminata con successo." },
    });
    // The deletion is recorded under user 1, the one that the token belongs to.
    EXPECT_EQ(scalar("SELECT user_id FROM audit_logs WHERE table_name = 'production_batches'"), 1);
}

// The whole production history, which the LAN door reads a window at a
// time, is the desktop's list byte for byte: windows end among batches
// recorded in the same second, and a batch whose lot has two outputs is
// listed twice, as the desktop lists it.
TEST_F(OwnFoodRoutesTest, TheWholeHistoryReadInWindowsIsTheCommandsText)
{
    // Makes 2000 lots, ids 101 to 2100, each with a batch. Creation times take only three values,
    // so hundreds of batches share one. Outputs vary by id: lot 105 has none, 101 has one and 121
    // has two. id / 3.0 gives long decimals that both doors must write digit for digit.
    execute_sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                "INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                "unit_of_measure_id, status_id, created_by) "
                "SELECT 100 + i, 'p' || i, 1, 'L-' || i, 1 + i % 3, 'internal', '2030-01-01', 1, 1, 1 FROM n;"
                "INSERT INTO production_batches (batch_code, output_lot_id, production_date, notes, created_at) "
                "SELECT 'PROD-' || id, id, '2025-03-01', CASE WHEN id % 4 = 0 THEN 'nota' END, "
                "'2025-03-0' || (id % 3 + 1) || ' 08:00:00' FROM lots WHERE id > 100;"
                "INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, movement_date, "
                "origin_id, origin_kind, created_by, updated_at, updated_by) "
                "SELECT id, 'production_output', id / 3.0, 1, '2025-03-01', 1, 'production_batch', 1, '', 1 "
                "FROM lots WHERE id > 100 AND id % 5 <> 0 UNION ALL "
                "SELECT id, 'production_output', 1, 1, '2025-03-01', 1, 'production_batch', 1, '', 1 "
                "FROM lots WHERE id > 100 AND id % 11 = 0;");
    auto const listed = call("get_production_history");
    ASSERT_TRUE(listed);
    // The same compact form as the reply: no indentation, letters outside ASCII left as they are,
    // and invalid UTF-8 replaced where dump would otherwise throw.
    auto const expected = listed->dump(-1, ' ', false, Json::error_handler_t::replace);
    // Below this size the reply might fit in one or two pieces, and the joins between windows
    // would hardly be tested.
    ASSERT_GT(expected.size(), 2 * web::PiecewiseBody::kPieceSize) << "the list spans several windows";

    auto const reply = testing::HttpsClient(m_port).get("/api/own-foods/productions", m_token);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200U);
    EXPECT_EQ(reply->body.size(), expected.size());
    // Compared inside EXPECT_TRUE, so that a failure does not print both long texts. The sizes
    // above give the first hint.
    EXPECT_TRUE(reply->body == expected);
}

} // namespace
} // namespace quorbel
