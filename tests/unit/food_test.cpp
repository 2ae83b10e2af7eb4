/*
 * Exercises foods and allergens through the commands, and in one test through the repositories.
 * The fixture writes foods and links straight into the tables, which lets a test set up states the
 * commands would refuse, such as two foods with one barcode. Changes and deletions then go through
 * the commands, and the tables are read again to show what was stored or left alone. The last test
 * covers the windowed list with its search, offset and total.
 */
#include "db/pool.hpp"
#include "repositories/allergen_repository.hpp"
#include "repositories/food_repository.hpp"
#include "services/food_service.hpp"
#include "support/test_database.hpp"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using commands::Json;
using testing::CoreTest;

class FoodTest : public CoreTest {
protected:
    void SetUp() override
    {
        start();
        // This unit and this company get id 1, which add_food() and change() rely on. Category 1
        // and the allergens are not inserted here; they have to come with the database that
        // start() prepares.
        execute_sql(
            "INSERT INTO units_of_measure (code, name, symbol, unit_type) VALUES ('kg', 'Chilogrammo', 'kg', "
            "'weight');"
            "INSERT INTO companies (company_type, legal_name, created_by) VALUES ('manufacturer', 'Molino', 1);");
    }

    // Inserts without the checks of the commands, so a barcode may be repeated. The new row has
    // the highest id, which is why MAX(id) returns it. Every food starts with the price 2.5, so
    // tests can tell whether a change touched it.
    std::int64_t add_food(std::string const& gtin, std::string const& name)
    {
        execute_sql("INSERT INTO foods (gtin, name, default_unit_of_measure_id, category_id, producer_id, country, "
                    "purchase_price, created_by) VALUES ('"
                    + gtin + "', '" + name + "', 1, 1, 1, 'IT', 2.5, 1)");
        return std::stoll(query_text("SELECT MAX(id) FROM foods"));
    }

    // Writes the link as given: the same pair may be added twice, and the food need not exist.
    void link(std::int64_t food, std::int64_t allergen)
    {
        execute_sql("INSERT INTO food_allergens (food_id, allergen_id) VALUES (" + std::to_string(food) + ", "
                    + std::to_string(allergen) + ")");
    }

    // A complete update request without price or description, which tests add when they matter.
    // The default empty allergen list is not neutral: sending it removes the links the food has.
    static Json change(std::int64_t id, std::string const& gtin, std::string const& name,
                       Json allergens = Json::array())
    {
        return {
            { "id", id },         { "gtin", gtin },     { "name", name },    { "default_unit_of_measure_id", 1 },
            { "category_id", 1 }, { "producer_id", 1 }, { "country", "IT" }, { "allergens", std::move(allergens) }
        };
    }

    // Only the id matters for a link, so name and category can stay blank.
    static Json allergen(std::int64_t id) { return { { "id", id }, { "name", "" }, { "category", "" } }; }

    // Keeps the order and the repetitions of the reply, so tests can check both.
    std::vector<std::int64_t> allergen_ids(Json const& food) const
    {
        std::vector<std::int64_t> ids;
        for (auto const& entry : food["allergens"])
            ids.push_back(entry["id"].get<std::int64_t>());
        return ids;
    }
};

TEST_F(FoodTest, FoodsAreListedInByteOrderWithTheirAllergensById)
{
    EXPECT_EQ(call("get_foods"), Json::array());
    // Byte order puts capitals before small letters: B is 0x42 and a is 0x61, so Banana precedes
    // apple although it was added later. The links are added as 7, 3 and must be listed as 3, 7.
    auto const apple = add_food("111", "apple");
    add_food("222", "Banana");
    link(apple, 7);
    link(apple, 3);
    link(999, 1); // a link of no food is dropped

    auto const foods = call("get_foods");
    ASSERT_TRUE(foods);
    ASSERT_EQ(foods->size(), 2U);
    EXPECT_EQ((*foods)[0]["name"], Json("Banana"));
    EXPECT_EQ((*foods)[0]["allergens"], Json::array());
    EXPECT_EQ(allergen_ids((*foods)[1]), (std::vector<std::int64_t> { 3, 7 }));
    EXPECT_EQ((*foods)[1]["allergens"][0]["name"], Json("Uova"));
    EXPECT_EQ((*foods)[1].size(), 13U);
    EXPECT_EQ((*foods)[1]["purchase_price"], Json(2.5));
    EXPECT_TRUE((*foods)[1]["description"].is_null());
}

