#include "support/lan_route_test.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace quorbel {
namespace {

using app::Json;
using Verb = testing::http::verb;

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

Json component(std::int64_t food_id, double quantity) { return { { "food_id", food_id }, { "quantity", quantity }, { "unit_of_measure_id", 9 } }; }

class OwnFoodTest : public testing::AssetTest {
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        execute_sql(kRegistries);
    }

    Json create(Json recipe) { return ok("create_recipe", { { "recipe", std::move(recipe) } }); }
};

TEST_F(OwnFoodTest, LookupsComeOrderedAndWithoutDescriptions)
{
    execute_sql("DELETE FROM menu_categories; INSERT INTO cooking_techniques (id, name, sort_order) VALUES (20, 'Affumicatura', 1)");
    auto const lookups = ok("get_recipe_process_lookups");
    EXPECT_EQ(lookups["cooking_types"][0], Json({ { "id", 1 }, { "name", "Forno statico" } }));
    EXPECT_EQ(lookups["menu_categories"], Json::array());
    // Equal sort orders fall back to the name.
    EXPECT_EQ(lookups["cooking_techniques"][0]["name"], "Affumicatura");
    EXPECT_EQ(lookups["cooking_techniques"][1]["name"], "Crudo");

    auto const categories = ok("get_food_categories");
    EXPECT_EQ(categories[1], Json({ { "id", 2 }, { "name", "food" }, { "description", "Prodotto finito di produzione propria" } }));
    execute_sql("UPDATE food_categories SET description = NULL WHERE id = 2");
    EXPECT_EQ(ok("get_food_categories")[1]["description"], nullptr);
}

TEST_F(OwnFoodTest, RecipeIsCreatedAndReadBackWithNamesAndFoodUnits)
{
    auto const saved = create(recipe_record("Crema", { component(2, 0.5), component(3, 4), component(1, 0.2) }, { 7, 3 },
                                            { { "id", 7 }, { "storage_min_temp", 4 }, { "sale_price", 3.5 },
                                              { "process_params", { { "porzioni", 4 }, { "tipo_cottura_id", 2 }, { "tecnica_cottura_id", 3 } } } }));
    auto const id = scalar("SELECT id FROM recipe");
    EXPECT_EQ(saved["id"], id) << "the record's id is ignored by creation";
    EXPECT_EQ(saved["um_symbol"], "kg");
    EXPECT_EQ(saved["storage_min_temp"], 4.0);
    // Components by food name, each in its food's unit whatever the sender said.
    EXPECT_EQ(saved["components"][0], Json({ { "food_id", 1 }, { "food_name", "Farina" }, { "gtin", "800001" }, { "quantity", 0.2 },
                                             { "unit_of_measure_id", 1 }, { "um_name", "Chilogrammo" }, { "um_symbol", "kg" } }));
    EXPECT_EQ(saved["components"][2]["food_name"], "Uova");
    EXPECT_EQ(saved["allergens"], Json::parse(R"([{"allergen_id":7,"name":"Latte"},{"allergen_id":3,"name":"Uova"}])"));
    auto const& process = saved["process_params"];
    EXPECT_EQ(process["porzioni"], 4);
    EXPECT_EQ(process["tipo_cottura_name"], "Forno ventilato");
    EXPECT_EQ(process["tecnica_cottura_name"], "Cottura a vapore");
    EXPECT_EQ(process["maturazione_ore"], nullptr);

    EXPECT_TRUE(std::regex_match(query_text("SELECT identifier FROM recipe"), std::regex("R[0-9]{14}")));
    EXPECT_EQ(ok("get_recipes"), Json::array({ saved }));
    EXPECT_EQ(ok("get_recipe_by_id", { { "recipeId", id } }), saved);
    EXPECT_EQ(refused("get_recipe_by_id", { { "recipeId", 999 } }), Json("La ricetta specificata non esiste"));

    execute_sql("UPDATE recipe SET tecnica_cottura_id = 99");
    auto const unnamed = ok("get_recipe_by_id", { { "recipeId", id } })["process_params"];
    EXPECT_EQ(unnamed["tecnica_cottura_id"], 99);
    EXPECT_EQ(unnamed["tecnica_cottura_name"], nullptr) << "an id without a lookup entry keeps a null name";
}

