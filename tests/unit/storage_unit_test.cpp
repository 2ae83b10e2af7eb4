/*
 * Sends the storage type and storage unit commands the JSON a page would send, and checks the
 * answers together with the rows, the audit journal and the log they leave. The inherited helpers
 * split the outcomes: ok is used where a command must succeed, refused where its error is
 * compared. Tests create a storage type first, because a unit without one is turned away. The last
 * test calls the service on the pool directly, where the stored values can be read as typed
 * fields.
 */
#include "services/storage_unit_service.hpp"
#include "support/asset_test.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace quorbel {
namespace {

using commands::Json;

class StorageUnitTest : public testing::AssetTest {
protected:
    // Returns the new type's id. In the braces, a list made up of pairs that begin with a string
    // becomes a JSON object, so this sends {"data":{"name":...}}.
    std::int64_t create_type(std::string const& name)
    {
        return ok("create_storage_type", { { "data", { { "name", name } } } })["id"].get<std::int64_t>();
    }

    // A complete payload for save_storage_unit. Id 0 asks for a new unit and any other id for a
    // change of that unit. The created_by of 999 is there to be overridden: a later test expects
    // the logged-in user in its place.
    static Json unit(std::int64_t id, std::string code, std::string name, Json types)
    {
        return Json { { "id", id },
                      { "code", std::move(code) },
                      { "name", std::move(name) },
                      { "room_location", "Cucina" },
                      { "min_temperature", 0 },
                      { "max_temperature", 4 },
                      { "storage_types", std::move(types) },
                      { "created_by", 999 } };
    }