TEST_F(FoodTest, ChangesAreCheckedInOrderBeforeAnythingIsWritten)
{
    auto const id = add_food("111", "Farina");
    struct Case {
        char const* gtin;
        char const* name;
        std::int64_t producer;
        char const* refusal;
    };
    // The first case has a blank name and a barcode that is too short, and the name decides. In
    // the second, " 12 " has four characters but only two once trimmed. The third has a valid name
    // and barcode, leaving the producer 0 to be refused.
    Case const cases[] = {
        { "12", " \t ", 1, "La denominazione dell'alimento è obbligatoria" },
        { " 12 ", "Farina", 1, "Il codice a barre dell'alimento deve contenere almeno 3 caratteri" },
        { "123", "Farina", 0, "Seleziona il produttore/fornitore dell'alimento" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.refusal);
        auto food = change(id, c.gtin, c.name);
        food["producer_id"] = c.producer;
        EXPECT_EQ(call("update_outer_food", { { "food", food } }).error(), Json(c.refusal));
    }
    // The text joins barcode and name of the only row, so a change to either would show.
    EXPECT_EQ(query_text("SELECT gtin || name FROM foods"), "111Farina");
    // The log names the command and holds the debug form of the error, while the caller gets the
    // bare sentence.
    EXPECT_NE(log_text().find("update_outer_food error: Validation(\"La denominazione"), std::string::npos);
}

TEST_F(FoodTest, AChangeRewritesFoodBarcodeAndLinksButNotThePrice)
{
    auto const id = add_food("111", "Farina");
    link(id, 1);
    // Allergen 7 is sent twice and stored twice, so the sorted list is 1, 7, 7.
    auto food = change(id, "8001", " Farina 00 ", Json::array({ allergen(7), allergen(7), allergen(1) }));
    food["description"] = nullptr;
    // The price in the request is ignored: the list below still shows 2.5, the value from
    // add_food().
    food["purchase_price"] = 9.9;
    EXPECT_EQ(call("update_outer_food", { { "food", food } }), Json(nullptr));

    auto const listed = (*call("get_foods"))[0];
    EXPECT_EQ(listed["gtin"], Json("8001"));
    EXPECT_EQ(listed["name"], Json(" Farina 00 ")) << "stored with its blanks";
    EXPECT_EQ(listed["purchase_price"], Json(2.5));
    EXPECT_EQ(allergen_ids(listed), (std::vector<std::int64_t> { 1, 7, 7 }));

    // An empty allergen list replaces the three links with none.
    EXPECT_EQ(call("update_outer_food", { { "food", change(id, "8001", "Farina") } }), Json(nullptr));
    EXPECT_EQ((*call("get_foods"))[0]["allergens"], Json::array());
}

TEST_F(FoodTest, AChangeOfAFoodNoLongerStoredIsRefusedAndLinksNothing)
{
    // Food 42 does not exist. The request is otherwise valid and carries an allergen, so a link
    // left behind would show in the count below.
    EXPECT_EQ(
        call("update_outer_food", { { "food", change(42, "8001", "Farina", Json::array({ allergen(1) })) } }).error(),
        Json("Record non trovato"));
    EXPECT_EQ(query_text("SELECT COUNT(*) FROM food_allergens"), "0");
}

TEST_F(FoodTest, ABarcodeHeldByAnotherFoodIsRefusedAndNothingChanges)
{
    // Two foods share 555, which only the direct insert allows. The one with the lowest id counts
    // as its holder: the first may be changed and keep the barcode, while the second is refused
    // even though it sends the barcode it already has.
    auto const first = add_food("555", "Prima");
    auto const second = add_food("555", "Seconda");
    auto const third = add_food("777", "Terza");
    link(third, 1);

    EXPECT_TRUE(call("update_outer_food", { { "food", change(first, "555", "Prima bis") } }))
        << "the lowest id holding a barcode keeps it";
    EXPECT_EQ(call("update_outer_food", { { "food", change(second, "555", "Seconda") } }).error(),
              Json("Esiste già un alimento con il codice a barre '555'"));
    EXPECT_EQ(call("update_outer_food", { { "food", change(third, "555", "Altro nome") } }).error(),
              Json("Esiste già un alimento con il codice a barre '555'"));
    // The refused change carried a new name and an empty allergen list, so the old name, the
    // barcode and the remaining link together show that none of it was stored.
    EXPECT_EQ(query_text("SELECT name || gtin FROM foods WHERE id = " + std::to_string(third)), "Terza777");
    EXPECT_EQ(query_text("SELECT COUNT(*) FROM food_allergens"), "1");

    // A link to an allergen that does not exist fails the whole change.
    EXPECT_EQ(
        call("update_outer_food", { { "food", change(third, "778", "Terza", Json::array({ allergen(99) })) } }).error(),
        Json("Si è verificato un errore di lettura nella base di dati"));
    // 778 was free and valid, so it is the failed link that keeps the new barcode from being
    // stored.
    EXPECT_EQ(query_text("SELECT gtin FROM foods WHERE id = " + std::to_string(third)), "777");
}

