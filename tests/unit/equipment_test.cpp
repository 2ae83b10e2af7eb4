/*
 * Runs the equipment commands against a test database and compares their replies with the rows and
 * audit entries they leave behind. The fixture builds requests as JSON. A record returned by
 * create() can be turned back into an update request with update_of(), so a test follows one item
 * through creation, change and deactivation. Replies come through ok() and refused(), while
 * scalar(), sql() and audit() go round the commands to read or prepare the tables themselves.
 */
#include "support/asset_test.hpp"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using commands::Json;

class EquipmentTest : public testing::AssetTest {
protected:
    // The default name and type are valid, so a test passes only the code and whichever field it
    // wants to be wrong.
    static Json item(std::string code, std::string name = "Forno a tunnel", std::string type = "oven")
    {
        return Json { { "code", std::move(code) }, { "name", std::move(name) }, { "equipment_type", std::move(type) } };
    }

    // Works on a copy, so the stored record stays available for later comparison. The two erased
    // keys belong to the reply and are not needed in an update; the other fields go back as they
    // were stored.
    static Json update_of(Json const& stored)
    {
        auto request = stored;
        request.erase("department_name");
        request.erase("created_at");
        return request;
    }

    Json create(Json request) { return ok("create_equipment", { { "equipment", std::move(request) } }); }
};