TEST_F(OwnFoodTest, RecipesMadeInOneSecondGetDistinctIdentifiers)
{
    for (int i = 0; i < 3; ++i)
        create(recipe_record("Pane " + std::to_string(i), Json::array(), Json::array()));
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT identifier) FROM recipe"), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recipe WHERE identifier GLOB 'R[0-9]*' AND length(identifier) IN (15, 17)"), 3);
}

TEST_F(OwnFoodTest, UpdateReplacesEverythingButIdentifierAndAuthor)
{
    auto const saved = create(recipe_record("Crema", { component(2, 0.5) }, { 7 },
                                            { { "sale_price", 3.5 }, { "process_params", { { "porzioni", 4 } } } }));
    auto const id = saved["id"].get<std::int64_t>();
    auto const identifier = query_text("SELECT identifier FROM recipe");

    auto const updated = ok("update_recipe", { { "recipe", recipe_record("Crema pasticcera", { component(1, 1), component(1, 2) }, Json::array(), { { "id", id } }) } });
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
    auto const id = create(recipe_record("Crema", { component(2, 0.5) }, { 7 }))["id"].get<std::int64_t>();
    EXPECT_EQ(refused("update_recipe", { { "recipe", recipe_record("X", Json::array(), Json::array()) } }),
              Json("ID ricetta non valido per l'aggiornamento"));
    // An unknown recipe is refused before any link row is written for it.
    EXPECT_EQ(refused("update_recipe", { { "recipe", recipe_record("X", { component(1, 1) }, { 1 }, { { "id", id + 1 } }) } }),
              Json("La ricetta specificata non esiste"));
    // A food that does not exist fails at its row; the recipe keeps its old links.
    EXPECT_EQ(refused("update_recipe", { { "recipe", recipe_record("X", { component(1, 1), component(99, 1) }, Json::array(), { { "id", id } }) } }),
              Json("Si è verificato un errore di lettura nella base di dati"));
    EXPECT_EQ(query_text("SELECT name FROM recipe"), "Crema");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recipe_foods"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recipe_foods WHERE recipe_id <> " + std::to_string(id)), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recipe_allergens"), 1);
    EXPECT_NE(log_text().find("[quorbel_lib::commands::own_food_commands][ERROR] update_recipe error: Validation(\"La ricetta specificata non esiste\")"),
              std::string::npos);

    log_out();
    EXPECT_EQ(refused("create_recipe", { { "recipe", recipe_record("Y", Json::array(), Json::array()) } }), Json("Nessun utente autenticato"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recipe"), 1);
}

class OwnFoodRoutesTest : public testing::LanRouteTest {
protected:
    void SetUp() override
    {
        LanRouteTest::SetUp();
        execute_sql(kRegistries);
    }
};

TEST_F(OwnFoodRoutesTest, RecipeRoutes)
{
    auto const body = recipe_record("Crema", { component(2, 0.5) }, { 7 }).dump();
    expect_replies({
        { Verb::get, "/api/own-foods/recipes", {}, 401, "Accesso non autorizzato", false },
        { Verb::get, "/api/own-foods/recipes", {}, 200, "[]" },
        { Verb::get, "/api/gastronomy/lookups", {}, 200, R"({"cooking_types":[{"id":1,"name":"Forno statico"})" },
        { Verb::post, "/api/own-foods/recipes", body, 200, R"({"id":1,"name":"Crema","gtin":"","default_unit_of_measure_id":1,"um_name":"Chilogrammo")" },
        { Verb::post, "/api/own-foods/recipes", R"({"id":0,"id":0})", 422, "Failed to deserialize the JSON body into the target type: duplicate field `id`" },
        { Verb::post, "/api/own-foods/recipes", R"({"id":0,"name":"X","gtin":null})", 422, "Failed to deserialize" },
        { Verb::put, "/api/own-foods/recipes", recipe_record("Crema", Json::array(), Json::array()).dump(), 500,
          "Validation error: ID ricetta non valido per l'aggiornamento" },
        { Verb::put, "/api/own-foods/recipes", recipe_record("Crema 2", Json::array(), Json::array(), { { "id", 1 } }).dump(), 200,
          R"({"id":1,"name":"Crema 2")" },
    });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recipe_foods"), 0);
    EXPECT_EQ(scalar("SELECT created_by FROM recipe"), 1);
}

} // namespace
} // namespace quorbel
