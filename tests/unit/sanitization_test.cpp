/*
 * Runs the sanitization plan and log commands by name and compares their JSON answers, their
 * refusals, the table contents and the audit trail with what is expected. The fixture prepares a
 * logged-in user, one oven, one fridge and two issue types, and the request builders give a valid
 * request that a test then spoils or extends in chosen fields. Creation goes through create_plan
 * and create_log, whose answers supply the ids for later updates, deletions and listings. Refusals
 * are followed by row counts or audit checks, so that a write left behind by a failed call is
 * noticed.
 */
#include "support/asset_test.hpp"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using commands::Json;

// Expected for plans and logs alike, whether no target or more than one is given.
constexpr char const* kOneTarget
    = "La sanificazione deve riferirsi a ESATTAMENTE UNA destinazione (attrezzatura, unità di conservazione o area).";
// Expected when a request passes the field checks but names a record that does not exist, and also
// when a log is read by an id that is gone.
constexpr char const* kDatabase = "Si è verificato un errore di lettura nella base di dati";

class SanitizationTest : public testing::AssetTest {
protected:
    void SetUp() override
    {
        // Must come first: the lines after it already need a logged-in user and a database to
        // write to.
        AssetTest::SetUp();
        m_owner = ok("get_logged_user")["id"].get<std::int64_t>();
        m_equipment = add_oven();
        m_unit = add_fridge();
        // The literal ids tie these rows together: the types point at category 1, so this has to
        // be the first category. The tests then use type 1 for Residui and type 2 for Odore.
        sql("INSERT INTO issue_categories (code, name, created_by) VALUES ('IG', 'Igiene', 1)");
        sql("INSERT INTO issue_types (issue_category_id, code, name, created_by) VALUES "
            "(1, 'RS', 'Residui', 1), (1, 'OD', 'Odore', 1)");
    }

    // A valid plan with the oven as its single target. Tests that want another target must set
    // equipment_id to null or erase it, otherwise the request has two.
    Json plan(std::string name = "Forno giornaliero", std::string type = "daily") const
    {
        return Json { { "id", 0 },
                      { "name", std::move(name) },
                      { "equipment_id", m_equipment },
                      { "sanitization_type", std::move(type) },
                      { "interval_days", 1 },
                      { "active", 1 } };
    }

    // The smallest valid log: no plan, outcome, verification or due date. The issues array is
    // empty but present, because a request without that key is refused.
    Json entry(std::string performed_at = "2026-03-01") const
    {
        return Json { { "id", 0 },
                      { "equipment_id", m_equipment },
                      { "sanitization_type", "daily" },
                      { "performed_by", m_owner },
                      { "performed_at", std::move(performed_at) },
                      { "issues", Json::array() } };
    }

    // Only types 1 and 2 exist in the fixture. Type 0 stands for a missing type and is caught by
    // the request checks, while 99 gets past them and fails in the database.
    static Json issue(std::int64_t type, std::string description, int resolved = 0)
    {
        return Json { { "issue_type_id", type }, { "description", std::move(description) }, { "resolved", resolved } };
    }

    // Wraps the record under the argument name the command expects and returns the stored record,
    // from which tests take the real id.
    Json create_plan(Json request) { return ok("create_sanitization_plan", { { "plan", std::move(request) } }); }
    Json create_log(Json request) { return ok("create_sanitization_log", { { "log", std::move(request) } }); }

    // Keeps the order of the records, so comparing the result checks sorting as well as
    // membership. The ids stay Json values and compare directly with those taken from created
    // records.
    static std::vector<Json> ids_of(Json const& records)
    {
        std::vector<Json> ids;
        for (auto const& record : records)
            ids.push_back(record["id"]);
        return ids;
    }

    // Builds an expected audit line from operation, record id and acting user: a DELETE of record
    // 5 by user 1 reads "DELETE 5 1".
    std::string audited(std::string_view operation, Json const& id) const
    {
        return std::string(operation) + " " + id.dump() + " " + std::to_string(m_owner);
    }