TEST_F(FoodTest, AFoodReadFromJsonNeedsItsAllergenList)
{
    // A missing list is an error in the arguments, not an empty list; otherwise leaving out the
    // key would silently remove the links.
    auto food = change(1, "123", "Farina");
    food.erase("allergens");
    EXPECT_NE(
        call("update_outer_food", { { "food", food } }).error().get<std::string>().find("missing field `allergens`"),
        std::string::npos);
    food = change(1, "123", "Farina");
    // A producer id must be a whole number; 1.5 is refused instead of being rounded.
    food["producer_id"] = 1.5;
    EXPECT_NE(call("update_outer_food", { { "food", food } }).error().get<std::string>().find("invalid type"),
              std::string::npos);
}

TEST_F(FoodTest, AFoodInUseIsNotDeleted)
{
    struct Case {
        char const* what;
        char const* reference;
    };
    // Each statement creates one kind of reference and names the food as {id}, filled in by the
    // loop. A food counts as in use on either side of food_components, so both columns have a
    // case; 999 stands on the other side.
    Case const cases[] = {
        { "a lot",
          "INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
          "unit_of_measure_id, status_id, created_by) VALUES ('u', 1, 'L1', {id}, 'in', '', 1, 1, 1)" },
        { "a recipe", "INSERT INTO recipe_foods (recipe_id, food_id, food_quantity) VALUES (1, {id}, 1)" },
        { "a parent", "INSERT INTO food_components (parent_food_id, component_food_id) VALUES ({id}, 999)" },
        { "a component", "INSERT INTO food_components (parent_food_id, component_food_id) VALUES (999, {id})" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto const id = add_food("111", "Farina");
        link(id, 1);
        std::string reference = c.reference;
        // The placeholder is four characters long and occurs once in each statement.
        reference.replace(reference.find("{id}"), 4, std::to_string(id));
        execute_sql(reference);

        EXPECT_EQ(call("remove_outer_food", { { "foodId", id } }).error(), Json(std::string(food_service::kFoodInUse)));
        // The allergen link must survive a refused deletion too.
        EXPECT_EQ(query_text("SELECT COUNT(*) FROM food_allergens WHERE food_id = " + std::to_string(id)), "1");
        // Clears every reference before the next case, so each refusal is caused by its own kind
        // alone. The foods go last, after the rows that point to them.
        execute_sql("DELETE FROM lots; DELETE FROM recipe_foods; DELETE FROM food_components; "
                    "DELETE FROM food_allergens; DELETE FROM foods");
    }
}

TEST_F(FoodTest, AFreeFoodIsDeletedWithItsLinks)
{
    auto const id = add_food("111", "Farina");
    link(id, 1);
    EXPECT_EQ(call("remove_outer_food", { { "foodId", id } }), Json(nullptr));
    EXPECT_EQ(query_text("SELECT COUNT(*) FROM foods"), "0");
    EXPECT_EQ(query_text("SELECT COUNT(*) FROM food_allergens"), "0");
    // Deleting a food that is already gone succeeds, unlike changing one, which answers that the
    // record was not found.
    EXPECT_EQ(call("remove_outer_food", { { "foodId", id } }), Json(nullptr));
}

TEST_F(FoodTest, RepositoryReadsAndThePurchasePrice)
{
    // The barcode has letters so that the lookups below can show case to matter.
    auto const id = add_food("ABC", "Farina");
    link(id, 11);
    link(id, 1);
    link(id, 1);
    auto connection = pool().acquire();
    ASSERT_TRUE(connection);

    EXPECT_EQ(food_repository::get_food_by_id(**connection, id)->gtin, "ABC");
    // For an unknown id the result itself is false. The lookup by barcode succeeds with nothing in
    // it, hence the value() on the next lines. It matches exactly: neither small letters nor a
    // leading blank find ABC.
    EXPECT_FALSE(food_repository::get_food_by_id(**connection, 99));
    EXPECT_FALSE(food_repository::get_food_by_gtin(**connection, "abc").value());
    EXPECT_FALSE(food_repository::get_food_by_gtin(**connection, " ABC").value());

    auto const allergens = allergen_repository::get_allergens_by_food(**connection, id);
    ASSERT_TRUE(allergens);
    // The repeated link to allergen 1 gives two entries, so the list has three.
    ASSERT_EQ(allergens->size(), 3U);
    EXPECT_EQ((*allergens)[0].name, "Glutine");
    EXPECT_EQ((*allergens)[1].name, "Glutine");
    EXPECT_EQ((*allergens)[2].name, "Sesamo");
    EXPECT_TRUE(allergen_repository::get_allergens_by_food(**connection, 99)->empty());

    // update_purchase_price() takes a write transaction, so each call opens one of its own.
    auto const store_price = [&](std::optional<double> price) {
        return db::with_write_transaction(pool(), [&](db::WriteTransaction& transaction) {
            return food_repository::update_purchase_price(transaction, price, id);
        });
    };
    // The repository stores a negative price as it is; refusing one is left to the command above
    // it.
    ASSERT_TRUE(store_price(-1.25));
    EXPECT_EQ(query_text("SELECT purchase_price FROM foods"), "-1.25");
    ASSERT_TRUE(store_price(std::nullopt));
    EXPECT_EQ(query_text("SELECT purchase_price IS NULL FROM foods"), "1");
}

TEST_F(FoodTest, AllergensAreListedByName)
{
    auto const list = call("get_allergens");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 14U);
    EXPECT_EQ((*list)[0]["name"], Json("Anidride solforosa e solfiti"));
    EXPECT_EQ((*list)[0].size(), 4U);

    execute_sql("DELETE FROM allergens");
    // An empty table gives an empty array, not an error.
    EXPECT_EQ(call("get_allergens"), Json::array());
}

