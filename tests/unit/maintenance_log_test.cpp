/*
 * Drives the maintenance log commands with JSON requests, as a client would, and checks the
 * answers together with the stored rows and the audit trail. Most requests start from one valid
 * entry for an oven, which each test then changes where it needs to. Covered are the checks before
 * writing, what is stored, the order, windows and search of the list, and who may write. The count
 * of due logs is the exception: it is read straight from the repository, for a given day.
 */
#include "repositories/maintenance_log_repository.hpp"
#include "support/asset_test.hpp"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using commands::Json;

class MaintenanceLogTest : public testing::AssetTest {
protected:
    // The base class must be set up first, because adding the oven already needs what it prepares.
    void SetUp() override
    {
        AssetTest::SetUp();
        m_equipment = add_oven();
    }

    // Holds the fields a log needs and nothing optional, so a test that removes or spoils one
    // field knows what the refusal is about.
    Json entry(std::string performed_at = "2026-03-01", std::string description = "Pulizia bruciatori")
    {
        return Json { { "equipment_id", m_equipment },
                      { "maintenance_type", "preventive" },
                      { "description", std::move(description) },
                      { "performed_at", std::move(performed_at) } };
    }

    Json create(Json request) { return ok("create_maintenance_log", { { "log", std::move(request) } }); }

    std::int64_t m_equipment {};
};