    // Zero until SetUp fills them in, so the builders give usable requests only inside a running
    // test.
    std::int64_t m_owner {};
    std::int64_t m_equipment {};
    std::int64_t m_unit {};
};

// One refused request. The label is printed when the expectation fails, and the bare text in
// message is passed through message() before the comparison.
struct Case {
    char const* label;
    Json request;
    char const* message;
};

// Cases with two faults fix the order of the checks: type before name, name before interval. The
// others carry a single fault, so the expected text can come from one check only.
TEST_F(SanitizationTest, PlanRequestsAreCheckedInOrderBeforeAnythingIsWritten)
{
    // Overwrites or adds top-level keys on a fresh valid plan. A null value is kept as an explicit
    // null and does not remove the key, which is why without_target uses erase.
    auto with = [this](Json changes) {
        auto request = plan();
        request.update(changes);
        return request;
    };
    // Covers the absent key, while the last case in the table covers an explicit null. Either way
    // the equipment does not count as a target.
    auto without_target = plan();
    without_target.erase("equipment_id");
    auto area_only = [&](std::string area) {
        auto request = without_target;
        request["area"] = std::move(area);
        return request;
    };
    // In the last case the equipment is null, but unit 0 and area "Cucina" make two targets. If 0
    // were read as unset, only the area would remain and the target check would pass. Blank text
    // is the opposite: an area of spaces counts as nothing.
    std::vector<Case> const cases {
        { "bad type and empty name: the type decides", with({ { "sanitization_type", "Daily" }, { "name", "" } }),
          "Tipo di sanificazione non valido" },
        { "empty name and no interval: the name decides", with({ { "name", "" }, { "interval_days", 0 } }),
          "Indica un nome per il piano di sanificazione" },
        { "name of blanks", with({ { "name", " \u00a0\t" } }), "Indica un nome per il piano di sanificazione" },
        { "zero days", with({ { "interval_days", 0 } }), "L'intervallo in giorni deve essere maggiore di zero" },
        { "negative days", with({ { "interval_days", -3 } }), "L'intervallo in giorni deve essere maggiore di zero" },
        { "two targets", with({ { "storage_unit_id", m_unit } }), kOneTarget },
        { "no target", without_target, kOneTarget },
        { "an area of blanks is no target", area_only("   "), kOneTarget },
        { "unit 0 counts as a target",
          with({ { "equipment_id", nullptr }, { "storage_unit_id", 0 }, { "area", "Cucina" } }), kOneTarget },
    };
    for (auto const& c : cases)
        EXPECT_EQ(refused("create_sanitization_plan", { { "plan", c.request } }), message(c.message)) << c.label;
    // Equipment 999 is a single, well-formed target, so the request checks let it through and the
    // refusal comes from the database step.
    EXPECT_EQ(refused("create_sanitization_plan", { { "plan", with({ { "equipment_id", 999 } }) } }),
              message(kDatabase))
        << "an unknown target";
    // Also covers the unknown target just above, which fails later than the other cases.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sanitization_plans"), 0);
    EXPECT_TRUE(audit("sanitization_plans").empty());

    // An absent name is not treated like an empty one: it is refused with a plain string instead
    // of the message about naming the plan.
    auto missing_name = plan();
    missing_name.erase("name");
    EXPECT_TRUE(refused("create_sanitization_plan", { { "plan", missing_name } }).is_string());
}

