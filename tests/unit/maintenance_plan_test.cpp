/*
 * Drives the maintenance plan commands through the command bridge and compares the answers, the
 * stored rows and the audit entries with what is expected. The fixture makes one oven and one
 * fridge, whose ids serve as plan targets. A request starts as a bare target, plan() adds type and
 * interval, create() sends it, and update_of() turns the stored answer back into an update
 * request. Tests therefore create first, then change or delete, then read the list or the audit
 * entries.
 */
#include "support/asset_test.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorbel {
namespace {

using commands::Json;

class MaintenancePlanTest : public testing::AssetTest {
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        // The joined names checked later belong to these two records: code F1 and "Forno" for the
        // oven, "Frigo uno" for the fridge.
        m_equipment = add_oven();
        m_unit = add_fridge();
    }

    // The target is taken by value, so one constant can serve several requests. The defaults make
    // a valid plan as soon as the target names a record. The interval is Json, not a number, so
    // that a test can also send 1.5.
    static Json plan(Json target, std::string type = "preventive", Json interval = 30)
    {
        target["maintenance_type"] = std::move(type);
        target["interval_days"] = std::move(interval);
        return target;
    }

    Json create(Json request) { return ok("create_maintenance_plan", { { "plan", std::move(request) } }); }

    // Copies the stored plan whole, joined names included, and replaces only `active`, which is
    // Json so that `true` can be sent in place of a number.
    static Json update_of(Json const& stored, Json active)
    {
        auto request = stored;
        request["active"] = std::move(active);
        return request;
    }

    std::int64_t m_equipment {};
    std::int64_t m_unit {};
};

TEST_F(MaintenancePlanTest, RequestsAreCheckedInOrderBeforeAnythingIsWritten)
{
    Json const equipment { { "equipment_id", m_equipment } };
    struct Case {
        char const* label;
        Json request;
        char const* message;
    };
    // The first case breaks type, interval and target together and must get the type's text, which
    // pins the type as the first check. The others break one rule each.
    std::vector<Case> const cases {
        { "every rule broken: the type decides", plan(Json::object(), "weekly", 0), "Tipo di manutenzione non valido" },
        { "capital letter", plan(equipment, "Preventive"), "Tipo di manutenzione non valido" },
        { "trailing blank", plan(equipment, "preventive "), "Tipo di manutenzione non valido" },
        { "zero days", plan(equipment, "calibration", 0), "L'intervallo in giorni deve essere maggiore di zero" },
        { "negative days", plan(equipment, "calibration", -3), "L'intervallo in giorni deve essere maggiore di zero" },
        { "no target", plan(Json::object()),
          "Il piano deve riferirsi a un'attrezzatura o a un'unità di conservazione" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(refused("create_maintenance_plan", { { "plan", c.request } }), message(c.message)) << c.label;
    // One count after the loop covers the refusals of all the cases.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM maintenance_plans"), 0);

    // Only the kind of answer is checked here: a bare string marks an argument that the bridge
    // could not read. The next call shows that 1, right beside the refused 0, is accepted.
    auto const bridge = refused("create_maintenance_plan", { { "plan", plan(equipment, "preventive", 1.5) } });
    EXPECT_TRUE(bridge.is_string()) << bridge.dump();
    EXPECT_EQ(create(plan(equipment, "preventive", 1))["interval_days"], Json(1));
}

TEST_F(MaintenancePlanTest, CreatedPlanCarriesTheJoinedNames)
{
    // Without a WHERE the name goes to every user, so the joined name holds whichever user is
    // logged in.
    sql("UPDATE users SET first_name = 'Ada', last_name = 'Neri'");
    auto const owner = ok("get_logged_user")["id"].get<std::int64_t>();
    auto const created = create(plan({ { "equipment_id", m_equipment },
                                       { "storage_unit_id", m_unit },
                                       { "responsible_user_id", owner },
                                       { "description", "" } }));
    EXPECT_EQ(created["equipment_code"], Json("F1"));
    EXPECT_EQ(created["equipment_name"], Json("Forno"));
    EXPECT_EQ(created["storage_name"], Json("Frigo uno"));
    EXPECT_EQ(created["responsible_name"], Json("Ada Neri"));
    EXPECT_EQ(created["description"], Json(""));
    EXPECT_EQ(created["active"], Json(1));
    EXPECT_FALSE(created.contains("created_by"));
    // The author is stored but left out of the answer, hence the read from the table.
    EXPECT_EQ(scalar("SELECT created_by FROM maintenance_plans"), owner);
    EXPECT_EQ(audit("maintenance_plans"),
              std::vector<std::string> { "INSERT " + created["id"].dump() + " " + std::to_string(owner) });

    // A reference that names no row is refused by the database.
    EXPECT_EQ(refused("create_maintenance_plan", { { "plan", plan({ { "equipment_id", 9999 } }) } }),
              message("Si è verificato un errore di lettura nella base di dati"));
}

TEST_F(MaintenancePlanTest, DeletedPlansStayListedAfterTheActiveOnes)
{
    Json const target { { "equipment_id", m_equipment } };
    auto const verification = create(plan(target, "verification"));
    auto const calibration = create(plan(target, "calibration"));
    auto const preventive = create(plan(target, "preventive"));
    auto const deleted = create(plan(target, "corrective"));

    EXPECT_EQ(ok("delete_maintenance_plan", { { "planId", deleted["id"] } }), Json(nullptr));
    // Deleting a deleted plan succeeds again and is audited again, which gives the count of 2
    // below.
    EXPECT_EQ(ok("delete_maintenance_plan", { { "planId", deleted["id"] } }), Json(nullptr));
    // A value other than 1, here 5, still lists the plan among the active ones.
    ok("update_maintenance_plan", { { "plan", update_of(verification, 5) } });

    std::vector<Json> order;
    for (auto const& listed : ok("get_maintenance_plans"))
        order.push_back(listed["id"]);
    EXPECT_EQ(order, (std::vector<Json> { verification["id"], calibration["id"], preventive["id"], deleted["id"] }));

    auto const id = deleted["id"].dump();
    auto const user = std::to_string(ok("get_logged_user")["id"].get<std::int64_t>());
    auto const rows = audit("maintenance_plans");
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "DELETE " + id + " " + user), 2);
}

