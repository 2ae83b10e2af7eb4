#pragma once

#include "app/setup.hpp"
#include "commands/application.hpp"
#include "support/recording_shell.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quorbel::testing {

// A fresh directory under the system temp dir, removed with its content.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;
    std::filesystem::path const& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::filesystem::path built_resource_dir();
std::string read_file(std::filesystem::path const& path);
// The names of the entries of `directory`, sorted.
std::vector<std::string> names_in(std::filesystem::path const& directory);
// The objects of `database`'s schema that the upgrade of an earlier file
// drops (db::migrations::kLostObjects), as "type name".
std::vector<std::string> lost_objects_in(std::filesystem::path const& database);

// Brings a database back to what the template made before it kept the lot
// groups: no table, views or triggers of theirs.
inline constexpr char const* kWithoutLotGroups
    = "DROP TRIGGER lot_placement_totals_group_after_insert; DROP TRIGGER lot_placement_totals_group_after_delete; "
      "DROP TRIGGER lot_placement_totals_group_after_update; DROP TRIGGER lots_group_after_update; "
      "DROP TRIGGER lots_group_after_delete; DROP VIEW lot_groups_by_rows; DROP VIEW lot_group_of_lot; "
      "DROP TABLE lot_groups";

// Added to that, the lot groups as an earlier template kept them: no
// earliest expiry, a trigger of that shape, and a row no lot gives.
inline constexpr char const* kEarlierLotGroups
    = "CREATE TABLE lot_groups (food_id INTEGER NOT NULL, supplier_id INTEGER NOT NULL, number TEXT NOT NULL, "
      "newest INTEGER NOT NULL, received REAL NOT NULL, short_lots INTEGER NOT NULL, "
      "PRIMARY KEY (food_id, supplier_id, number)) WITHOUT ROWID; "
      "CREATE INDEX idx_lot_groups_listed ON lot_groups(newest, received) WHERE received <> 0; "
      "INSERT INTO lot_groups VALUES (999, 999, 'X-9', 999, 1.0, 1); "
      "CREATE TRIGGER lots_group_after_delete AFTER DELETE ON lots BEGIN "
      "DELETE FROM lot_groups WHERE food_id = OLD.food_id AND supplier_id = OLD.supplier_id; END";

// Brings a database back to what the template made before it kept the
// warehouse's foods' totals: no table, view or triggers of theirs.
inline constexpr char const* kWithoutWarehouseFoodTotals
    = "DROP TRIGGER warehouse_lot_totals_food_after_insert; DROP TRIGGER warehouse_lot_totals_food_after_delete; "
      "DROP TRIGGER warehouse_lot_totals_food_after_update; DROP VIEW warehouse_food_totals_by_rows; "
      "DROP TABLE warehouse_food_totals";

// The same before it kept the warehouse's lot totals.
inline constexpr char const* kWithoutWarehouseLotTotals
    = "DROP TRIGGER warehouse_lot_totals_food_after_insert; DROP TRIGGER warehouse_lot_totals_food_after_delete; "
      "DROP TRIGGER warehouse_lot_totals_food_after_update; DROP VIEW warehouse_food_totals_by_rows; "
      "DROP TABLE warehouse_food_totals; "
      "DROP TRIGGER lot_movement_totals_warehouse_after_insert; "
      "DROP TRIGGER lot_movement_totals_warehouse_after_delete; "
      "DROP TRIGGER lot_movement_totals_warehouse_after_update; DROP TRIGGER lots_warehouse_after_update; "
      "DROP TRIGGER lots_warehouse_after_delete; DROP VIEW warehouse_lot_totals_by_rows; "
      "DROP TABLE warehouse_lot_totals";

// A settled call with its answer read as a document, whichever form the
// command answered in.
using CallResult = std::expected<commands::Json, commands::Json>;
CallResult as_document(commands::CommandResult result);

// Whether `CoreTest::start` gives the owner the tests' password. A test that
// compares the file's bytes before and after the program ran keeps the
// template's, since that write is the test's own, not the program's.
enum class OwnerPassword { ForTests, AsBuilt };

// Each test gets its own data dir, log file and a database copied from the
// built template, with a short pool time-out so waits stay quick.
class CoreTest : public ::testing::Test {
protected:
    using CallResult = quorbel::testing::CallResult;

    CoreTest();
    ~CoreTest() override;

    // Runs setup; fails the test when it fails.
    void start(OwnerPassword owner_password = OwnerPassword::ForTests);
    // Calls a command through the dispatcher and waits for its answer, in
    // the form the shells receive it.
    commands::CommandResult raw_call(std::string_view name,
                                     nlohmann::ordered_json arguments = nlohmann::ordered_json::object());
    // The same, its answer read as a document.
    CallResult call(std::string_view name, nlohmann::ordered_json arguments = nlohmann::ordered_json::object());
    // Logs in as the template's owner.
    void login_as_owner();
    // Makes the template's owner the logged-in user without a log-in's slow
    // password check, for tests of what the owner does.
    void act_as_owner();
    // Waits until the lists' search texts are made: `start` does, so that a
    // test searches them as a file that has long been open does.
    void wait_for_search_texts() const { state().search_making.wait_until_idle(); }
    // Gives the owner `password`; `start` gives them `kOwnerPassword`.
    void set_owner_password(std::string const& password) const;

    std::string log_text() const;
    // Runs SQL on a connection of its own, with foreign keys off, so fixtures
    // can name rows of other domains without building them.
    void execute_sql(std::string const& sql) const;
    // The first column of the first row, as text ("" for none or NULL).
    std::string query_text(std::string const& sql) const;
    AppState& state() const { return *m_application->app_state(); }
    db::Pool& pool() const { return *state().pool; }
    std::filesystem::path database_path() const { return m_temp.path() / "data" / "quorbel.db"; }

    TempDir m_temp;
    RecordingShell m_shell;
    std::unique_ptr<commands::Application> m_application;
};

inline constexpr char const* kOwnerNick = QUORBEL_TEST_OWNER_NICK;
// The owner's starting password, as the template stores it.
inline constexpr char const* kBuiltInPassword = QUORBEL_TEST_OWNER_PASSWORD;
// The password `start` gives the owner, so that a log-in leads past the
// change that the first log-in with the starting password asks for.
inline constexpr char const* kOwnerPassword = "proprietario-di-prova";

} // namespace quorbel::testing