TEST_F(SanitizationTest, PlansAreStoredAsSentAndListedActiveFirstThenByTypeAndName)
{
    // Gives users a known name, so that the joined responsible_name can be compared exactly.
    sql("UPDATE users SET first_name = 'Ada', last_name = 'Neri'");
    // Collects values a create might be tempted to tidy: an id chosen by the caller, padding
    // around the name, an inactive state and a blank area. The blank area does not count, so the
    // fridge is the one target, yet the spaces are stored.
    auto odd = plan("  Cella  ", "weekly");
    odd.update({ { "id", 7 },
                 { "active", 0 },
                 { "storage_unit_id", m_unit },
                 { "area", "  " },
                 { "responsible_user_id", m_owner },
                 { "equipment_id", nullptr } });
    auto const cella = create_plan(odd);
    EXPECT_NE(cella["id"], Json(7));
    // Compares the whole record, so an additional or missing field fails too. The id and
    // created_at are copied from the answer itself and prove nothing here; they are checked
    // separately before and after.
    EXPECT_EQ(cella,
              Json({ { "id", cella["id"] },
                     { "name", "  Cella  " },
                     { "storage_unit_id", m_unit },
                     { "storage_name", "Frigo uno" },
                     { "equipment_id", nullptr },
                     { "equipment_name", nullptr },
                     { "area", "  " },
                     { "sanitization_type", "weekly" },
                     { "interval_days", 1 },
                     { "responsible_user_id", m_owner },
                     { "responsible_name", "Ada Neri" },
                     { "notes", nullptr },
                     { "active", 1 },
                     { "created_at", cella["created_at"] } }));
    EXPECT_FALSE(cella["created_at"].get<std::string>().empty());

    auto const deep = create_plan(plan("Zeta", "deep_cleaning"));
    auto const daily_b = create_plan(plan("B forno", "daily"));
    auto const daily_a = create_plan(plan("A forno", "daily"));
    auto const retired = create_plan(plan("Vecchio", "daily"));
    // Deleting a plan keeps its row, which still appears in the list below. Repeating the deletion
    // succeeds as well, and both calls are audited.
    EXPECT_EQ(ok("delete_sanitization_plan", { { "planId", retired["id"] } }), Json(nullptr));
    EXPECT_EQ(ok("delete_sanitization_plan", { { "planId", retired["id"] } }), Json(nullptr));
    EXPECT_EQ(ids_of(ok("get_sanitization_plans")),
              (std::vector<Json> { daily_a["id"], daily_b["id"], deep["id"], cella["id"], retired["id"] }));

    // The builder sends active as 1, so an ordinary update is enough to bring a deleted plan back.
    auto reactivated = plan("Vecchio", "monthly");
    reactivated["id"] = retired["id"];
    EXPECT_EQ(ok("update_sanitization_plan", { { "plan", reactivated } })["active"], Json(1));
    // An id that never existed is refused, unlike the plan deleted twice above, whose row is still
    // there.
    reactivated["id"] = 999;
    EXPECT_EQ(refused("update_sanitization_plan", { { "plan", reactivated } }), message("Record non trovato"));
    EXPECT_EQ(refused("delete_sanitization_plan", { { "planId", 999 } }), message("Record non trovato"));
    // Only the tail matters, since the five creations come before it. The refused calls for 999
    // must leave no entry, or the last three lines would differ. The subtraction needs at least
    // three entries in the trail.
    auto const trail = audit("sanitization_plans");
    EXPECT_EQ(std::vector<std::string>(trail.end() - 3, trail.end()),
              (std::vector<std::string> { audited("DELETE", retired["id"]), audited("DELETE", retired["id"]),
                                          audited("UPDATE", retired["id"]) }));
}

