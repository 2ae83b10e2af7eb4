/*
 * Tests dish costs, menus and the production of a plan of dishes, first through the commands and
 * then through the LAN routes. All tests start from one small kitchen whose prices and quantities
 * are chosen so that expected costs can be worked out by hand. Production tests add bought lots
 * and cache the owner company, which the production command requires. A count of the rows in the
 * affected tables, taken before and after, shows that a refused plan leaves no trace.
 */
#include "support/lan_route_test.hpp"
#include "support/mock_clock.hpp"
#include "support/produced_lot.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorbel {
namespace {

using commands::Json;
using Verb = testing::http::verb;
using namespace std::chrono_literals;
using std::chrono::March;

// An owner company, a supplier, kg, two bought foods with purchase prices (Manzo 10 a kg,
// Olio 4 a kg) and one without (Sale), and three recipes:
// - 1 Arrosto: 2 kg Manzo + 0.5 kg Sale for 4 servings, sold at 12, Secondi piatti, shelf life 3 days;
// - 2 Brodo: no components, no servings, no price;
// - 3 Insalata: 0.25 kg Olio, 0 servings, sold at 0.5.
constexpr char const* kKitchen = R"(
        INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (1, 'KG', 'Chilogrammo', 'kg', 'massa');
        INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (1, 'owner', 'Trattoria Rossi', 1),
               (2, 'supplier', 'Macelleria Bianchi', 1);
        INSERT INTO configurations (key, value) VALUES ('company_id', '1');
        INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by, purchase_price)
        VALUES (1, '800001', 'Manzo', 1, 1, 1, 'IT', 1, 10), (2, '800002', 'Sale', 1, 1, 1, 'IT', 1, NULL),
               (3, '800003', 'Olio', 1, 1, 1, 'IT', 1, 4);
        INSERT INTO recipe (id, identifier, name, gtin, default_unit_of_measure_id, shelf_life_days, sale_price, porzioni,
                            categoria_menu_id, tecnica_cottura_id, created_by, updated_by)
        VALUES (1, 'R1', 'Arrosto', '', 1, 3, 12, 4, 3, 2, 1, 1), (2, 'R2', 'Brodo', '', 1, NULL, NULL, NULL, NULL, NULL, 1, 1),
               (3, 'R3', 'Insalata', '', 1, NULL, 0.5, 0, NULL, NULL, 1, 1);
        INSERT INTO recipe_foods (recipe_id, food_id, food_quantity) VALUES (1, 1, 2), (1, 2, 0.5), (3, 3, 0.25);)";

// A lot of `food_id` from the supplier, holding `quantity` kg.
void add_bought_lot(db::Pool& pool, std::int64_t food_id, std::string const& number, double quantity)
{
    // The incoming type marks the lot as bought, which keeps it apart from the internal lots that
    // production creates. Its expiry lies well after the production date the plan test fixes.
    testing::add_produced_lot(pool,
                              { .number = number,
                                .stock = quantity,
                                .expiration_date = "2030-01-01",
                                .lot_type = std::string(lot_repository::kIncomingLot),
                                .food_id = food_id });
}

class GastronomyTest : public testing::AssetTest {
protected:
    // The base fixture comes first because the kitchen rows need its database.
    void SetUp() override
    {
        AssetTest::SetUp();
        execute_sql(kKitchen);
    }

    // The object form in which these commands reject, with the text under a single key.
    static Json message(std::string text) { return { { "message", std::move(text) } }; }

    // The id is 0 because the row does not exist yet. A null price means that the dish has no
    // price of its own on this menu.
    static Json item(std::int64_t recipe_id, std::int64_t category_id, std::int64_t order, Json price = nullptr)
    {
        return { { "id", 0 },
                 { "recipe_id", recipe_id },
                 { "menu_category_id", category_id },
                 { "sort_order", order },
                 { "portion_price", std::move(price) },
                 { "notes", nullptr } };
    }

