/*
 * Runs the department commands through the fixture's `call` and checks both the answer and what
 * reached the database, read back with plain SQL. The core is started before each test but nobody
 * is logged in, so a test that writes has to log in first. A refusal by a command's own rules
 * arrives as an object with a message, one over faulty arguments as a bare string, and the tests
 * tell the two apart. Ids count from 1 in order of creation, which later calls and the audit
 * entries rely on.
 */
#include "support/test_database.hpp"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using commands::Json;
using testing::CoreTest;

Json message(std::string const& text) { return { { "message", text } }; }

class DepartmentTest : public CoreTest {
protected:
    void SetUp() override { start(); }

    // Sends an explicit null when no description is given, so the key is present in every request
    // made here.
    CallResult create(Json const& code, Json const& name, Json description = nullptr)
    {
        return call(
            "create_department",
            { { "department", { { "code", code }, { "name", name }, { "description", std::move(description) } } } });
    }

    // Taking `active` as raw Json lets a test send a value of the wrong type, such as true.
    CallResult update(std::int64_t id, std::string const& code, std::string const& name, Json active = 1)
    {
        return call("update_department",
                    { { "department",
                        { { "id", id }, { "code", code }, { "name", name }, { "active", std::move(active) } } } });
    }

    std::string audit_rows() const
    {
        // Joins record id, operation and user id without separators, in order of writing: 1INSERT1
        // is record 1 inserted by user 1.
        return query_text("SELECT group_concat(entry, ',') FROM (SELECT record_id || operation || user_id AS entry "
                          "FROM audit_logs WHERE table_name = 'departments' ORDER BY id)");
    }
};

TEST_F(DepartmentTest, WritesNeedALoggedInUserAndListsDoNot)
{
    EXPECT_EQ(create("CU", "Cucina").error(), message("Nessun utente autenticato"));
    EXPECT_EQ(update(1, "CU", "Cucina").error(), message("Nessun utente autenticato"));
    EXPECT_EQ(call("delete_department", { { "departmentId", 1 } }).error(), message("Nessun utente autenticato"));
    EXPECT_EQ(call("get_departments"), Json::array());
    EXPECT_EQ(call("get_departments_active"), Json::array());
    // Without a user a call is refused before its arguments are read; a
    // logged-in user's faulty arguments get the bridge's plain text.
    EXPECT_EQ(call("delete_department", { { "departmentId", "1" } }).error(), message("Nessun utente autenticato"));
    act_as_owner();
    EXPECT_TRUE(call("delete_department", { { "departmentId", "1" } }).error().is_string());
    EXPECT_EQ(query_text("SELECT COUNT(*) FROM departments"), "0");
}

TEST_F(DepartmentTest, CodeAndNameAreTrimmedAndCheckedCodeFirst)
{
    login_as_owner();
    struct Case {
        Json code;
        Json name;
        char const* refusal;
    };
    // The first row's name is too short as well, yet the code's message is expected, which fixes
    // the order of the checks. In the second, é is two bytes in UTF-8 but one character, and the
    // spaces around it are not ASCII: counting bytes or trimming ASCII alone would let it through.
    Case const cases[] = {
        { " C ", "X", "Il codice del reparto deve essere di almeno 2 caratteri" },
        { "\u00A0é\u3000", "Cucina", "Il codice del reparto deve essere di almeno 2 caratteri" },
        { "CU", " \tX\n", "La denominazione del reparto deve essere di almeno 2 caratteri" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(create(c.code, c.name).error(), message(c.refusal));

    auto const created = create(" CU ", "  Cucina  ", "  con spazi ");
    ASSERT_TRUE(created) << created.error().dump();
    EXPECT_EQ((*created)["code"], Json("CU"));
    EXPECT_EQ((*created)["name"], Json("Cucina"));
    EXPECT_EQ((*created)["description"], Json("  con spazi "));
    EXPECT_EQ((*created)["active"], Json(1));
    EXPECT_TRUE((*created)["created_at"].is_string());
    EXPECT_FALSE(created->contains("created_by"));
    EXPECT_EQ(query_text("SELECT created_by FROM departments"), "1");
    // One entry for four attempts: the three refused ones left no trace.
    EXPECT_EQ(audit_rows(), "1INSERT1");
}

TEST_F(DepartmentTest, ACodeStaysReservedByItsDepartmentEvenWhenDeactivated)
{
    login_as_owner();
    ASSERT_TRUE(create("CU", "Cucina"));
    ASSERT_TRUE(create("MA", "Magazzino"));
    EXPECT_EQ(call("delete_department", { { "departmentId", 1 } }), Json(nullptr));
    EXPECT_EQ(call("delete_department", { { "departmentId", 1 } }), Json(nullptr)) << "deactivating again is no error";

    EXPECT_EQ(create("CU", "Cucina nuova").error(), message("Codice reparto già in uso. Scegli un codice diverso."));
    EXPECT_EQ(update(2, "CU", "Magazzino").error(), message("Codice reparto già in uso. Scegli un codice diverso."));
    // Department 2 already holds MA, so keeping it is no clash.
    auto const kept = update(2, "MA", "Magazzino secco");
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)["name"], Json("Magazzino secco"));

    auto const all = *call("get_departments");
    ASSERT_EQ(all.size(), 2U);
    EXPECT_EQ(all[0]["name"], Json("Cucina"));
    EXPECT_EQ(all[0]["active"], Json(0));
    auto const active = *call("get_departments_active");
    ASSERT_EQ(active.size(), 1U);
    EXPECT_EQ(active[0]["code"], Json("MA"));

    EXPECT_TRUE(update(1, "CU", "Cucina", 1)) << "an update can reactivate";
    EXPECT_EQ(call("get_departments_active")->size(), 2U);
    // The two refused calls are absent, while the repeated deletion is logged a second time.
    EXPECT_EQ(audit_rows(), "1INSERT1,2INSERT1,1DELETE1,1DELETE1,2UPDATE1,1UPDATE1");
}

TEST_F(DepartmentTest, ChangesOfUnknownDepartmentsAreNotFoundAndWriteNothing)
{
    login_as_owner();
    ASSERT_TRUE(create("CU", "Cucina"));
    // The code is checked before the id: CU belongs to department 1, so the unknown id 9 still
    // gets the code's refusal. ZZ is free and lets the next call get as far as the lookup.
    EXPECT_EQ(update(9, "CU", "Cucina").error(), message("Codice reparto già in uso. Scegli un codice diverso."));
    EXPECT_EQ(update(9, "ZZ", "Nuovo").error(), message("Record non trovato"));
    EXPECT_EQ(call("delete_department", { { "departmentId", 9 } }).error(), message("Record non trovato"));
    EXPECT_EQ(audit_rows(), "1INSERT1");

    EXPECT_TRUE(update(1, "CU", "Cucina", true).error().is_string()) << "active must be an integer";
    // Leaving `active` out is refused too, rather than read as a default.
    EXPECT_TRUE(call("update_department", { { "department", { { "id", 1 }, { "code", "CU" }, { "name", "Cucina" } } } })
                    .error()
                    .is_string());
}

} // namespace
} // namespace quorbel