    // Turns a refusal into a null Json, so a comparison with Json() means "refused, for whatever
    // reason". Tests that care about the message call refused instead.
    Json save(Json data) { return call("save_storage_unit", { { "data", std::move(data) } }).value_or(Json()); }
};

TEST_F(StorageUnitTest, StorageTypesAreTrimmedUniqueAndAudited)
{
    auto const fridge = create_type("  Frigo  ");
    auto const freezer = create_type("Congelatore");
    // Congelatore was created second but is listed first, so the order follows the name and not
    // the id. Frigo has lost its surrounding blanks.
    EXPECT_EQ(ok("get_all_storage_types"),
              Json::parse(R"([{"id":)" + std::to_string(freezer) + R"(,"name":"Congelatore"},{"id":)"
                          + std::to_string(fridge) + R"(,"name":"Frigo"}])"));

    EXPECT_EQ(refused("create_storage_type", { { "data", { { "name", "Frigo" } } } }),
              Json("Tipologia già esistente. Scegli un nome diverso."));
    // The name holds a no-break space between ordinary ones. It counts as blank too, so nothing is
    // left after trimming.
    EXPECT_EQ(refused("create_storage_type", { { "data", { { "name", " \u00A0 " } } } }),
              Json("Inserisci la denominazione della tipologia"));

    // A type may be saved again under its own name, never under another's.
    auto const renamed = ok("update_storage_type", { { "data", { { "id", fridge }, { "name", "Frigo " } } } });
    // The answer carries the trimmed name, without the trailing blank that was sent.
    EXPECT_EQ(renamed, Json({ { "id", fridge }, { "name", "Frigo" } }));
    EXPECT_EQ(refused("update_storage_type", { { "data", { { "id", fridge }, { "name", "Congelatore" } } } }),
              Json("Tipologia già esistente. Scegli un nome diverso."));
    EXPECT_EQ(refused("update_storage_type", { { "data", { { "id", 9999 }, { "name", "Nuovo" } } } }),
              Json("Record non trovato"));
    EXPECT_EQ(refused("delete_storage_type", { { "id", 9999 } }), Json("Record non trovato"));

    EXPECT_EQ(ok("delete_storage_type", { { "id", freezer } }), Json(nullptr));
    auto const user = std::to_string(ok("get_logged_user")["id"].get<std::int64_t>());
    auto const f = std::to_string(fridge);
    auto const z = std::to_string(freezer);
    // Each entry reads action, record id, user id, in the order of the calls. The five refused
    // calls left none, so exactly two creations, one rename and one deletion remain.
    EXPECT_EQ(audit("storage_types"),
              (std::vector<std::string> { "INSERT " + f + " " + user, "INSERT " + z + " " + user,
                                          "UPDATE " + f + " " + user, "DELETE " + z + " " + user }));
    EXPECT_NE(log_text().find("[quorbel_lib::commands::storage_unit_commands][ERROR] Failed to update_storage_type: "
                              "Validation(\"Tipologia già esistente. Scegli un nome diverso.\")"),
              std::string::npos);
}

TEST_F(StorageUnitTest, TypeInUseCannotBeDeleted)
{
    auto const fridge = create_type("Frigo");
    // Saving the unit links it to the type, and that link is what blocks the deletion below.
    EXPECT_EQ(save(unit(0, "FR1", "Frigo uno", { fridge })), Json("Dispositivo inserito correttamente"));

    EXPECT_EQ(refused("delete_storage_type", { { "id", fridge } }),
              Json("Impossibile eliminare: la tipologia è associata a uno o più dispositivi di conservazione."));
    // Both the type and its link must survive. Checking the link as well rules out a deletion that
    // strips the links and then stops.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM storage_types"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM storage_unit_type"), 1);
    EXPECT_EQ(audit("storage_types").size(), 1U) << "only the creation is journalled";
}

TEST_F(StorageUnitTest, InvalidUnitsAreRefusedBeforeAnythingIsWritten)
{
    auto const fridge = create_type("Frigo");
    struct Case {
        char const* label;
        std::string code;
        std::string name;
        Json types;
        char const* message;
    };
    // Lengths are taken after trimming and in characters, not bytes: "  ab  " has six characters
    // but two that count, and the two accented letters take four bytes in UTF-8. The third case
    // breaks all the rules at once, and its message shows that the code is checked before the name
    // and the types.
    std::vector<Case> const cases {
        { "two letters between blanks", "  ab  ", "Frigo", { fridge }, "Il codice deve essere di almeno 3 caratteri" },
        { "two accented letters", "\u00E0\u00E8", "Frigo", { fridge }, "Il codice deve essere di almeno 3 caratteri" },
        { "every rule broken: the code decides", "a", "b", Json::array(),
          "Il codice deve essere di almeno 3 caratteri" },
        { "short name", "FR1", " Fr ", { fridge }, "La denominazione deve essere di almeno 3 caratteri" },
        { "no types", "FR1", "Frigo", Json::array(), "Seleziona almeno una tipologia di storage" },
    };
    for (auto const& c : cases) {
        auto const answer = call("save_storage_unit", { { "data", unit(0, c.code, c.name, c.types) } });
        // ASSERT, not EXPECT: error() may be read only when there is no value, so the test has to
        // stop if a bad unit was accepted.
        ASSERT_FALSE(answer) << c.label;
        EXPECT_EQ(answer.error(), Json(c.message)) << c.label;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM storage_units"), 0);
    EXPECT_TRUE(audit("storage_units").empty());

    // A type id that names no type is refused by the database, and the unit goes with it.
    EXPECT_EQ(save(unit(0, "FR1", "Frigo", { fridge, 9999 })), Json());
    // The link to the real type was valid and only the one to 9999 failed, yet no unit is left:
    // the save takes effect as a whole or not at all.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM storage_units"), 0);
}

TEST_F(StorageUnitTest, SavingCreatesThenRewritesTheUnitAndItsLinks)
{
    auto const a = create_type("Ambiente");
    auto const b = create_type("Bassa");
    auto const c = create_type("Congelato");
    auto const owner = ok("get_logged_user")["id"].get<std::int64_t>();

    // Code and name are sent with blanks around them; the lookup by 'FR1' below finds the unit
    // because they were trimmed before storing.
    EXPECT_EQ(save(unit(0, " FR1 ", " Frigo ", { c, a })), Json("Dispositivo inserito correttamente"));
    auto const id = scalar("SELECT id FROM storage_units WHERE code = 'FR1'");
    EXPECT_EQ(scalar("SELECT created_by FROM storage_units"), owner) << "the page's created_by is ignored";

    // The update replaces what was there: the links to c and a give way to b alone, an empty room
    // stays an empty text, and a maximum left out of the payload becomes null instead of keeping
    // the old 4.
    auto changed = unit(id, "FR1", "Frigo", { b });
    changed["room_location"] = "";
    changed["min_temperature"] = 5;
    changed.erase("max_temperature");
    EXPECT_EQ(save(changed), Json("Dispositivo aggiornato correttamente"));

    auto const listed = ok("get_storage_units");
    ASSERT_EQ(listed.size(), 1U);
    // The page sends bare type ids but gets back objects with id and name. The minimum was sent as
    // 5 and is expected as 5.0, which compare equal as JSON numbers.
    EXPECT_EQ(listed[0],
              Json::parse(R"({"id":)" + std::to_string(id)
                          + R"(,"code":"FR1","name":"Frigo",)"
                            R"("room_location":"","min_temperature":5.0,"max_temperature":null,)"
                            R"("storage_types":[{"id":)"
                          + std::to_string(b)
                          + R"(,"name":"Bassa"}],)"
                            R"("created_by":)"
                          + std::to_string(owner) + "}"));

    auto const u = std::to_string(id);
    auto const o = std::to_string(owner);
    // One entry for each save: rewriting the links adds none of its own under storage_units.
    EXPECT_EQ(audit("storage_units"), (std::vector<std::string> { "INSERT " + u + " " + o, "UPDATE " + u + " " + o }));
}

TEST_F(StorageUnitTest, UnitsListInNameOrderWithTheirTypesInNameOrder)
{
    auto const z = create_type("Zeta");
    auto const a = create_type("Alfa");
    // Units and types are both given in the reverse of the expected order, so a list that merely
    // followed insertion would fail.
    save(unit(0, "U02", "Vetrina", { z, a }));
    save(unit(0, "U01", "Armadio", { z }));
    auto const bare = scalar("SELECT id FROM storage_units WHERE code = 'U01'");
    // Done in SQL because a save without types is refused. The unit must still be listed, with an
    // empty array, and not vanish for want of a type.
    sql("DELETE FROM storage_unit_type WHERE storage_id = " + std::to_string(bare));

    auto const listed = ok("get_storage_units");
    // Stops here on a wrong size, since reading past the end of a constant JSON array is
    // undefined.
    ASSERT_EQ(listed.size(), 2U);
    EXPECT_EQ(listed[0]["name"], Json("Armadio"));
    EXPECT_EQ(listed[0]["storage_types"], Json::array());
    EXPECT_EQ(listed[1]["storage_types"][0]["name"], Json("Alfa"));
    EXPECT_EQ(listed[1]["storage_types"][1]["name"], Json("Zeta"));
}

TEST_F(StorageUnitTest, CodesStayUniqueAndMissingUnitsAreNotChanged)
{
    auto const t = create_type("Frigo");
    save(unit(0, "FR1", "Frigo uno", { t }));
    save(unit(0, "FR2", "Frigo due", { t }));
    auto const second = scalar("SELECT id FROM storage_units WHERE code = 'FR2'");

    // A new unit cannot take a used code. The update after it is refused for the same clash,
    // whereas the third save passes because a unit may keep its own code.
    EXPECT_EQ(save(unit(0, "FR1", "Altro", { t })), Json());
    EXPECT_EQ(refused("save_storage_unit", { { "data", unit(second, "FR1", "Frigo due", { t }) } }),
              Json("Codice già in uso. Scegli un codice diverso."));
    EXPECT_EQ(save(unit(second, "FR2", "Frigo due bis", { t })), Json("Dispositivo aggiornato correttamente"));

    EXPECT_EQ(refused("save_storage_unit", { { "data", unit(9999, "FR9", "Fantasma", { t }) } }),
              Json("Record non trovato"));
    // The refused update must not leave type links behind for a unit that does not exist.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM storage_unit_type WHERE storage_id = 9999"), 0);
}

TEST_F(StorageUnitTest, DeletionRemovesLinksAndKeepsUnitsThatOtherRecordsName)
{
    auto const t = create_type("Frigo");
    save(unit(0, "FR1", "Frigo uno", { t }));
    save(unit(0, "FR2", "Frigo due", { t }));
    auto const first = scalar("SELECT id FROM storage_units WHERE code = 'FR1'");
    auto const second = scalar("SELECT id FROM storage_units WHERE code = 'FR2'");

    EXPECT_EQ(ok("delete_storage_unit", { { "id", first } }), Json("Dispositivo eliminato correttamente"));
    // Two units with one type each made two links; the one left belongs to the second unit.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM storage_unit_type"), 1);
    // Taken after the real deletion, as the state that the deletions of unknown ids must leave
    // unchanged.
    auto const journal = audit("storage_units");
    for (std::int64_t const unknown :
         { std::int64_t { 9999 }, std::int64_t { -1 }, std::numeric_limits<std::int64_t>::max() }) {
        EXPECT_EQ(ok("delete_storage_unit", { { "id", unknown } }), Json("Dispositivo eliminato correttamente"))
            << "an unknown id still succeeds";
    }
    EXPECT_EQ(audit("storage_units"), journal) << "but no deletion is journalled for it";

    // The plan refers to the second unit, and this reference is what keeps the unit from being
    // deleted.
    ok("create_maintenance_plan",
       { { "plan",
           { { "storage_unit_id", second }, { "maintenance_type", "preventive" }, { "interval_days", 30 } } } });
    // The answer is a general database message that does not name the plan as the cause.
    EXPECT_EQ(refused("delete_storage_unit", { { "id", second } }),
              Json("Si è verificato un errore di lettura nella base di dati"));
    // The unit's own type link is still there, so a refused deletion does not cost the unit its
    // types.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM storage_unit_type WHERE storage_id = " + std::to_string(second)), 1);
}

TEST_F(StorageUnitTest, WritesNeedALoggedInUserButListsDoNot)
{
    // Has to come before log_out, since creating a type needs a user.
    auto const t = create_type("Frigo");
    log_out();
    EXPECT_TRUE(ok("get_storage_units").is_array());
    EXPECT_TRUE(ok("get_all_storage_types").is_array());

    EXPECT_EQ(refused("save_storage_unit", { { "data", unit(0, "FR1", "Frigo", { t }) } }),
              Json("Nessun utente autenticato"));
    EXPECT_EQ(refused("delete_storage_type", { { "id", t } }), Json("Nessun utente autenticato"));
    EXPECT_EQ(refused("create_storage_type", { { "data", { { "name", "Altro" } } } }),
              Json("Nessun utente autenticato"));
    // No units plus the one type made before logging out: neither the refused save nor "Altro" was
    // stored, and the refused deletion left the type alone.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM storage_units") + scalar("SELECT COUNT(*) FROM storage_types"), 1);
    EXPECT_NE(log_text().find("[quorbel_lib::state::app_state][WARN] Nessun utente autenticato"), std::string::npos);
    // The missing login is logged once by the application state, as a warning; the command must
    // not add a failure line of its own.
    EXPECT_EQ(log_text().find("save_storage_unit: Nessun"), std::string::npos);

    // The bridge reads the arguments before anyone is asked for.
    auto missing_types = unit(0, "FR1", "Frigo", { t });
    missing_types.erase("storage_types");
    // The user is still logged out here, so an answer about the missing field, and not about the
    // login, proves the order.
    auto const bridge = refused("save_storage_unit", { { "data", missing_types } });
    ASSERT_TRUE(bridge.is_string());
    EXPECT_NE(bridge.get<std::string>().find("missing field `storage_types`"), std::string::npos);
}

TEST_F(StorageUnitTest, RangesAreStoredAsGivenWithoutComparison)
{
    auto const t = create_type("Frigo");
    // The minimum of 8.5 lies above the maximum of -18 and the same type is given twice; the
    // service stores both as they are.
    StorageUnitFromFEDto unit { .id = 0,
                                .code = "FR1",
                                .name = "Frigo",
                                .room_location = std::nullopt,
                                .min_temperature = 8.5,
                                .max_temperature = -18,
                                .storage_types = { t, t },
                                .created_by = 1 };
    ASSERT_TRUE(storage_unit_service::save_storage_unit(pool(), unit));
    auto const units = storage_unit_service::get_storage_units(pool());
    // The result is dereferenced below, which is allowed only when it holds a value.
    ASSERT_TRUE(units);
    EXPECT_EQ((*units)[0].min_temperature, 8.5);
    EXPECT_EQ((*units)[0].max_temperature, -18);
    EXPECT_FALSE((*units)[0].room_location);
    EXPECT_EQ((*units)[0].storage_types.size(), 2U) << "repeated type ids are kept";
}

} // namespace
} // namespace quorbel