    // Builds a valid menu, then lets extra replace or add keys. That is how a test sets an id for
    // an update or spoils one single field.
    static Json menu(std::string name, Json items = Json::array(), Json extra = Json::object())
    {
        Json record { { "id", 0 },
                      { "name", std::move(name) },
                      { "menu_type", "carta" },
                      { "description", nullptr },
                      { "notes", nullptr },
                      { "valid_from", "2025-03-01" },
                      { "valid_to", nullptr },
                      { "active", 1 },
                      { "items", std::move(items) } };
        record.update(extra);
        return record;
    }

    // A null expiration leaves the date to the shelf life of the recipe; a date given here is used
    // instead.
    static Json dish(std::int64_t recipe_id, double quantity, Json expiration = nullptr)
    {
        return { { "recipe_id", recipe_id },
                 { "quantity", quantity },
                 { "food_type", "alimento" },
                 { "expiration_date", std::move(expiration) },
                 { "notes", nullptr } };
    }

    // Row counts of every table a run writes, to prove a refused plan wrote nothing.
    std::string written() const
    {
        return query_text(
            "SELECT (SELECT COUNT(*) FROM foods) || ' ' || (SELECT COUNT(*) FROM lots) || ' ' "
            "|| (SELECT COUNT(*) FROM inventory_movements) || ' ' || (SELECT COUNT(*) FROM production_batches) "
            "|| ' ' || (SELECT COUNT(*) FROM production_batch_ingredients) || ' ' || (SELECT COUNT(*) FROM "
            "lot_storage)");
    }
};

TEST_F(GastronomyTest, DishCostsPerServingWithAndWithoutServings)
{
    auto const dishes = ok("get_dishes_with_cost");
    ASSERT_EQ(dishes.size(), 3U);
    // 2 kg at 10 for 4 servings; Sale has no price and adds nothing.
    EXPECT_EQ(dishes[0], Json::parse(R"({"recipe_id":1,"name":"Arrosto","menu_category_name":"Secondi piatti",
        "technique_name":"Bollitura","servings":4,"dish_cost":20.0,"cost_per_serv":5.0,"sale_price":12.0,"final_price":12.0,"margin":7.0})"));
    // Brodo costs 0.0 because it has no components, but its margin is null, since without a sale
    // price there is nothing to subtract from.
    EXPECT_EQ(dishes[1], Json::parse(R"({"recipe_id":2,"name":"Brodo","menu_category_name":null,"technique_name":null,
        "servings":null,"dish_cost":0.0,"cost_per_serv":0.0,"sale_price":null,"final_price":null,"margin":null})"));
    // 0 servings count as one, and the margin may be negative.
    EXPECT_EQ(dishes[2]["cost_per_serv"], 1.0);
    // Insalata takes 0.25 kg at 4, which is 1.0 for its single serving; sold at 0.5, it leaves
    // -0.5.
    EXPECT_EQ(dishes[2]["margin"], -0.5);
}

TEST_F(GastronomyTest, PurchasePriceChangesTheCostAndClearsToNothing)
{
    // Sale now costs 2 a kg, so its 0.5 kg adds 1 to the 20 of Manzo.
    EXPECT_EQ(ok("update_food_purchase_price", { { "foodId", 2 }, { "purchasePrice", 2 } }), nullptr);
    EXPECT_EQ(ok("get_dishes_with_cost")[0]["dish_cost"], 21.0);
    // A missing key and a null both clear the price; the margin follows.
    ok("update_food_purchase_price", { { "foodId", 1 } });
    ok("update_food_purchase_price", { { "foodId", 2 }, { "purchasePrice", nullptr } });
    auto const roast = ok("get_dishes_with_cost")[0];
    // With neither ingredient priced the cost is 0 rather than null, so the margin is the full
    // sale price of 12.
    EXPECT_EQ(roast["dish_cost"], 0.0);
    EXPECT_EQ(roast["margin"], 12.0);

    EXPECT_EQ(refused("update_food_purchase_price", { { "foodId", 3 }, { "purchasePrice", -1 } }),
              message("Il prezzo di acquisto deve essere un numero non negativo"));
    // The refused price left the old one in place. It was inserted as 4 and reads as 4.0 because
    // the column holds real numbers.
    EXPECT_EQ(query_text("SELECT purchase_price FROM foods WHERE id = 3"), "4.0");
    EXPECT_EQ(refused("update_food_purchase_price", { { "foodId", 99 }, { "purchasePrice", 1 } }),
              message("Record non trovato"))
        << "an unknown food changes nothing and says so";
}