TEST_F(MaintenancePlanTest, UpdatesOverwriteAndMissingPlansAreNotFound)
{
    auto const created = create(plan({ { "equipment_id", m_equipment } }));
    ok("delete_maintenance_plan", { { "planId", created["id"] } });

    auto change = update_of(created, 1);
    // The equipment is cleared while the storage unit takes its place, so the plan keeps a target
    // and the joined names must follow.
    change["equipment_id"] = nullptr;
    change["storage_unit_id"] = m_unit;
    change["created_at"] = "echoed back";
    auto const updated = ok("update_maintenance_plan", { { "plan", change } });
    EXPECT_EQ(updated["active"], Json(1)) << "saving a deleted plan makes it active again";
    EXPECT_TRUE(updated["equipment_name"].is_null());
    EXPECT_EQ(updated["storage_name"], Json("Frigo uno"));
    EXPECT_EQ(updated["created_at"], created["created_at"]);

    // Taken before the two calls on plan 9999, to show that a write that finds no record leaves no
    // audit entry.
    auto const before = audit("maintenance_plans").size();
    change["id"] = 9999;
    EXPECT_EQ(refused("update_maintenance_plan", { { "plan", change } }), message("Record non trovato"));
    EXPECT_EQ(refused("delete_maintenance_plan", { { "planId", 9999 } }), message("Record non trovato"));
    EXPECT_EQ(audit("maintenance_plans").size(), before);

    auto truthy = update_of(created, true);
    EXPECT_TRUE(refused("update_maintenance_plan", { { "plan", truthy } }).is_string());
}

TEST_F(MaintenancePlanTest, WritesNeedALoggedInUserButTheListDoesNot)
{
    log_out();
    EXPECT_EQ(ok("get_maintenance_plans"), Json::array());
    EXPECT_EQ(refused("create_maintenance_plan", { { "plan", plan({ { "equipment_id", m_equipment } }) } }),
              message("Nessun utente autenticato"));
    // No plan has id 1 either, so the answer also shows that the user is checked before the plan
    // is looked up.
    EXPECT_EQ(refused("delete_maintenance_plan", { { "planId", 1 } }), message("Nessun utente autenticato"));
    // Without a user a call is refused before its arguments are read; a
    // logged-in user's faulty arguments get the bridge's plain text.
    EXPECT_EQ(refused("delete_maintenance_plan", { { "planId", "1" } }), message("Nessun utente autenticato"));
    act_as_owner();
    // 1.0 is a floating-point value in Json and is refused as an id although it is whole.
    for (Json const& id : { Json("1"), Json(nullptr), Json(1.0) })
        EXPECT_TRUE(refused("delete_maintenance_plan", { { "planId", id } }).is_string()) << id.dump();
}

} // namespace
} // namespace quorbel
