/*
 * Sends the create, update, delete and list commands for units of measure through the command
 * bridge and checks the answers, then looks at the stored rows with SQL or the repository. A
 * helper builds a valid JSON unit, a test alters a field or two and sends the result. The tests
 * count on starting with an empty table, so the first unit created gets id 1 and later steps refer
 * to it by that number. Refusals come in two shapes: an object with a `message` for values the
 * command turns down, and a plain string for arguments the bridge cannot read.
 */
#include "repositories/unit_of_measure_repository.hpp"
#include "support/test_database.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace quorbel {
namespace {

using commands::Json;
using testing::CoreTest;

class UnitOfMeasureTest : public CoreTest {
protected:
    void SetUp() override { start(); }

    CallResult create(Json unit) { return call("create_unit_of_measure", { { "unitOfMeasure", std::move(unit) } }); }

    // The id and code are placeholders that creating replaces. `active` is left out because only
    // an update needs it; the decimals, base unit and factor are optional.
    static Json unit(std::string const& name, std::string const& symbol, std::string const& type)
    {
        return { { "id", 0 }, { "code", "KG" }, { "name", name }, { "symbol", symbol }, { "unit_type", type } };
    }
};

TEST_F(UnitOfMeasureTest, ANewUnitGetsARandomCodeAndTwoDecimalPlaces)
{
    auto const first = create(unit("Chilogrammo", "kg", "weight"));
    ASSERT_TRUE(first) << first.error().dump();
    auto const code = (*first)["code"].get<std::string>();
    // The pattern is that of a version 4 UUID: the third group starts with 4 and the fourth with
    // 8, 9, a or b. The "KG" that was sent does not match it, so a code copied from the request
    // fails here.
    EXPECT_TRUE(
        std::regex_match(code, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << code;
    EXPECT_EQ((*first)["decimal_places"], Json(2));
    EXPECT_TRUE((*first)["base_unit_id"].is_null());
    EXPECT_TRUE((*first)["conversion_factor"].is_null());
    EXPECT_EQ((*first)["active"], Json(1));
    EXPECT_EQ(first->size(), 9U) << "no creation time";

    auto second = unit("Grammo", "g", "weight");
    // An explicit 0 must survive; taking it for a missing value would store the default 2.
    second["decimal_places"] = 0;
    second["base_unit_id"] = 1;
    second["conversion_factor"] = 1000;
    auto const other = create(second);
    ASSERT_TRUE(other);
    EXPECT_NE((*other)["code"], (*first)["code"]);
    EXPECT_EQ((*other)["decimal_places"], Json(0));
    EXPECT_EQ((*other)["conversion_factor"], Json(1000.0));

    auto without_code = unit("Litro", "l", "volume");
    // The code must be present even though creating discards its value.
    without_code.erase("code");
    EXPECT_TRUE(create(without_code).error().is_string()) << "refused by the bridge";
}

TEST_F(UnitOfMeasureTest, ValuesNoUnitCanHoldAreRefused)
{
    // This row has id 1, so in the cases below base 2 is the id the refused unit itself would get,
    // and 99 belongs to no unit.
    ASSERT_TRUE(create(unit("Grammo", "g", "weight")));
    auto const type_text = "Tipo di unità di misura non valido";
    auto const factor_text = "Il fattore di conversione deve essere un numero compreso tra 0,000000001 e 1000000000";
    auto const decimals_text = "Le cifre decimali devono essere un numero intero tra 0 e 10";
    auto const base_text = "L'unità di base deve essere un'altra unità di misura esistente";
    struct Case {
        std::string key;
        Json value;
        std::string refusal;
    };
    // 5e-324 is the smallest positive double: it passes a test for being above zero, and only the
    // lower bound of 0.000000001 stops it.
    std::vector<Case> const cases {
        { "unit_type", "any text", type_text },
        { "unit_type", "", type_text },
        { "conversion_factor", -1, factor_text },
        { "conversion_factor", 0, factor_text },
        { "conversion_factor", 1e308, factor_text },
        { "conversion_factor", -1e308, factor_text },
        { "conversion_factor", 5e-324, factor_text },
        { "decimal_places", -1, decimals_text },
        { "decimal_places", 11, decimals_text },
        { "base_unit_id", 2, base_text },
        { "base_unit_id", 99, base_text },
    };
    for (auto const& refused : cases) {
        auto created = unit("Chilogrammo", "kg", "weight");
        created[refused.key] = refused.value;
        EXPECT_EQ(create(created), std::unexpected(Json({ { "message", refused.refusal } })))
            << refused.key << " " << refused.value.dump();
    }
    EXPECT_EQ(query_text("SELECT COUNT(*) FROM units_of_measure"), "1") << "a new unit would get id 2";

    // Here the base unit does exist, so looking it up is not enough; it has to be compared with
    // the unit's own id.
    auto self_based = unit("Grammo", "g", "weight");
    self_based["id"] = 1;
    self_based["active"] = 1;
    self_based["base_unit_id"] = 1;
    EXPECT_EQ(call("update_unit_of_measure", { { "unitOfMeasure", self_based } }),
              std::unexpected(Json({ { "message", base_text } })));
    EXPECT_EQ(query_text("SELECT COALESCE(base_unit_id, 'none') FROM units_of_measure"), "none");

    auto kilo = unit("Chilogrammo", "kg", "weight");
    kilo["base_unit_id"] = 1;
    kilo["conversion_factor"] = 1000;
    kilo["decimal_places"] = 3;
    EXPECT_TRUE(create(kilo)) << "a real unit still passes";
}

TEST_F(UnitOfMeasureTest, ActiveUnitsAreListedByNameThenType)
{
    EXPECT_EQ(call("get_units_of_measure"), Json::array());
    ASSERT_TRUE(create(unit("Pezzo", "pz", "count")));
    // The two namesakes go in with temperature before length, the reverse of the expected order,
    // so insertion order cannot pass for sorting by type.
    ASSERT_TRUE(create(unit("Grado", "°C", "temperature")));
    ASSERT_TRUE(create(unit("Grado", "°", "length")));

    auto retire = unit("Pezzo", "pz", "count");
    retire["id"] = 1;
    retire["active"] = 0;
    auto const retired = call("update_unit_of_measure", { { "unitOfMeasure", retire } });
    ASSERT_TRUE(retired);
    EXPECT_EQ((*retired)["active"], Json(0));
    EXPECT_EQ((*retired)["code"], Json("KG")) << "an update stores the code it is sent";

    auto const listed = *call("get_units_of_measure");
    ASSERT_EQ(listed.size(), 2U);
    EXPECT_EQ(listed[0]["unit_type"], Json("length"));
    EXPECT_EQ(listed[1]["unit_type"], Json("temperature"));

    // Retiring a unit only takes it off the list; its row can still be read by id.
    auto connection = pool().acquire();
    EXPECT_EQ(unit_of_measure_repository::get_by_id(**connection, 1)->name, "Pezzo");
    EXPECT_FALSE(unit_of_measure_repository::get_by_id(**connection, 99));
}

TEST_F(UnitOfMeasureTest, UpdateAndDeleteOfUnknownUnits)
{
    auto change = unit("Pezzo", "pz", "count");
    change["id"] = 42;
    change["active"] = 1;
    EXPECT_EQ(call("update_unit_of_measure", { { "unitOfMeasure", change } }).error(),
              Json({ { "message", "Record non trovato" } }));
    change.erase("active");
    EXPECT_TRUE(call("update_unit_of_measure", { { "unitOfMeasure", change } }).error().is_string());
    // Deleting an unknown id succeeds with null, whereas updating one is an error.
    EXPECT_EQ(call("delete_unit_of_measure", { { "unitId", 42 } }), Json(nullptr));

    ASSERT_TRUE(create(unit("Pezzo", "pz", "count")));
    auto keep = unit("Pezzo", "pz", "count");
    keep["id"] = 1;
    keep["active"] = 1;
    // Setting 3 behind the command's back shows that an update without `decimal_places` writes the
    // default 2 and does not keep the stored value.
    execute_sql("UPDATE units_of_measure SET decimal_places = 3");
    EXPECT_EQ((*call("update_unit_of_measure", { { "unitOfMeasure", keep } }))["decimal_places"], Json(2));

    // A unit that foods still count in stays.
    execute_sql("INSERT INTO foods (gtin, name, default_unit_of_measure_id, category_id, producer_id, country, "
                "created_by) VALUES ('123', 'Farina', 1, 1, 1, 'IT', 1)");
    // The caller gets a general message about the database, while the log names the operation that
    // failed.
    EXPECT_EQ(call("delete_unit_of_measure", { { "unitId", 1 } }).error(),
              Json({ { "message", "Si è verificato un errore di lettura nella base di dati" } }));
    EXPECT_NE(log_text().find("Failed to delete unit of measure: Database error"), std::string::npos);
    execute_sql("DELETE FROM foods");
    EXPECT_EQ(call("delete_unit_of_measure", { { "unitId", 1 } }), Json(nullptr));
    EXPECT_EQ(query_text("SELECT COUNT(*) FROM units_of_measure"), "0");
}

} // namespace
} // namespace quorbel