TEST_F(GastronomyTest, MenuItemsComeByCourseAndOrderAndSkipDeletedRecipes)
{
    // The dishes are sent out of order, with two sharing category 3 and order 2, so the reply
    // shows each step of the sorting.
    auto const created = ok("create_menu",
                            { { "menu",
                                menu(" Pranzo ", { item(3, 4, 1, 4.5), item(1, 3, 2), item(2, 3, 2), item(1, 3, 1) },
                                     { { "id", 99 }, { "active", 0 } }) } });
    auto const id = scalar("SELECT id FROM menus");
    EXPECT_EQ(created["id"], id);
    EXPECT_EQ(created["name"], " Pranzo ") << "the name is stored as sent";
    EXPECT_EQ(created["active"], 1) << "creation ignores the record's active";
    auto const& items = created["items"];
    ASSERT_EQ(items.size(), 4U);
    // Category, then order, then insertion: Arrosto 1, Arrosto 2, Brodo 2, Insalata.
    EXPECT_EQ(items[0]["recipe_name"], "Arrosto");
    EXPECT_EQ(items[0]["sort_order"], 1);
    EXPECT_EQ(items[1]["recipe_id"], 1);
    EXPECT_EQ(items[2]["recipe_name"], "Brodo");
    // The row id is taken from the reply, as it is not fixed; the other keys must match exactly.
    // The recipe and category names are not in the request and are looked up for the reply.
    EXPECT_EQ(items[3],
              Json({ { "id", items[3]["id"] },
                     { "recipe_id", 3 },
                     { "recipe_name", "Insalata" },
                     { "menu_category_id", 4 },
                     { "menu_category_name", "Contorni" },
                     { "sort_order", 1 },
                     { "portion_price", 4.5 },
                     { "notes", nullptr } }));
    EXPECT_EQ(items[1]["portion_price"], nullptr);

    // The menu still has its row for Brodo, but the recipe it points to is gone, so three of the
    // four dishes are listed.
    execute_sql("DELETE FROM recipe_foods WHERE recipe_id = 2; DELETE FROM recipe WHERE id = 2");
    EXPECT_EQ(ok("get_menu_by_id", { { "menuId", id } })["items"].size(), 3U) << "a deleted dish drops out of the list";
    // Creating a menu leaves one audit entry, however many dishes it has.
    EXPECT_EQ(audit("menus"), std::vector<std::string>({ "INSERT " + std::to_string(id) + " 1" }));
}

TEST_F(GastronomyTest, UpdateReplacesDishesAndDeactivationKeepsTheMenu)
{
    auto const first = ok("create_menu", { { "menu", menu("Pranzo", { item(1, 3, 1) }) } })["id"].get<std::int64_t>();
    auto const second = ok("create_menu", { { "menu", menu("Cena") } })["id"].get<std::int64_t>();
    // The second menu has no dishes, so this is the row of the first menu's only dish.
    auto const old_item = scalar("SELECT id FROM menu_items");

    auto const updated = ok(
        "update_menu",
        { { "menu", menu("Pranzo", { item(3, 4, 1) }, { { "id", first }, { "menu_type", "evento" } }) } });
    EXPECT_EQ(updated["menu_type"], "evento");
    ASSERT_EQ(updated["items"].size(), 1U);
    // A higher id shows that the dish was inserted anew, not changed in place; nothing should hold
    // on to a menu item's id across an update.
    EXPECT_GT(updated["items"][0]["id"], old_item) << "dishes get new rows on every update";
    EXPECT_EQ(refused("update_menu", { { "menu", menu("X", Json::array(), { { "id", 999 } }) } }),
              message("Record non trovato"));

    // Deletion sets active to 0 and keeps the row, so the menu is still listed, after the active
    // one.
    EXPECT_EQ(ok("delete_menu", { { "menuId", second } }), nullptr);
    auto const menus = ok("get_menus");
    EXPECT_EQ(menus[0]["name"], "Pranzo") << "active menus come first";
    EXPECT_EQ(menus[1]["active"], 0);
    EXPECT_EQ(refused("delete_menu", { { "menuId", 999 } }), message("Record non trovato"));
    // Reading an unknown menu gives the general database text, while updating or deleting one says
    // that the record was not found.
    EXPECT_EQ(refused("get_menu_by_id", { { "menuId", 999 } }),
              message("Si è verificato un errore di lettura nella base di dati"));
    // Two creations, one update and one deletion; the refused calls add no entry.
    EXPECT_EQ(audit("menus").size(), 4U);
}