// The first two cases fix the start of the order: type, then operator, then date. The rest spoil
// one matter at a time, from the target through verification and due date to the issues.
TEST_F(SanitizationTest, LogRequestsAreCheckedInOrderBeforeAnythingIsWritten)
{
    auto with = [this](Json changes) {
        auto request = entry();
        request.update(changes);
        return request;
    };
    // Blank and empty are not the same everywhere. An empty outcome is an invalid value, while a
    // blank verified_at counts as no date. Dates must exist in the calendar as well as have the
    // right shape, so 2026-02-30 is refused. A faulty second issue is found even when the first is
    // valid.
    std::vector<Case> const cases {
        { "everything wrong: the type decides",
          with({ { "sanitization_type", " daily" }, { "performed_by", 0 }, { "performed_at", "" } }),
          "Tipo di sanificazione non valido" },
        { "no operator and no date: the operator decides", with({ { "performed_by", 0 }, { "performed_at", " " } }),
          "Indica chi ha eseguito la sanificazione" },
        { "date of blanks", with({ { "performed_at", " \t" } }), "Indica la data di esecuzione" },
        { "date that is no date", with({ { "performed_at", "01/03/2026" } }),
          "La data di esecuzione non è valida: usa il formato AAAA-MM-GG" },
        { "day the calendar lacks", with({ { "performed_at", "2026-02-30" } }),
          "La data di esecuzione non è valida: usa il formato AAAA-MM-GG" },
        { "unit 0 and an area", with({ { "equipment_id", nullptr }, { "storage_unit_id", 0 }, { "area", "Sala" } }),
          kOneTarget },
        { "empty outcome", with({ { "outcome", "" }, { "verified_at", "2026-03-02" } }),
          "Esito di verifica non valido" },
        { "outcome without a date", with({ { "outcome", "conforme" }, { "verified_at", "  " } }),
          "Per registrare un esito di verifica indica anche data della verifica." },
        { "verification date that is no date", with({ { "outcome", "conforme" }, { "verified_at", "ieri" } }),
          "La data della verifica non è valida: usa il formato AAAA-MM-GG" },
        { "verifier without outcome", with({ { "verified_by", m_owner } }),
          "Se la sanificazione è stata verificata indica anche l'esito (conforme/non conforme)." },
        { "verification date without outcome", with({ { "verified_at", "2026-03-02" } }),
          "Se la sanificazione è stata verificata indica anche l'esito (conforme/non conforme)." },
        { "due date that is no date", with({ { "next_due_date", "2026-13-01" } }),
          "La prossima scadenza non è valida: usa il formato AAAA-MM-GG" },
        { "blank description, then no type: the description decides",
          with({ { "issues", { issue(1, " "), issue(0, "Muffa") } } }), "Ogni problema deve avere una descrizione" },
        { "issue without type", with({ { "issues", { issue(1, "Muffa"), issue(0, "Odore") } } }),
          "Indica il tipo di problema" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(refused("create_sanitization_log", { { "log", c.request } }), message(c.message)) << c.label;

    // Ids that look valid but match no row. In the first case the log and its first issue are good
    // and only type 99 fails, so the zero counts below show that nothing of a partly valid request
    // remains.
    std::vector<Case> const unknown {
        { "issue type", with({ { "issues", { issue(1, "Muffa"), issue(99, "Odore") } } }), kDatabase },
        { "operator", with({ { "performed_by", 99 } }), kDatabase },
        { "storage unit", with({ { "equipment_id", nullptr }, { "storage_unit_id", 99 } }), kDatabase },
    };
    for (auto const& c : unknown)
        EXPECT_EQ(refused("create_sanitization_log", { { "log", c.request } }), message(c.message)) << c.label;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sanitization_logs"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sanitization_issues"), 0);
    EXPECT_TRUE(audit("sanitization_logs").empty());

    // An empty list is how a log without issues is sent; leaving the key out gets a plain string
    // refusal.
    auto missing_issues = entry();
    missing_issues.erase("issues");
    EXPECT_TRUE(refused("create_sanitization_log", { { "log", missing_issues } }).is_string());
}