TEST_F(EquipmentTest, RequestsAreTrimmedAndCheckedInOrder)
{
    struct Case {
        char const* label;
        Json request;
        char const* message;
    };
    // Code and name are measured after trimming: " a " has three characters but counts as one.
    // U+3000, the ideographic space, is trimmed as well, which a check for ASCII blanks alone
    // would miss. The type must match exactly, so a capital letter or a leading blank is enough to
    // refuse it. The second case is wrong twice and shows that the code is checked before the
    // type.
    std::vector<Case> const cases {
        { "one letter between blanks", item(" a "), "Il codice dell'attrezzatura deve essere di almeno 2 caratteri" },
        { "short code and unknown type: the code decides", item("a", "Forno", "boiler"),
          "Il codice dell'attrezzatura deve essere di almeno 2 caratteri" },
        { "short name", item("F1", "\u3000F\u3000"),
          "La denominazione dell'attrezzatura deve essere di almeno 2 caratteri" },
        { "capital letter", item("F1", "Forno", "Oven"), "Tipo attrezzatura non valido" },
        { "leading blank", item("F1", "Forno", " oven"), "Tipo attrezzatura non valido" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(refused("create_equipment", { { "equipment", c.request } }), message(c.message)) << c.label;
    // Checked before the valid creation below, so the count covers the refused requests alone.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM equipment"), 0);

    auto const created = create(item(" F1 ", " Forno "));
    EXPECT_EQ(created["code"], Json("F1"));
    EXPECT_EQ(created["name"], Json("Forno"));
    EXPECT_EQ(created["active"], Json(1));
    EXPECT_TRUE(created["created_at"].is_string());
    EXPECT_FALSE(created.contains("created_by"));
}

TEST_F(EquipmentTest, CreatedItemsCarryTheirDepartmentAndAnAuditRow)
{
    sql("INSERT INTO departments (code, name, created_by) VALUES ('PAS', 'Pasticceria', 1)");
    // The department just inserted is the only row, so the query needs no condition.
    auto const department = scalar("SELECT id FROM departments");
    auto request = item("F1");
    request["department_id"] = department;
    request["brand"] = "";
    request["maintenance_interval_days"] = 90;
    // A key the command does not know is ignored rather than refused.
    request["unknown_key"] = true;
    auto const created = create(request);
    EXPECT_EQ(created["department_name"], Json("Pasticceria"));
    EXPECT_EQ(created["brand"], Json("")) << "texts other than code and name are stored as sent";
    EXPECT_TRUE(created["model"].is_null());
    auto const user = std::to_string(ok("get_logged_user")["id"].get<std::int64_t>());
    // Each audit entry reads as action, record id and user id, so exactly one INSERT by the
    // logged-in user is expected.
    EXPECT_EQ(audit("equipment"), std::vector<std::string> { "INSERT " + created["id"].dump() + " " + user });

    // A deactivated department still names its equipment.
    sql("UPDATE departments SET active = 0");
    EXPECT_EQ(ok("get_equipment")[0]["department_name"], Json("Pasticceria"));

    // F2 is a free code, so the refusal comes from the department that does not exist. It reaches
    // the user as the general database text, not as a message about departments.
    request["code"] = "F2";
    request["department_id"] = 9999;
    EXPECT_EQ(refused("create_equipment", { { "equipment", request } }),
              message("Si è verificato un errore di lettura nella base di dati"));
}

TEST_F(EquipmentTest, CodesStayUniqueAcrossActiveAndInactiveItems)
{
    auto const first = create(item("F1"));
    auto const second = create(item("F2"));
    // Deletion only deactivates: the row stays and goes on holding its code, so F1 is refused to a
    // new item and to the second one alike.
    ASSERT_EQ(ok("delete_equipment", { { "equipmentId", first["id"] } }), Json(nullptr));
    EXPECT_EQ(refused("create_equipment", { { "equipment", item("F1") } }),
              message("Codice attrezzatura già in uso. Scegli un codice diverso."));

    auto taking = update_of(second);
    taking["code"] = "F1";
    EXPECT_EQ(refused("update_equipment", { { "equipment", taking } }),
              message("Codice attrezzatura già in uso. Scegli un codice diverso."));

    // With the free code F9 the unknown id is reported. With the taken code F1 the same id gets
    // the duplicate message, so the code is checked before the missing row is noticed.
    auto missing = update_of(second);
    missing["id"] = 9999;
    missing["code"] = "F9";
    EXPECT_EQ(refused("update_equipment", { { "equipment", missing } }), message("Record non trovato"));
    missing["code"] = "F1";
    EXPECT_EQ(refused("update_equipment", { { "equipment", missing } }),
              message("Codice attrezzatura già in uso. Scegli un codice diverso."));
}

TEST_F(EquipmentTest, UpdatesOverwriteEveryFieldAndMayReactivate)
{
    auto request = item("F1");
    request["brand"] = "Rational";
    auto const created = create(request);
    ok("delete_equipment", { { "equipmentId", created["id"] } });
    // Deactivating an inactive item succeeds again and leaves a second DELETE entry in the audit.
    ok("delete_equipment", { { "equipmentId", created["id"] } });

    // The request starts from the record as it was before deactivation. Leaving out the brand
    // clears it to null instead of keeping "Rational", because an update replaces the whole
    // record.
    auto change = update_of(created);
    change.erase("brand");
    change["name"] = "Forno grande";
    change["active"] = 1;
    // Echoed keys of a listed item are ignored.
    change["department_name"] = "x";
    auto const updated = ok("update_equipment", { { "equipment", change } });
    EXPECT_TRUE(updated["brand"].is_null());
    EXPECT_EQ(updated["active"], Json(1));
    EXPECT_EQ(updated["created_at"], created["created_at"]);
    EXPECT_EQ(scalar("SELECT updated_by FROM equipment"), ok("get_logged_user")["id"].get<std::int64_t>());
    EXPECT_EQ(scalar("SELECT updated_at IS NOT NULL FROM equipment"), 1);

    auto const id = created["id"].dump();
    auto const user = std::to_string(ok("get_logged_user")["id"].get<std::int64_t>());
    EXPECT_EQ(audit("equipment"),
              (std::vector<std::string> { "INSERT " + id + " " + user, "DELETE " + id + " " + user,
                                          "DELETE " + id + " " + user, "UPDATE " + id + " " + user }));
    EXPECT_EQ(refused("delete_equipment", { { "equipmentId", 9999 } }), message("Record non trovato"));
}

TEST_F(EquipmentTest, ListHoldsInactiveItemsInNameOrder)
{
    EXPECT_EQ(ok("get_equipment"), Json::array());
    create(item("B1", "Bilancia", "scale"));
    // Created second and then deactivated, this item must still come first, since "Abbattitore"
    // sorts before "Bilancia" and activity plays no part in the order.
    auto const oven = create(item("F1", "Abbattitore", "other"));
    ok("delete_equipment", { { "equipmentId", oven["id"] } });
    auto const listed = ok("get_equipment");
    ASSERT_EQ(listed.size(), 2U);
    EXPECT_EQ(listed[0]["name"], Json("Abbattitore"));
    EXPECT_EQ(listed[0]["active"], Json(0));
    EXPECT_EQ(listed[1]["name"], Json("Bilancia"));
}

TEST_F(EquipmentTest, WritesNeedALoggedInUserBeforeTheirArgumentsAreRead)
{
    log_out();
    EXPECT_EQ(ok("get_equipment"), Json::array());
    EXPECT_EQ(refused("create_equipment", { { "equipment", item("F1") } }), message("Nessun utente autenticato"));
    // No item has id 1, yet the missing user is what gets reported.
    EXPECT_EQ(refused("delete_equipment", { { "equipmentId", 1 } }), message("Nessun utente autenticato"));
    // Without a user a call is refused before its arguments are read; a
    // logged-in user's faulty arguments get the bridge's plain text.
    EXPECT_EQ(refused("delete_equipment", { { "equipmentId", "1" } }), message("Nessun utente autenticato"));
    act_as_owner();
    auto const bridge = refused("delete_equipment", { { "equipmentId", "1" } });
    EXPECT_TRUE(bridge.is_string()) << "argument errors are plain texts: " << bridge.dump();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM equipment"), 0);
}

} // namespace
} // namespace quorbel