TEST_F(GastronomyTest, BadMenusAreRefusedAndWriteNothing)
{
    struct Case {
        Json record;
        char const* text;
    };
    // The menu type is compared exactly, so a capital or a trailing blank is refused. item(0, 0,
    // 1) is wrong in both recipe and category, and the recipe is checked first. In the last case a
    // valid dish precedes the unknown recipe, so the count below also proves that the valid one
    // was not stored.
    for (auto const& [record, text] : std::vector<Case> {
             { menu(" \t "), "Indica un nome per il menù" },
             { menu("Pranzo", Json::array(), { { "menu_type", "Carta" } }), "Tipo di menù non valido" },
             { menu("Pranzo", Json::array(), { { "menu_type", "carta " } }), "Tipo di menù non valido" },
             { menu("Pranzo", { item(0, 0, 1) }), "Seleziona una portata valida" },
             { menu("Pranzo", { item(1, -1, 1) }), "Indica la categoria della portata" },
             { menu("Pranzo", { item(1, 3, 1, -2.5) }), "Il prezzo della porzione non può essere negativo" },
             { menu("Pranzo", { item(1, 3, 1), item(999999999, 3, 2) }), "Ricetta 999999999 non trovata" },
         })
        EXPECT_EQ(refused("create_menu", { { "menu", record } }), message(text)) << record.dump();
    // A record without a required key is refused before the service runs.
    auto without_active = menu("Pranzo");
    // The key is required even though creation ignores its value.
    without_active.erase("active");
    EXPECT_FALSE(call("create_menu", { { "menu", without_active } }));
    log_out();
    EXPECT_EQ(refused("create_menu", { { "menu", menu("Pranzo") } }), message("Nessun utente autenticato"));
    // The two counts are added, so a single row in either table fails the test.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM menus") + scalar("SELECT COUNT(*) FROM menu_items"), 0);
    EXPECT_EQ(ok("get_menus"), Json::array()) << "reads need no user";
}

class ProduceDishesTest : public GastronomyTest {
protected:
    // The lots refer to foods from the kitchen, so they come after it. The call for the company
    // data is made for its effect: it caches the company, without which production is refused.
    // Manzo and Sale are plentiful, but 0.3 kg of Olio covers one Insalata at 0.25 kg and not two.
    void SetUp() override
    {
        GastronomyTest::SetUp();
        ok("get_owner_company_data");
        add_bought_lot(pool(), 1, "M-1", 10);
        add_bought_lot(pool(), 2, "S-1", 10);
        add_bought_lot(pool(), 3, "O-1", 0.3);
    }
};