TEST_F(SanitizationTest, AcceptedEdgesAreStoredAsSent)
{
    sql("INSERT INTO users (nick_name, first_name, last_name) VALUES ('tec', 'Ugo', 'Bassi')");
    // A second user performs the work, so the name in the answer has to follow performed_by and
    // not the logged-in user.
    auto const technician = scalar("SELECT id FROM users WHERE nick_name = 'tec'");
    auto request = entry();
    // An outcome needs a verification date but no verifier. The blank area is stored as sent
    // beside the oven, whereas the blank due date becomes null, and the unknown key is ignored.
    request.update({ { "area", "   " },
                     { "performed_by", technician },
                     { "outcome", "conforme" },
                     { "verified_at", "2026-03-02" },
                     { "next_due_date", " " },
                     { "extra", true } });
    auto const verified = create_log(request);
    EXPECT_EQ(verified["area"], Json("   "));
    EXPECT_EQ(verified["performed_by_name"], Json("Ugo Bassi"));
    EXPECT_TRUE(verified["verified_by"].is_null());
    EXPECT_TRUE(verified["verified_by_name"].is_null());
    EXPECT_TRUE(verified["next_due_date"].is_null()) << "a blank date is kept as none";
    EXPECT_EQ(verified["issues"], Json::array());

    // A blank verification date without an outcome is accepted and stored as null; a real date in
    // the same place would be refused.
    auto unverified = entry();
    unverified["verified_at"] = "  ";
    EXPECT_TRUE(create_log(unverified)["verified_at"].is_null());
    unverified["sanitization_type"] = "extraordinary";
    EXPECT_EQ(create_log(unverified)["sanitization_type"], Json("extraordinary"));
}

TEST_F(SanitizationTest, LogsKeepTheirIssuesAndUpdatesReplaceThem)
{
    auto const plan_id = create_plan(plan())["id"];
    auto request = entry();
    // The id 55 is sent to be ignored: the expected record below takes its id from the answer.
    auto resolved = issue(2, "Odore sgradevole", 1);
    resolved.update({ { "id", 55 },
                      { "resolved_by", m_owner },
                      { "resolved_at", "2026-03-01 10:00:00" },
                      { "corrective_action", "Ripetuta" } });
    request.update({ { "sanitization_plan_id", plan_id },
                     { "products_used", "Cloro" },
                     { "issues", { issue(1, "Residui sul piano"), resolved } } });
    auto const created = create_log(request);
    EXPECT_EQ(created["plan_name"], Json("Forno giornaliero"));
    EXPECT_EQ(created["equipment_name"], Json("Forno"));
    // Stops the test here if the count is wrong, because the next lines index into the array.
    ASSERT_EQ(created["issues"].size(), 2U);
    auto const& second = created["issues"][1];
    // Growing ids show that issues are stored in the order they were sent.
    EXPECT_GT(second["id"], created["issues"][0]["id"]);
    EXPECT_EQ(second,
              Json({ { "id", second["id"] },
                     { "sanitization_log_id", created["id"] },
                     { "issue_type_id", 2 },
                     { "issue_type_name", "Odore" },
                     { "description", "Odore sgradevole" },
                     { "corrective_action", "Ripetuta" },
                     { "resolved", 1 },
                     { "resolved_by", m_owner },
                     { "resolved_by_name", second["resolved_by_name"] },
                     { "resolved_at", "2026-03-01 10:00:00" } }));

    // A log without issues, updated later to check that replacing its empty list leaves the issues
    // of the first log alone.
    auto other = create_log(entry("2026-01-01"));
    // Built afresh, so it carries neither plan nor products. An update replaces the whole record:
    // fields left out become null instead of keeping their old value, while created_at survives.
    auto change = entry("2026-03-05");
    change.update({ { "id", created["id"] }, { "issues", { issue(2, "Muffa"), issue(1, "Polvere") } } });
    auto const updated = ok("update_sanitization_log", { { "log", change } });
    EXPECT_TRUE(updated["sanitization_plan_id"].is_null());
    EXPECT_TRUE(updated["products_used"].is_null());
    EXPECT_EQ(updated["created_at"], created["created_at"]);
    ASSERT_EQ(updated["issues"].size(), 2U);
    EXPECT_EQ(updated["issues"][0]["description"], Json("Muffa"));
    EXPECT_EQ(updated["issues"][1]["description"], Json("Polvere"));
    EXPECT_GT(updated["issues"][0]["id"], second["id"]) << "replaced issues get new ids";
    // Two old and two new issues would make four; two means the old ones were removed.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sanitization_issues"), 2);

    change["id"] = 999;
    EXPECT_EQ(refused("update_sanitization_log", { { "log", change } }), message("Record non trovato"));
    change["id"] = other["id"];
    change["issues"] = Json::array();
    EXPECT_EQ(ok("update_sanitization_log", { { "log", change } })["issues"], Json::array());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sanitization_issues"), 2) << "other logs' issues stay";
    // Reading the log back gives the same record the update returned, even after the other log was
    // changed.
    EXPECT_EQ(ok("get_sanitization_log_by_id", { { "logId", created["id"] } }), updated);
    // The full trail, in order: the refused update of 999 adds no line, and the replaced issues
    // add none under this table.
    EXPECT_EQ(audit("sanitization_logs"),
              (std::vector<std::string> { audited("INSERT", created["id"]), audited("INSERT", other["id"]),
                                          audited("UPDATE", created["id"]), audited("UPDATE", other["id"]) }));
}