TEST_F(FoodTest, AWindowListsTheMatchingFoodsByNameWithTheirCount)
{
    // This second company gets id 2. It becomes the producer of Dolce, for the exceptProducerId
    // and "nostro" cases.
    execute_sql("INSERT INTO companies (company_type, legal_name, created_by) VALUES ('owner', 'Forno Nostro', 1)");
    add_food("100", "Avena");
    auto const butter = add_food("200", "Burro");
    add_food("300", "Crackers 50%");
    add_food("400", "Dolce");
    add_food("500", "Emmental");
    execute_sql("UPDATE foods SET country = 'FR' WHERE name = 'Burro';"
                "UPDATE foods SET producer_id = 2 WHERE name = 'Dolce'");
    link(butter, 7);
    using Names = std::vector<std::string>;
    struct Case {
        Json arguments;
        Names names;
        std::int64_t total;
    };
    // The total counts every match before limit and offset: offset 4 returns one row of 5. In the
    // "molino" case four foods match and one is returned, so the total is 4. The search is
    // trimmed, ignores case and covers more than the name: "latte" finds Burro by its allergen,
    // "fr" by country, "300" a barcode, "kg" the unit and "nostro" the producer. The signs % and _
    // are taken literally, so % finds the one name containing it and _ finds nothing.
    Case const cases[] = {
        { { { "limit", 2 } }, { "Avena", "Burro" }, 5 },
        { { { "limit", 2 }, { "offset", 2 } }, { "Crackers 50%", "Dolce" }, 5 },
        { { { "limit", 2 }, { "offset", 4 } }, { "Emmental" }, 5 },
        { { { "limit", 10 }, { "exceptProducerId", 2 } }, { "Avena", "Burro", "Crackers 50%", "Emmental" }, 4 },
        { { { "limit", 1 }, { "search", "molino" }, { "exceptProducerId", 2 } }, { "Avena" }, 4 },
        { { { "limit", 10 }, { "search", " avena " } }, { "Avena" }, 1 },
        { { { "limit", 10 }, { "search", "latte" } }, { "Burro" }, 1 },
        { { { "limit", 10 }, { "search", "fr" } }, { "Burro" }, 1 },
        { { { "limit", 10 }, { "search", "300" } }, { "Crackers 50%" }, 1 },
        { { { "limit", 10 }, { "search", "%" } }, { "Crackers 50%" }, 1 },
        { { { "limit", 10 }, { "search", "_" } }, {}, 0 },
        { { { "limit", 3 }, { "search", "kg" } }, { "Avena", "Burro", "Crackers 50%" }, 5 },
        { { { "limit", 10 }, { "search", "nostro" } }, { "Dolce" }, 1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        auto const answer = call("get_foods", c.arguments);
        ASSERT_TRUE(answer);
        Names names;
        for (auto const& row : (*answer)["rows"])
            names.push_back(row["name"].get<std::string>());
        EXPECT_EQ(names, c.names);
        EXPECT_EQ((*answer)["total"], Json(c.total));
    }

    auto const whole = call("get_foods");
    ASSERT_TRUE(whole && whole->is_array()) << "without a limit, the whole list as it always was";
    // Without an offset and with a limit above the five foods, the window must equal the whole
    // list row for row.
    EXPECT_EQ((*call("get_foods", { { "limit", 10 } }))["rows"], *whole)
        << "a window lists each food as the whole list does, allergens included";
    EXPECT_FALSE(call("get_foods", { { "limit", "dieci" } })) << "a limit that is no number";
}

} // namespace
} // namespace quorbel