TEST_F(ProduceDishesTest, PlanMakesOneRunPerDishWithoutStorage)
{
    // Production date and default expiry both depend on today, so the clock is held for the whole
    // test.
    testing::FixedClock const fixed { testing::utc_moment(2026y / March / 10, 12h) };
    auto const results = ok("produce_dishes", { { "items", { dish(1, 2), dish(3, 1, "2030-05-05") } } });
    ASSERT_EQ(results.size(), 2U);
    EXPECT_EQ(results[0]["food_name"], "Arrosto");
    // Unit 0 in the reply means that the dish was not put into storage, which the empty
    // lot_storage table confirms below.
    EXPECT_EQ(results[0]["storage_unit_id"], 0);
    EXPECT_EQ(results[0]["used_ingredients"].size(), 2U);
    EXPECT_EQ(results[1]["expiration_date"], "2030-05-05");
    EXPECT_NE(results[0]["output_lot_number"], results[1]["output_lot_number"]);
    // No date given: today plus the recipe's 3 days of shelf life.
    EXPECT_EQ(results[0]["expiration_date"], "2026-03-13");
    EXPECT_EQ(results[0]["production_date"], "2026-03-10");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM lot_storage"), 0);
    // Each dish of the plan is a production run of its own in the history.
    EXPECT_EQ(ok("get_production_history").size(), 2U);

    // The expiry given in the plan must be on the produced lot as well as in the reply, so the lot
    // is read through its batch.
    EXPECT_EQ(query_text("SELECT expiration_date FROM lots WHERE id = (SELECT output_lot_id FROM production_batches "
                         "WHERE id = "
                         + results[1]["batch_id"].dump() + ")"),
              "2030-05-05");
    // Brodo has neither components nor shelf life: produced with no expiry.
    EXPECT_EQ(ok("produce_dishes", { { "items", { dish(2, 1) } } })[0]["expiration_date"], "");
    // An empty plan is valid and produces nothing.
    EXPECT_EQ(ok("produce_dishes", { { "items", Json::array() } }), Json::array());
}

TEST_F(ProduceDishesTest, PlanWhoseSecondDishRunsShortIsUndoneWhole)
{
    // The count already includes the three bought lots, so it is compared with itself later and
    // not with zero.
    auto const before = written();
    // Insalata needs 0.25 kg of Olio a portion; 2 portions need 0.5 and there is 0.3.
    auto const refusal = refused("produce_dishes", { { "items", { dish(1, 1), dish(3, 2), dish(2, 1) } } });
    EXPECT_EQ(refusal,
              message("Portata 2 (Insalata): Fabbisogno non coperto per 'Olio': servono 0.50 kg, disponibile 0.30 kg, "
                      "mancano 0.20 kg. Produzione bloccata. Nessuna portata del piano è stata prodotta."));
    EXPECT_EQ(written(), before) << "the first dish is undone with the second";

    // An unknown recipe is reported by its id alone, without the dish number and closing sentence
    // that the other refusals carry.
    EXPECT_EQ(refused("produce_dishes", { { "items", { dish(1, 1), dish(99, 1) } } }),
              message("Ricetta 99 non trovata"));
    EXPECT_EQ(refused("produce_dishes", { { "items", { dish(1, 0) } } }),
              message("Portata 1 (Arrosto): La quantità da produrre deve essere maggiore di zero. "
                      "Nessuna portata del piano è stata prodotta."));
    EXPECT_EQ(written(), before);

    // Nine billion days cannot be added to a date. The plan is refused with the recipe's name and
    // nothing is written.
    execute_sql("UPDATE recipe SET shelf_life_days = 9000000000 WHERE id = 1");
    EXPECT_EQ(refused("produce_dishes", { { "items", { dish(1, 1) } } }),
              message("La durata di conservazione della ricetta 'Arrosto' non è valida"));
    EXPECT_EQ(written(), before);
}

// Uses the plain fixture because the production one has already cached the company. An empty plan
// is enough, as both checks come before the dishes are looked at. After the logout neither user
// nor company is there, and the user is the one reported.
TEST_F(GastronomyTest, PlanNeedsUserAndCachedCompany)
{
    EXPECT_EQ(refused("produce_dishes", { { "items", Json::array() } }), message("Nessuna company memorizzata"));
    log_out();
    EXPECT_EQ(refused("produce_dishes", { { "items", Json::array() } }), message("Nessun utente autenticato"));
}