TEST_F(SanitizationTest, LogListRunsFromTheLatestWorkAndDeletionTakesTheIssues)
{
    EXPECT_EQ(ok("get_sanitization_logs"), Json::array());
    auto const plan_id = create_plan(plan())["id"];
    auto with_issues = entry("2026-02-01");
    with_issues.update({ { "sanitization_plan_id", plan_id }, { "issues", { issue(1, "A"), issue(2, "B") } } });
    // Created in the order early, late_first, late_second. The last two share a date, so the list
    // must place the later one first.
    auto const early = create_log(entry("2026-01-10"));
    auto const late_first = create_log(with_issues);
    auto const late_second = create_log(entry("2026-02-01"));
    auto const listed = ok("get_sanitization_logs");
    EXPECT_EQ(ids_of(listed), (std::vector<Json> { late_second["id"], late_first["id"], early["id"] }));
    EXPECT_EQ(listed[1]["issues"], late_first["issues"]);
    EXPECT_EQ(listed[0]["issues"], Json::array());

    // Unlike a plan, a deleted log is really gone, so the second deletion finds no record.
    EXPECT_EQ(ok("delete_sanitization_log", { { "logId", late_first["id"] } }), Json(nullptr));
    EXPECT_EQ(refused("delete_sanitization_log", { { "logId", late_first["id"] } }), message("Record non trovato"));
    // Only late_first had issues, so the count has to fall to zero.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sanitization_issues"), 0);
    EXPECT_EQ(ids_of(ok("get_sanitization_logs")), (std::vector<Json> { late_second["id"], early["id"] }));
    EXPECT_EQ(scalar("SELECT active FROM sanitization_plans"), 1) << "the plan it named is untouched";
    EXPECT_EQ(audit("sanitization_logs").back(), audited("DELETE", late_first["id"]));
    // Three creations and one deletion make four; the refused second deletion is not recorded.
    EXPECT_EQ(audit("sanitization_logs").size(), 4U);
    // Reading a missing log gives the database message, not the "Record non trovato" of updates
    // and deletions.
    EXPECT_EQ(refused("get_sanitization_log_by_id", { { "logId", late_first["id"] } }), message(kDatabase));
}