// A request can break several rules at once but gets a single message, so the order of the checks
// is visible to the user: type, then description, then date.
TEST_F(MaintenanceLogTest, RequestsAreCheckedInOrderBeforeAnythingIsWritten)
{
    // Starts from a fresh valid entry on each call, so the named key is the only thing wrong with
    // the request.
    auto with = [this](std::string key, Json value) {
        auto request = entry();
        request[key] = std::move(value);
        return request;
    };
    auto untargeted = entry();
    untargeted.erase("equipment_id");
    auto blank = with("description", " ");
    blank["performed_at"] = " ";
    // Built on top of `blank`: with the type wrong as well, the type is reported, and once the
    // type is right the description comes up before the date.
    auto all_wrong = blank;
    all_wrong["maintenance_type"] = "monthly";

    struct Case {
        char const* label;
        Json request;
        char const* message;
    };
    // A capital letter makes the type invalid, so types are compared exactly. Tabs count as blank
    // just as spaces do.
    std::vector<Case> const cases {
        { "every rule broken: the type decides", all_wrong, "Tipo di manutenzione non valido" },
        { "capital letter", with("maintenance_type", "Corrective"), "Tipo di manutenzione non valido" },
        { "blank description and date: the description decides", blank,
          "Inserisci una descrizione della manutenzione" },
        { "date of blanks", with("performed_at", "\t "), "Inserisci la data di esecuzione" },
        { "no target", untargeted, "La manutenzione deve riferirsi a un'attrezzatura o a un'unità di conservazione" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(refused("create_maintenance_log", { { "log", c.request } }), message(c.message)) << c.label;
    // None of the refused requests may leave a row behind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM maintenance_logs"), 0);
}

TEST_F(MaintenanceLogTest, StoredAsGivenExceptTheTrimmedDescription)
{
    // A second person, so that the one who did the work and the one who entered it can't be mixed
    // up unnoticed.
    sql("INSERT INTO users (nick_name, first_name, last_name) VALUES ('tec', 'Ugo', 'Bassi')");
    auto const technician = scalar("SELECT id FROM users WHERE nick_name = 'tec'");
    // Both texts have blanks around them, but only the description loses them; the date is stored
    // with its blanks.
    auto request = entry(" 2026-03-01 ", "  Cambio guarnizione  ");
    request["performed_by"] = technician;
    request["next_due_date"] = "";
    // A negative cost is accepted as it stands, and the unknown key further down is dropped
    // without an error.
    request["cost"] = -12.5;
    request["parts_replaced"] = "";
    request["extra"] = "ignored";
    auto const created = create(request);

    EXPECT_EQ(created["description"], Json("Cambio guarnizione"));
    EXPECT_EQ(created["performed_at"], Json(" 2026-03-01 "));
    EXPECT_EQ(created["performed_by_name"], Json("Ugo Bassi"));
    // An empty text stays empty, while a field that was not sent comes back as null. The two are
    // not merged.
    EXPECT_EQ(created["next_due_date"], Json(""));
    EXPECT_TRUE(created["scheduled_date"].is_null());
    EXPECT_EQ(created["cost"], Json(-12.5));
    EXPECT_EQ(created["equipment_code"], Json("F1"));
    EXPECT_TRUE(created["created_at"].is_string());
    auto const owner = ok("get_logged_user")["id"].get<std::int64_t>();
    EXPECT_EQ(scalar("SELECT created_by FROM maintenance_logs"), owner) << "the author is the acting user";
    // One audit entry, made up of the action, the log's id and the acting user, who is the owner
    // and not the technician.
    EXPECT_EQ(audit("maintenance_logs"),
              std::vector<std::string> { "INSERT " + created["id"].dump() + " " + std::to_string(owner) });
}

TEST_F(MaintenanceLogTest, ListRunsFromTheLatestWorkThenByIdDescending)
{
    EXPECT_EQ(ok("get_maintenance_logs"), Json::array());
    auto const early = create(entry("2026-01-10"));
    auto const late_first = create(entry("2026-02-01"));
    auto const late_second = create(entry("2026-02-01"));
    std::vector<Json> order;
    for (auto const& listed : ok("get_maintenance_logs"))
        order.push_back(listed["id"]);
    // The two logs of the same day come with the higher id first. The order follows the day the
    // work was done.
    EXPECT_EQ(order, (std::vector<Json> { late_second["id"], late_first["id"], early["id"] }));
}

// The list in windows: the latest work first (the later log first on the
// same day), the next window on from the last, the search over every log
// with its wildcards taken literally; without a limit the whole list.
TEST_F(MaintenanceLogTest, LogsComeInWindowsLatestFirstSearchedInTheDatabase)
{
    auto const id_of = [](Json const& log) { return log["id"].get<std::int64_t>(); };
    auto const oldest = id_of(create(entry("2026-01-01", "Taratura 100% sonda")));
    auto const middle = id_of(create(entry("2026-01-02", "Pulizia filtri")));
    // The only log on a storage unit instead of the oven, so searches can tell the two kinds of
    // target apart.
    auto to_fridge = entry("2026-01-03", "Gas refrigerante");
    to_fridge.erase("equipment_id");
    to_fridge.update({ { "storage_unit_id", add_fridge() }, { "parts_replaced", "Valvola" } });
    auto const same_day_first = id_of(create(to_fridge));
    auto const same_day_second = id_of(create(entry("2026-01-03", "Cambio guarnizione")));
    auto const ids = [](Json const& answer) {
        std::vector<std::int64_t> listed;
        for (auto const& log : answer["rows"])
            listed.push_back(log["id"]);
        return listed;
    };
    using Ids = std::vector<std::int64_t>;

    auto const first = ok("get_maintenance_logs", { { "limit", 2 } });
    EXPECT_EQ(ids(first), (Ids { same_day_second, same_day_first }));
    // The total counts every matching log, not just the two in the window, so a client can tell
    // that more follow.
    EXPECT_EQ(first["total"], 4);
    EXPECT_EQ(ids(ok("get_maintenance_logs", { { "offset", 2 }, { "limit", 2 } })), (Ids { middle, oldest }));

    struct Case {
        Json arguments;
        Ids expected;
    };
    // "0_" would match "0%" in the first description if the underscore were a wildcard, so it must
    // find nothing. "frigo uno" is in none of the requests and has to come from the storage unit,
    // just as "F1" comes from the oven's code. "valvola" finds "Valvola" in the replaced parts, so
    // case is ignored.
    std::vector<Case> const cases {
        { { { "search", "100%" } }, { oldest } },
        { { { "search", "0_" } }, {} },
        { { { "search", "frigo uno" } }, { same_day_first } },
        { { { "search", "valvola" } }, { same_day_first } },
        { { { "search", "F1" } }, { same_day_second, middle, oldest } },
        { { { "search", "2026-01-02" } }, { middle } },
        { { { "search", "nothing" } }, {} },
    };
    for (auto const& [arguments, expected] : cases) {
        // The limit is what turns the answer into an object with rows and total; without it the
        // search would not come back in the form `ids` reads.
        auto windowed = arguments;
        windowed["limit"] = 50;
        auto const answer = ok("get_maintenance_logs", windowed);
        EXPECT_EQ(ids(answer), expected) << arguments.dump();
        EXPECT_EQ(answer["total"], expected.size()) << arguments.dump();
    }

    auto const whole = ok("get_maintenance_logs");
    ASSERT_TRUE(whole.is_array()) << "without a limit, the whole list";
    // With a limit of 4 the window holds all four logs, so both forms must agree in order and in
    // each field.
    EXPECT_EQ(ok("get_maintenance_logs", { { "limit", 4 } })["rows"], whole)
        << "a window lists each log as the whole list does";
}

TEST_F(MaintenanceLogTest, UpdatesOverwriteEveryColumnAndDeletesAreFinal)
{
    auto request = entry();
    request["next_due_date"] = "2026-09-01";
    request["cost"] = 80;
    auto const created = create(request);

    // Built from a new entry without due date and cost. The update sets both to null instead of
    // keeping 2026-09-01 and 80, so a caller has to send the complete log each time.
    auto change = entry("2026-03-02", "Revisione");
    change["id"] = created["id"];
    auto const updated = ok("update_maintenance_log", { { "log", change } });
    EXPECT_TRUE(updated["next_due_date"].is_null());
    EXPECT_TRUE(updated["cost"].is_null());
    EXPECT_EQ(updated["created_at"], created["created_at"]);

    change["id"] = 9999;
    EXPECT_EQ(refused("update_maintenance_log", { { "log", change } }), message("Record non trovato"));
    EXPECT_EQ(ok("delete_maintenance_log", { { "logId", created["id"] } }), Json(nullptr));
    // Deleting twice is refused, unlike a delete that simply counts zero rows.
    EXPECT_EQ(refused("delete_maintenance_log", { { "logId", created["id"] } }), message("Record non trovato"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM maintenance_logs"), 0);

    auto const id = created["id"].dump();
    auto const user = std::to_string(ok("get_logged_user")["id"].get<std::int64_t>());
    // Just three entries: the refused update and the refused second delete leave no trace in the
    // audit trail.
    EXPECT_EQ(audit("maintenance_logs"),
              (std::vector<std::string> { "INSERT " + id + " " + user, "UPDATE " + id + " " + user,
                                          "DELETE " + id + " " + user }));
}

TEST_F(MaintenanceLogTest, DueLogsAreTheLatestOfTheirWorkWithANextDateOnOrBeforeTheDay)
{
    // One piece of equipment per log, so that no log takes over another.
    int code = 0;
    // Null and the empty text mean no due date. The empty text needs care, as it sorts before
    // every date and a bare comparison would count it as due.
    for (Json const& due : { Json(nullptr), Json(""), Json("2026-05-31"), Json("2026-06-01"), Json("2026-06-02") }) {
        auto request = entry();
        request["equipment_id"] = ok("create_equipment",
                                     { { "equipment",
                                         { { "code", "E" + std::to_string(++code) },
                                           { "name", "Frigo" },
                                           { "equipment_type", "other" } } } })["id"];
        request["next_due_date"] = due;
        create(request);
    }
    // The oven's work was done again, so its earlier due date no longer counts;
    // a log of another type on the oven is its own work.
    auto done_again = entry("2026-04-01");
    done_again["next_due_date"] = "2026-09-01";
    // Both oven logs are due on 2026-05-01. The preventive one is replaced by the work of
    // 2026-04-01, created below, while the corrective one stays open.
    for (auto const& [performed, type] :
         { std::pair { "2026-03-01", "preventive" }, std::pair { "2026-02-01", "corrective" } }) {
        auto request = entry(performed);
        request["maintenance_type"] = type;
        request["next_due_date"] = "2026-05-01";
        create(request);
    }
    create(done_again);

    struct Case {
        char const* day;
        std::int64_t due;
    };
    // On 2026-05-01 only the corrective oven log is due. By 2026-06-01 those of 05-31 and of the
    // day itself join it, which makes 3. By 2027 the one of 06-02 and the repeated oven work due
    // on 2026-09-01 bring it to 5.
    for (auto const& c :
         { Case { "2026-04-30", 0 }, Case { "2026-05-01", 1 }, Case { "2026-06-01", 3 }, Case { "2027-01-01", 5 } }) {
        auto connection = pool().acquire();
        ASSERT_TRUE(connection);
        auto const counted = maintenance_log_repository::count_due(**connection, c.day);
        ASSERT_TRUE(counted);
        EXPECT_EQ(*counted, c.due) << c.day;
    }
}

// Reading is open to everyone, while writing depends on a logged-in user, and that is checked
// before anything else about the call.
TEST_F(MaintenanceLogTest, WritesNeedALoggedInUserButTheListDoesNot)
{
    log_out();
    EXPECT_EQ(ok("get_maintenance_logs"), Json::array());
    EXPECT_EQ(refused("create_maintenance_log", { { "log", entry() } }), message("Nessun utente autenticato"));
    EXPECT_EQ(refused("delete_maintenance_log", { { "logId", 1 } }), message("Nessun utente autenticato"));
    auto missing_date = entry();
    missing_date.erase("performed_at");
    // Without a user a call is refused before its arguments are read; a
    // logged-in user's faulty arguments get the bridge's plain text.
    EXPECT_EQ(refused("create_maintenance_log", { { "log", missing_date } }), message("Nessun utente autenticato"));
    act_as_owner();
    // Only the form of the answer is checked, not its wording.
    EXPECT_TRUE(refused("create_maintenance_log", { { "log", missing_date } }).is_string());
}

} // namespace
} // namespace quorbel