class GastronomyRoutesTest : public testing::LanRouteTest {
protected:
    void SetUp() override
    {
        LanRouteTest::SetUp();
        execute_sql(kKitchen);
        // One kg of Olio is enough for the 2 Insalata produced below, which need 0.5 kg.
        add_bought_lot(pool(), 3, "O-40", 1);
    }
};

TEST_F(GastronomyRoutesTest, MenuDishAndProductionRoutes)
{
    // Leaves out description, notes and both dates, which the reply must show as null. The dish
    // has no id, price or notes either.
    auto const record
        = R"({"id":0,"name":"Pranzo","menu_type":"fisso","active":1,"items":[{"recipe_id":3,"menu_category_id":4,"sort_order":1}]})";
    // The reply of the command is kept to compare with the dishes route, which must return the
    // same JSON.
    auto const dishes = call("get_dishes_with_cost");
    ASSERT_TRUE(dishes);
    // The requests run in order on one database: the menu created by the second gets id 1, which
    // later requests try to change and then delete. The refused updates must leave it as it was,
    // so the list still shows Pranzo. The first request goes without access and gets 401. A body
    // that cannot be read gives 422, and a refusal by the service gives 500 with the error's
    // description rather than the text shown on the page.
    expect_replies({
        { Verb::get, "/api/gastronomy/menus", {}, 401, "Accesso non autorizzato", false },
        { Verb::post, "/api/gastronomy/menus", record, 200,
          R"({"id":1,"name":"Pranzo","menu_type":"fisso","description":null,"notes":null,"valid_from":null,"valid_to":null,"active":1,)" },
        { Verb::post, "/api/gastronomy/menus", R"({"id":0,"name":"X","menu_type":"fisso","active":1.5,"items":[]})",
          422, "Failed to deserialize" },
        { Verb::put, "/api/gastronomy/menus", R"({"id":5,"name":"X","menu_type":"fisso","active":1,"items":[]})", 500,
          "Record not found" },
        { Verb::put, "/api/gastronomy/menus", R"({"id":1,"name":"X","menu_type":"x","active":1,"items":[]})", 500,
          "Validation error: Tipo di menù non valido" },
        { Verb::put, "/api/gastronomy/menus",
          R"({"id":1,"name":"X","menu_type":"fisso","active":1,"items":[{"recipe_id":999999999,"menu_category_id":4,"sort_order":1}]})",
          500, "Validation error: Ricetta 999999999 non trovata" },
        { Verb::delete_, "/api/gastronomy/menus/1", {}, 200, "Menù eliminato" },
        { Verb::get, "/api/gastronomy/menus", {}, 200, R"([{"id":1,"name":"Pranzo","menu_type":"fisso")" },
        { Verb::get, "/api/gastronomy/dishes", {}, 200, dishes->dump() },
        { Verb::post, "/api/gastronomy/produce", R"({"recipe_id":3})", 422, "Failed to deserialize" },
        { Verb::post, "/api/gastronomy/produce", R"([{"recipe_id":7,"quantity":1,"food_type":"alimento"}])", 500,
          "Validation error: Ricetta 7 non trovata" },
        { Verb::post, "/api/gastronomy/produce",
          R"([{"recipe_id":3,"quantity":2,"food_type":"semilavorato","notes":"x"}])", 200, R"([{"batch_id":1,)" },
    });
    // The delete route answers that the menu was removed, but the row stays and is only
    // deactivated.
    EXPECT_EQ(scalar("SELECT active FROM menus WHERE id = 1"), 0);
    // Internal lots are the produced ones, so this finds the lot from the last request. It was
    // sent as semilavorato, which gives a lot number starting with S.
    EXPECT_EQ(query_text("SELECT substr(number, 1, 1) FROM lots WHERE lot_type = 'internal'"), "S");

    // Without a configured owner company the route refuses even an empty plan, with 400 and its
    // own text instead of the one the command uses.
    execute_sql("DELETE FROM configurations WHERE key = 'company_id'");
    expect_replies(
        { { Verb::post, "/api/gastronomy/produce", "[]", 400, "Nessuna azienda proprietaria configurata" } });
}

} // namespace
} // namespace quorbel