// The log list in windows: the latest work first (the later log first on the
// same day), the next window on from the last, the search over every log
// with its wildcards taken literally, each log with its issues as the whole
// list gives it.
TEST_F(SanitizationTest, LogsComeInWindowsLatestFirstSearchedInTheDatabase)
{
    // The percent sign gives the literal search for "100%" something to find.
    auto const plan_id = create_plan(plan("Forno 100%"))["id"];
    auto planned = entry("2026-01-02");
    planned.update({ { "sanitization_plan_id", plan_id }, { "issues", { issue(1, "A") } } });
    // Each log carries its searchable text in a different field (plan name, area, notes,
    // products), so each search below points to the field that matched.
    auto area = entry("2026-01-03");
    area.update({ { "equipment_id", nullptr }, { "area", "Cella frigo" }, { "notes", "pavimento" } });
    auto fridge = entry("2026-01-03");
    fridge.update({ { "equipment_id", nullptr }, { "storage_unit_id", m_unit }, { "products_used", "Cloro" } });
    auto const oldest = create_log(entry("2026-01-01"))["id"];
    auto const with_plan = create_log(planned)["id"];
    auto const same_day_first = create_log(area)["id"];
    auto const same_day_second = create_log(fridge)["id"];

    // With a limit the answer is an object holding rows and total. The total counts all four logs,
    // not the two in this window.
    auto const first = ok("get_sanitization_logs", { { "limit", 2 } });
    EXPECT_EQ(ids_of(first["rows"]), (std::vector<Json> { same_day_second, same_day_first }));
    EXPECT_EQ(first["total"], 4);
    EXPECT_EQ(ids_of(ok("get_sanitization_logs", { { "offset", 2 }, { "limit", 2 } })["rows"]),
              (std::vector<Json> { with_plan, oldest }));

    struct SearchCase {
        Json arguments;
        std::vector<Json> expected;
    };
    // As a pattern, "0_" would match any 0 followed by another character, such as the "00" in
    // "100%"; taken literally it matches nothing. Letter case is ignored, and "forno" finds the
    // oldest log, which has no plan, through its equipment name.
    std::vector<SearchCase> const cases {
        { { { "search", "100%" } }, { with_plan } },           { { { "search", "0_" } }, {} },
        { { { "search", "cella" } }, { same_day_first } },     { { { "search", "FR1" } }, {} },
        { { { "search", "cloro" } }, { same_day_second } },    { { { "search", "2026-01-01" } }, { oldest } },
        { { { "search", "Pavimento" } }, { same_day_first } }, { { { "search", "forno" } }, { with_plan, oldest } },
    };
    for (auto const& [arguments, expected] : cases) {
        auto windowed = arguments;
        // Larger than the four logs, so no match is cut off and total must equal the number of
        // expected rows.
        windowed["limit"] = 50;
        auto const answer = ok("get_sanitization_logs", windowed);
        EXPECT_EQ(ids_of(answer["rows"]), expected) << arguments.dump();
        EXPECT_EQ(answer["total"], expected.size()) << arguments.dump();
    }

    auto const whole = ok("get_sanitization_logs");
    ASSERT_TRUE(whole.is_array()) << "without a limit, the whole list";
    EXPECT_EQ(ok("get_sanitization_logs", { { "limit", 4 } })["rows"], whole)
        << "a window lists each log, with its issues, as the whole list does";
}

TEST_F(SanitizationTest, WritesNeedALoggedInUserButReadsDoNot)
{
    // Logs out after the fixture has done its own writes, which needed the user.
    log_out();
    EXPECT_EQ(ok("get_sanitization_plans"), Json::array());
    EXPECT_EQ(ok("get_sanitization_logs"), Json::array());
    EXPECT_EQ(refused("create_sanitization_plan", { { "plan", plan() } }), message("Nessun utente autenticato"));
    // No plan 1 exists, yet the answer concerns the missing user: the login is checked before the
    // record is looked up.
    EXPECT_EQ(refused("delete_sanitization_plan", { { "planId", 1 } }), message("Nessun utente autenticato"));
    EXPECT_EQ(refused("update_sanitization_log", { { "log", entry() } }), message("Nessun utente autenticato"));
    EXPECT_EQ(refused("delete_sanitization_log", { { "logId", 1 } }), message("Nessun utente autenticato"));
    // Without a user a call is refused before its arguments are read; a
    // logged-in user's faulty arguments get the bridge's plain text.
    EXPECT_EQ(refused("delete_sanitization_log", { { "logId", "1" } }), message("Nessun utente autenticato"));
    // Repeats the call with the text id, changing only the login, so the different refusal can
    // only come from the order of the checks.
    act_as_owner();
    EXPECT_TRUE(refused("delete_sanitization_log", { { "logId", "1" } }).is_string());
}

} // namespace
} // namespace quorbel
