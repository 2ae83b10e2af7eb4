/*
 * Checks that a backup holds what was committed, and that a restore either puts a file with the
 * program's schema in place or leaves the current database untouched. Most tests make a real
 * backup, alter it or its surroundings, and run it through the file check, the restore functions
 * or the page commands. They then compare bytes, folder listings and rows read over a separate
 * connection. A restore needs the pool closed first; the restore command opens it again, and
 * further tests follow that from the LAN, under traffic. The last ones use a small mounted file
 * system to see what happens when the disk is full.
 */
#include "db/connection.hpp"
#include "db/database_file.hpp"
#include "db/migrations.hpp"
#include "ground/atomic_file.hpp"
#include "services/database_backup_service.hpp"
#include "support/earlier_search_indexes.hpp"
#include "support/route_test.hpp"
#include "support/test_database.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <future>
#include <thread>

namespace quorbel {
namespace {

using commands::Json;
using testing::CoreTest;
using testing::names_in;
using ::testing::StartsWith;

namespace fs = std::filesystem;
namespace backup = database_backup_service;

// Makes permission bits bind this thread even when the tests run as root, by
// leaving the capabilities that bypass them out of its effective set.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride()
    {
        // The saved sets are what the destructor puts back. The raw system call acts on the
        // calling thread alone, so the code under test must touch the files on this same thread.
        syscall(SYS_capget, &m_header, m_saved);
        auto reduced = std::to_array(m_saved);
        // These capabilities have numbers below 32, so their bits lie in the first of the two data
        // words. The permitted set is left as it was, which is what allows the destructor to raise
        // them again.
        for (int const capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
            reduced[0].effective &= ~(1U << capability);
        syscall(SYS_capset, &m_header, reduced.data());
    }
    ~WithoutPermissionOverride() { syscall(SYS_capset, &m_header, m_saved); }
    // Not copyable, since each copy would put the capabilities back at its own end, possibly while
    // another still needs them lowered.
    WithoutPermissionOverride(WithoutPermissionOverride const&) = delete;
    WithoutPermissionOverride& operator=(WithoutPermissionOverride const&) = delete;

private:
    // A process id of 0 means the calling thread. Version 3 of the interface passes each set as
    // two 32-bit words, hence the array after it.
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[_LINUX_CAPABILITY_U32S_3] {};
};

// Replaces a file already there. The stream is a temporary, so the content is flushed and the file
// closed before the function returns.
void write_file(fs::path const& path, std::string const& content) { std::ofstream(path, std::ios::binary) << content; }

class DatabaseBackupTest : public CoreTest {
protected:
    void SetUp() override
    {
        // The program is started before the owner is signed in, and the folder is made last, so
        // each test begins with an empty backup folder beside the data.
        start();
        act_as_owner();
        fs::create_directories(folder());
    }

    fs::path folder() const { return m_temp.path() / "backups"; }
    static fs::path template_file() { return testing::built_resource_dir() / db::connection::kTemplateResource; }

    // What the restore command does, without its pool.
    static std::expected<void, std::string> replace(fs::path const& backup, fs::path const& database)
    {
        // A file that fails the check ends the function here, so the database is not touched.
        // Otherwise up to three attempts are made with no pause between them, which keeps the
        // failing case quick. The pool must be closed before this is called.
        auto staged = TRY(backup::stage_restore(backup, database, template_file()));
        return backup::put_in_place(std::move(staged), database, { .count = 3, .pause = {} });
    }

    static std::string query_text_in(fs::path const& database, std::string const& sql)
    {
        // A connection of its own, read-only by default, so the answer comes from the file named
        // and not from the program's pool.
        SQLite::Database opened(database.string());
        return opened.execAndGet(sql).getString();
    }

    std::string stored_value(fs::path const& database, std::string const& key) const
    {
        SQLite::Database opened(database.string());
        return opened.execAndGet("SELECT value FROM configurations WHERE key = '" + key + "'").getString();
    }

    void set_configuration(std::string const& key, std::string const& value)
    {
        auto const stored = call("set_configuration", { { "key", key }, { "value", value } });
        // An assertion in a helper returns from the helper alone; the test that called it goes on,
        // marked as failed.
        ASSERT_TRUE(stored) << stored.error().dump();
    }
};

TEST(BackupFileName, IsTheUtcTimeToTheSecond)
{
    using namespace std::chrono;
    // The 789 milliseconds are cut off, not rounded: the name ends in 56 and not 57. Hyphens take
    // the place of colons in the time.
    auto const moment = sys_days(year(2025) / October / 24) + hours(12) + minutes(34) + seconds(56) + milliseconds(789);
    EXPECT_EQ(backup::backup_file_name(moment), "quorbel_backup_2025-10-24T12-34-56.db");
}

TEST_F(DatabaseBackupTest, BackupHoldsEveryCommittedChangeAndNothingElse)
{
    set_configuration("theme", "dark");
    // A writer in the middle of its transaction while the backup runs.
    SQLite::Database writer(database_path().string(), SQLite::OPEN_READWRITE);
    // Takes the write lock at once, and the change below stays uncommitted until after the backup.
    // The backup must neither wait for this writer nor contain "light".
    writer.exec("BEGIN IMMEDIATE");
    writer.exec("UPDATE configurations SET value = 'light' WHERE key = 'theme'");

    auto const answer = call("backup_database", { { "folder", folder().string() } });
    writer.exec("COMMIT");
    ASSERT_TRUE(answer) << answer.error().dump();
    fs::path const target = answer->get<std::string>();
    EXPECT_EQ(target.parent_path(), folder());
    EXPECT_THAT(target.filename().string(),
                ::testing::MatchesRegex(R"(quorbel_backup_[0-9-]+T[0-9]{2}-[0-9]{2}-[0-9]{2}\.db)"));
    // "light" was committed before this line runs, but after the backup was made, so the copy must
    // still say "dark".
    EXPECT_EQ(stored_value(target, "theme"), "dark");
    EXPECT_TRUE(backup::check_database_file(target, database_path(), template_file()));
    EXPECT_EQ(names_in(folder()), std::vector<std::string> { target.filename().string() }) << "no temporary file left";
    EXPECT_TRUE(call("get_configurations")) << "the pool stays open";
}

TEST_F(DatabaseBackupTest, FailedBackupLeavesNoFile)
{
    // Everything committed folded into the file, so that its bytes say it all.
    ASSERT_TRUE((*pool().acquire())->for_each_row("PRAGMA wal_checkpoint(TRUNCATE)", [](db::Row const&) {}));
    // Kept to show at the end that neither the failed backups nor closing the pool changed the
    // database file.
    auto const database = testing::read_file(database_path());
    // The folder can still be listed and entered, but no file can be created in it.
    fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
    {
        WithoutPermissionOverride const as_a_user;
        auto const backed_up = backup::backup_database(pool(), folder(), std::chrono::system_clock::now());
        ASSERT_FALSE(backed_up);
        EXPECT_EQ(backed_up.error(), "cannot create a file in " + folder().string() + ": Permission denied");
    }
    // Write access comes back before the next steps, so that their failures have their own causes
    // and the temporary folder can be removed.
    fs::permissions(folder(), fs::perms::owner_all);
    EXPECT_EQ(call("backup_database", { { "folder", "" } }).error(), Json("not an absolute folder: \"\""));

    // With the pool closed there is nothing to copy from, so the command fails on the database and
    // not on the folder, which is writable again.
    ASSERT_TRUE(call("close_db_pool"));
    auto const without_database = call("backup_database", { { "folder", folder().string() } });
    ASSERT_FALSE(without_database);
    EXPECT_EQ(without_database.error(), Json("Si è verificato un errore di lettura nella base di dati"));

    EXPECT_TRUE(names_in(folder()).empty());
    EXPECT_EQ(testing::read_file(database_path()), database);
}

TEST_F(DatabaseBackupTest, RestoreFileCheck)
{
    auto const whole = testing::read_file(database_path());
    auto const foreign_file = folder() / "foreign.db";
    // The connection is a temporary that closes at the end of the statement, so the file is
    // complete when its bytes are read.
    SQLite::Database(foreign_file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec("CREATE TABLE notes (text TEXT)");
    auto const foreign = testing::read_file(foreign_file);
    auto const impostor_file = folder() / "impostor.db";
    // The table names match two of the program's, so a check that looked just for those names
    // would let this file pass.
    SQLite::Database(impostor_file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec("CREATE TABLE users (id INTEGER); CREATE TABLE configurations (key TEXT, value TEXT)");
    auto const impostor = testing::read_file(impostor_file);
    // `error` is matched as the beginning of the message, because a damaged database adds SQLite's
    // own words after the colon.
    struct Case {
        std::string name;
        std::string content;
        std::string error; // empty when the file passes
    };
    // The cases go from no database at all to a database of something else. The first 16 bytes are
    // SQLite's header string, so "only the header" gets past a look at the file's start and has to
    // fail when it is read further. The two foreign files are sound databases and are refused for
    // their schema instead.
    std::vector<Case> const cases {
        { "a copy of the database", whole, "" },
        { "a text file", "not a database, only its name ends in .db\n", std::string(backup::kNotADatabaseText) },
        { "an empty file", "", std::string(backup::kNotADatabaseText) },
        { "only the header", whole.substr(0, 16), std::string(backup::kNotADatabaseText) + ": " },
        { "a truncated database", whole.substr(0, 8192), std::string(backup::kNotADatabaseText) + ": " },
        { "another program's database", foreign,
          "Il file \"" + (folder() / "restore.db").string() + "\" non ha lo schema di questo programma" },
        { "empty tables named like two of ours", impostor,
          "Il file \"" + (folder() / "restore.db").string() + "\" non ha lo schema di questo programma" },
    };
    for (auto const& restore : cases) {
        // The same path is written anew for each case, since two of the expected messages quote
        // it.
        auto const file = folder() / "restore.db";
        write_file(file, restore.content);
        auto const checked = backup::check_database_file(file, database_path(), template_file());
        if (restore.error.empty()) {
            EXPECT_TRUE(checked) << restore.name << ": " << checked.error();
        } else {
            ASSERT_FALSE(checked) << restore.name;
            EXPECT_THAT(checked.error(), StartsWith(restore.error)) << restore.name;
        }
    }
    auto const missing = backup::check_database_file(folder() / "missing.db", database_path(), template_file());
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.error(), StartsWith("cannot read "));
}

// A real backup written into `folder` under `name`.
fs::path backup_named(db::Pool& pool, fs::path const& folder, std::string const& name)
{
    auto const saved = backup::backup_database(pool, folder, std::chrono::system_clock::now());
    EXPECT_TRUE(saved) << saved.error();
    // Backup names are exact to the second, so renaming also frees the name for another backup
    // made within the same second.
    fs::rename(*saved, folder / name);
    return folder / name;
}

using FileChange = std::function<void(fs::path const&)>;

FileChange sql(std::string statements)
{
    // The returned function keeps its own copy of the statements, as the cases run it long after
    // the argument is gone. An empty text leaves the file unopened, and so exactly as the backup
    // wrote it.
    return [statements](fs::path const& file) {
        if (!statements.empty())
            SQLite::Database(file.string(), SQLite::OPEN_READWRITE).exec(statements);
    };
}

// The stored statement of `object` with `from` replaced by `to`, as a tool
// that edits the schema in place leaves it; the rows stay as they are.
FileChange rewritten(std::string const& object, std::string const& from, std::string const& to)
{
    return [=](fs::path const& file) {
        SQLite::Database opened(file.string(), SQLite::OPEN_READWRITE);
        // SQLite refuses direct changes to its schema table unless this is on.
        opened.exec("PRAGMA writable_schema = ON");
        SQLite::Statement edit(opened,
                               "UPDATE sqlite_schema SET sql = replace(sql, ?, ?) WHERE name = ? AND "
                               "instr(sql, ?) > 0");
        // The text looked for is bound twice: once to replace it and once for the condition that
        // the statement contains it.
        edit.bind(1, from);
        edit.bind(2, to);
        edit.bind(3, object);
        edit.bind(4, from);
        // If the schema's wording changes, `from` is no longer found and no row is updated.
        // Failing here keeps such a case from quietly testing an unaltered backup.
        ASSERT_EQ(edit.exec(), 1) << object << " does not hold " << from;
        opened.exec("PRAGMA writable_schema = OFF");
    };
}

// Only a file whose every table, column, index, trigger and view is the
// template's takes the records' place: a trigger slipped into a backup would
// keep an old password working after the owner changed it.
TEST_F(DatabaseBackupTest, RestoreTakesOnlyTheTemplatesSchemaOrAnEarlierOne)
{
    // `change` is applied to a fresh backup, and `refused` is a part of the message that must come
    // back.
    struct Case {
        std::string name;
        FileChange change;
        std::string refused; // empty when the file passes
    };
    // Backups of earlier schemas pass: fewer indexes, a missing later column, older lot groups or
    // search indexes. Differences in spacing, capitals and SQL comments pass too, as they do not
    // change what a table does. What changes behaviour is refused, down to a collation or a
    // conflict rule. Where the expected text has both brackets, as in "(diversi: table notes)", it
    // also proves that no other object is listed.
    std::vector<Case> const cases {
        { "a backup as written", sql(""), "" },
        { "a backup made before the lot groups", sql(testing::kWithoutLotGroups), "" },
        { "a backup with the lot groups an earlier template kept",
          sql(std::string(testing::kWithoutLotGroups) + "; " + testing::kEarlierLotGroups), "" },
        { "a backup holding the search indexes an earlier version kept", sql(testing::kEarlierSearchIndexes), "" },
        { "a backup with a search index added", sql("CREATE VIRTUAL TABLE notes USING fts5(text)"),
          "(diversi: table notes)" },
        { "a backup at version 1, before the token table", sql("DROP TABLE access_tokens; PRAGMA user_version = 1"),
          "" },
        { "a backup made before the template gained a column",
          sql("ALTER TABLE temperature_incident_placements DROP COLUMN wasted"), "" },
        { "a backup made before the template gained an index", sql("DROP INDEX idx_sanitization_logs_target"), "" },
        { "a backup made before the template gained any of its later indexes",
          [](fs::path const& file) {
              // Drops the indexes one by one from the program's own list, so an index added to
              // that list later is covered here without a change to the test.
              for (auto const& added : db::migrations::kAddedIndexes)
                  sql(fmt::format("DROP INDEX {}", added.name))(file);
          },
          "" },
        { "a backup with a trigger added on users",
          sql("CREATE TRIGGER keep_password AFTER UPDATE ON users BEGIN "
              "UPDATE users SET password_hash = OLD.password_hash WHERE id = NEW.id; END"),
          "(diversi: trigger keep_password)" },
        { "a backup with a table added", sql("CREATE TABLE notes (text TEXT)"), "(diversi: table notes)" },
        { "a backup with a view changed",
          sql("DROP VIEW lot_groups_by_rows; CREATE VIEW lot_groups_by_rows AS SELECT 1 AS food_id"),
          "(diversi: view lot_groups_by_rows)" },
        { "a backup with an index dropped", sql("DROP INDEX idx_access_tokens_user"),
          "(diversi: index idx_access_tokens_user)" },
        { "a backup with a column's default changed",
          sql("ALTER TABLE configurations RENAME TO old_configurations; "
              "CREATE TABLE configurations (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL, "
              "data_type TEXT NOT NULL DEFAULT 'number', updated_at TEXT NOT NULL DEFAULT (datetime('now', "
              "'localtime'))); "
              "DROP TABLE old_configurations"),
          "table configurations" },
        { "a backup with a table's statement laid out otherwise",
          rewritten("users", "CREATE TABLE users (\n    id ", "CREATE TABLE Users( /* who */ -- logs in\n\tID "), "" },
        { "a backup with a check changed",
          rewritten("inventory_movements", "CHECK (origin_kind IN (", "CHECK (quantity <> 777.0 AND origin_kind IN ("),
          "(diversi: table inventory_movements)" },
        { "a backup with a check removed",
          rewritten("temperature_incident_placements", "CHECK (role IN ('closed', 'opened'))", ""),
          "(diversi: table temperature_incident_placements)" },
        { "a backup whose unique nick name replaces the user holding it",
          rewritten("users", "NOT NULL UNIQUE COLLATE NOCASE", "NOT NULL UNIQUE ON CONFLICT REPLACE COLLATE NOCASE"),
          "(diversi: table users)" },
        { "a backup whose nick names tell capitals apart", rewritten("users", "UNIQUE COLLATE NOCASE", "UNIQUE"),
          "(diversi: table users)" },
        { "a backup with an index's order changed", rewritten("idx_sales_customer_date", "sale_date", "sale_date DESC"),
          "(diversi: index idx_sales_customer_date)" },
        { "a file of two tables with our application id",
          [](fs::path const& file) {
              // The backup is thrown away and a new file built in its place, which shares two
              // table names and the application id with the real one. The id alone must not be
              // enough.
              fs::remove(file);
              SQLite::Database(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
                  .exec("CREATE TABLE users (id INTEGER PRIMARY KEY, nick_name TEXT); "
                        "CREATE TABLE configurations (key TEXT PRIMARY KEY, value TEXT); PRAGMA application_id = "
                        + std::to_string(db::database_file::kApplicationId));
          },
          "non ha lo schema di questo programma" },
    };
    for (auto const& restore : cases) {
        SCOPED_TRACE(restore.name);
        auto const file = backup_named(pool(), folder(), "restore.db");
        restore.change(file);
        // Read after the change and before the check, so a difference afterwards can come just
        // from the check.
        auto const before = testing::read_file(file);
        auto const checked = backup::check_database_file(file, database_path(), template_file());
        EXPECT_EQ(testing::read_file(file), before) << "the check only reads";
        if (restore.refused.empty()) {
            EXPECT_TRUE(checked) << checked.error();
        } else {
            ASSERT_FALSE(checked);
            EXPECT_THAT(checked.error(), ::testing::HasSubstr(restore.refused));
            EXPECT_THAT(checked.error(), ::testing::EndsWith("Il file non è stato modificato."));
        }
        fs::remove(file);
    }

    // Through the command, which then closes nothing.
    auto const database = testing::read_file(database_path());
    // Unlike the cases above, this goes through the restore command while the pool is open, and
    // the refusal must come before anything is closed or replaced.
    auto const crafted = backup_named(pool(), folder(), "crafted.db");
    sql("CREATE TRIGGER keep_password AFTER UPDATE ON users BEGIN SELECT 1; END")(crafted);
    auto const answer = call("restore_database", { { "path", crafted.string() } });
    ASSERT_FALSE(answer);
    EXPECT_THAT(answer.error().get<std::string>(), ::testing::HasSubstr("trigger keep_password"));
    EXPECT_EQ(testing::read_file(database_path()), database);
    EXPECT_TRUE(call("get_configurations")) << "the pool stays open";
}

// A copy of a backup taken while a writer was in the middle of its
// transaction, with its hot journal beside it: a large rewrite of committed
// rows spilled to the file, so the file alone holds half of it.
void copy_mid_transaction(fs::path const& file, fs::path const& into)
{
    // Rollback-journal mode keeps the old pages in a "-journal" file while the database itself is
    // rewritten. The 3000 rows are committed first, so there is something to bring back.
    sql("PRAGMA journal_mode = DELETE; INSERT OR REPLACE INTO configurations (key, value) VALUES ('theme', 'dark'); "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT OR REPLACE INTO configurations (key, value) SELECT 'row' || i, 'committed' FROM n")(file);
    // Has to stay open until both copies are made: closing it rolls the transaction back and
    // removes the journal.
    SQLite::Database writing(file.string(), SQLite::OPEN_READWRITE);
    // With a cache of one page SQLite must write changed pages to the file before the commit. The
    // long random values make the rows grow and spread the changes over many pages, and no COMMIT
    // follows.
    writing.exec("PRAGMA cache_size = 1; BEGIN; UPDATE configurations SET value = 'light' WHERE key = 'theme'; "
                 "UPDATE configurations SET value = hex(randomblob(300)) WHERE key LIKE 'row%'; "
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                 "INSERT INTO configurations (key, value) SELECT 'spill' || i, hex(randomblob(200)) FROM n");
    fs::copy_file(file, into);
    fs::copy_file(file.string() + "-journal", into.string() + "-journal");
}

// A copy of a backup in write-ahead-log mode whose last commits are in its
// log alone, as a copy taken while a program had it open holds them.
void copy_with_unfolded_log(fs::path const& file, fs::path const& into)
{
    sql("PRAGMA journal_mode = WAL")(file);
    // Closing the last connection would fold the log into the file and delete it, so the copies
    // are taken while this one is open.
    SQLite::Database writing(file.string(), SQLite::OPEN_READWRITE);
    // Turning automatic checkpoints off keeps these commits in the log. A restore that ignored the
    // log would lose the theme and the 3000 rows.
    writing.exec(
        "PRAGMA wal_autocheckpoint = 0; INSERT OR REPLACE INTO configurations (key, value) VALUES ('theme', 'dark'); "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO configurations (key, value) SELECT 'logged' || i, hex(randomblob(200)) FROM n");
    fs::copy_file(file, into);
    fs::copy_file(file.string() + "-wal", into.string() + "-wal");
}

// A picked file is taken as SQLite reads it where it lies, on a private copy:
// its hot journal rolled back, or its log applied. The picked file and what
// lies beside it are only read.
TEST_F(DatabaseBackupTest, RestoreTakesAFileWithItsJournalOrLogAsSQLiteReadsIt)
{
    // `copy` makes the picked file from a backup, `log_suffix` names the file that must lie beside
    // it, and `rows_differing` is a query that gives 0 when the restored rows are the committed
    // ones.
    struct Case {
        std::string name;
        std::function<void(fs::path const&, fs::path const&)> copy;
        std::string log_suffix;
        std::string rows_differing; // how many rows the restore holds otherwise than committed
    };
    // The first query adds up leftover rows, changed rows and missing rows: one changed and two
    // missing give 1 + 3000 - 2998 = 3. The second gives -3000 if the log was ignored.
    std::vector<Case> const cases {
        { "a rollback-mode copy taken mid-transaction with its journal", copy_mid_transaction, "-journal",
          "SELECT count(*) FILTER (WHERE key LIKE 'spill%' OR (key LIKE 'row%' AND value <> 'committed')) "
          "+ 3000 - count(*) FILTER (WHERE key LIKE 'row%') FROM configurations" },
        { "a write-ahead-log copy with its log", copy_with_unfolded_log, "-wal",
          "SELECT count(*) - 3000 FROM configurations WHERE key LIKE 'logged%'" },
    };
    for (auto const& restore : cases) {
        SCOPED_TRACE(restore.name);
        auto const file = backup_named(pool(), folder(), "picked.db");
        // The picked file gets a folder of its own, so that a file left beside it by the check or
        // the restore shows up in the listing.
        auto const copied = folder() / "copied";
        fs::create_directories(copied);
        auto const picked = copied / "picked.db";
        restore.copy(file, picked);
        auto const bytes = testing::read_file(picked);
        auto const log = testing::read_file(picked.string() + restore.log_suffix);
        // An empty log would mean the copy did not catch the state this test is about.
        ASSERT_FALSE(log.empty());

        EXPECT_TRUE(backup::check_database_file(picked, database_path(), template_file()));
        EXPECT_EQ(call("check_database_file", { { "path", picked.string() } }), Json(nullptr));
        ASSERT_TRUE(call("close_db_pool"));
        EXPECT_EQ(call("restore_database", { { "path", picked.string() } }), Json(nullptr));
        // The restore command has opened the pool again; it is closed so that the files can be
        // examined at rest.
        pool().close();

        EXPECT_EQ(testing::read_file(picked), bytes);
        EXPECT_EQ(testing::read_file(picked.string() + restore.log_suffix), log);
        EXPECT_EQ(names_in(copied), (std::vector<std::string> { "picked.db", "picked.db" + restore.log_suffix }));
        // Listed before the queries below, because opening a database in write-ahead-log mode can
        // itself create files beside it.
        EXPECT_EQ(names_in(database_path().parent_path()),
                  (std::vector<std::string> { "logs", "quorbel.db", "quorbel.db-folded-logs" }));
        EXPECT_EQ(query_text_in(database_path(), "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(query_text_in(database_path(), restore.rows_differing), "0");
        EXPECT_EQ(stored_value(database_path(), "theme"), "dark");
        fs::remove_all(copied);
        fs::remove(file);
        // The next round needs an open pool to make its backup.
        ASSERT_TRUE(pool().reopen());
    }

    // The same copy without its journal is torn, and refused.
    auto const file = backup_named(pool(), folder(), "picked.db");
    // Without the journal nothing can tell which pages were changed halfway, so the check has to
    // notice the damage in the file itself.
    auto const torn = folder() / "torn.db";
    copy_mid_transaction(file, torn);
    fs::remove(torn.string() + "-journal");
    auto const refused = call("check_database_file", { { "path", torn.string() } });
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().get<std::string>(), StartsWith(backup::kNotADatabaseText));
}

TEST_F(DatabaseBackupTest, RestorePutsTheBackupInPlaceOfTheClosedDatabase)
{
    set_configuration("theme", "dark");
    auto const saved = backup::backup_database(pool(), folder(), std::chrono::system_clock::now());
    ASSERT_TRUE(saved) << saved.error();
    // Changed after the backup, so that finding "dark" at the end proves the file was replaced.
    set_configuration("theme", "light");

    EXPECT_EQ(call("close_db_pool"), Json("Pool SQLite chiuso correttamente."));
    EXPECT_EQ(call("close_db_pool"), Json("Pool SQLite chiuso correttamente.")) << "a second call answers the same";
    EXPECT_FALSE(call("get_configurations")) << "the pool stays closed";

    // Called directly and not through the command, so the pool stays closed and the files can be
    // examined as the replacement left them.
    ASSERT_TRUE(replace(*saved, database_path()));
    EXPECT_EQ(names_in(database_path().parent_path()),
              (std::vector<std::string> { "logs", "quorbel.db", "quorbel.db-folded-logs" }));
    EXPECT_EQ(stored_value(database_path(), "theme"), "dark");
}

// The database runs with a write-ahead log: a backup taken while writers
// commit holds every change committed before it began, and a restore leaves
// no log beside the new file that SQLite would read into it.
TEST_F(DatabaseBackupTest, BackupThenRestoreUnderConcurrentWritesKeepsEveryCommittedChange)
{
    EXPECT_EQ(query_text("PRAGMA journal_mode"), "wal");
    std::atomic<int> committed { 0 };
    std::atomic<bool> stop { false };
    std::vector<std::thread> writers;
    for (int writer = 0; writer < 4; ++writer) {
        // The writer's number is captured by value because the loop goes on changing it. The rest
        // is shared by reference and outlives the threads, which are joined below.
        writers.emplace_back([&, writer] {
            for (int i = 0; !stop; ++i) {
                auto const written = db::with_write_transaction(
                    pool(), [&](db::WriteTransaction& transaction) -> Result<void> {
                        // Each key combines the writer and its counter, such as "w2-17", so a
                        // commit adds exactly one row and rows can be compared with the count of
                        // commits.
                        TRY(transaction.execute("INSERT INTO configurations (key, value) VALUES (?, 'x')",
                                                fmt::format("w{}-{}", writer, i)));
                        return {};
                    });
                // A refused or timed-out write is not counted, as it promised nothing.
                if (written)
                    ++committed;
            }
        });
    }
    // Waits until the writers are well under way, so the backup really starts among commits.
    while (committed < 200)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A commit is counted after it succeeded, so whatever is counted here was in the database
    // before the backup began. If this reads 210, the backup must hold at least 210 rows.
    auto const before_backup = committed.load();
    auto const saved = backup::backup_database(pool(), folder(), std::chrono::system_clock::now());
    auto const after_backup = committed.load();
    stop = true;
    for (auto& writer : writers)
        writer.join();
    ASSERT_TRUE(saved) << saved.error();
    auto const in_backup = std::stoi(query_text_in(*saved, "SELECT count(*) FROM configurations WHERE key LIKE 'w%'"));
    EXPECT_GE(in_backup, before_backup);
    EXPECT_LE(in_backup, after_backup);
    EXPECT_TRUE(backup::check_database_file(*saved, database_path(), template_file()));

    // A log left beside the database, as a crash would leave it.
    ASSERT_TRUE(call("close_db_pool"));
    // The bytes of a whole database are no valid log. What matters is that a file of this name
    // lies there and must not survive beside the restored one.
    write_file(database_path().string() + "-wal", testing::read_file(*saved));
    ASSERT_TRUE(replace(*saved, database_path()));
    for (auto const* suffix : { "-wal", "-shm", "-journal" })
        EXPECT_FALSE(fs::exists(database_path().string() + suffix)) << suffix;
    // The files are looked for before this query, since opening the database may create a log of
    // its own.
    EXPECT_EQ(query_text_in(database_path(), "SELECT count(*) FROM configurations WHERE key LIKE 'w%'"),
              std::to_string(in_backup));
    EXPECT_EQ(query_text_in(database_path(), "PRAGMA quick_check"), "ok");
}

TEST_F(DatabaseBackupTest, FailedRestoreKeepsTheCurrentDatabase)
{
    ASSERT_TRUE(call("close_db_pool"));
    // Read with the pool closed, so the bytes do not change for any other reason while the bad
    // files are tried.
    auto const database = testing::read_file(database_path());
    auto const truncated = folder() / "truncated.db";
    // The beginning is genuine, so the file looks like a database until the missing part is
    // needed.
    write_file(truncated, database.substr(0, 8192));
    auto const text = folder() / "notes.db";
    write_file(text, "hello");
    for (auto const& bad : { truncated, text }) {
        auto const replaced = replace(bad, database_path());
        ASSERT_FALSE(replaced);
        EXPECT_THAT(replaced.error(), StartsWith(backup::kNotADatabaseText));
        EXPECT_EQ(testing::read_file(database_path()), database);
    }

    // A database path that cannot be replaced: every attempt fails.
    auto const in_use = m_temp.path() / "in-use";
    // A directory that is not empty cannot be replaced by a file, which makes each attempt fail in
    // the same way on every run.
    fs::create_directories(in_use / "inside");
    ASSERT_TRUE(atomic_file::copy(database_path(), folder() / "good.db"));
    auto const replaced = replace(folder() / "good.db", in_use);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), backup::kStillInUseText);
    // Neither the target's folder nor the data folder may keep a staged copy after the attempts
    // are given up.
    EXPECT_EQ(names_in(m_temp.path()), (std::vector<std::string> { "backups", "data", "in-use" }));
    EXPECT_TRUE(fs::is_directory(in_use / "inside"));
    EXPECT_EQ(names_in(database_path().parent_path()),
              (std::vector<std::string> { "logs", "quorbel.db", "quorbel.db-folded-logs" }));
}

TEST_F(DatabaseBackupTest, RestoreCommandsRefuseABadFileWithTheDatabaseOpen)
{
    auto const database = testing::read_file(database_path());
    auto const text = folder() / "notes.db";
    write_file(text, "not a database, only its name ends in .db\n");
    auto const truncated = folder() / "truncated.db";
    // The header is intact and the rest is cut off, so refusing this one takes more than a look at
    // the first bytes.
    write_file(truncated, database.substr(0, 8192));
    for (auto const& bad : { text, truncated }) {
        for (auto const* command : { "check_database_file", "restore_database" }) {
            auto const refused = call(command, { { "path", bad.string() } });
            ASSERT_FALSE(refused) << command;
            EXPECT_THAT(refused.error().get<std::string>(), StartsWith(backup::kNotADatabaseText)) << command;
        }
    }
    EXPECT_EQ(testing::read_file(database_path()), database);
    EXPECT_TRUE(call("get_configurations")) << "the pool stays open";
}

// Both commands open the picked path: a FIFO there must be refused at once,
// not hold a command thread until someone writes to it.
TEST_F(DatabaseBackupTest, RestoreCommandsRefuseAFifoWithoutWaiting)
{
    auto const fifo = folder() / "pipe.db";
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto const database = testing::read_file(database_path());
    for (auto const* command : { "check_database_file", "restore_database" }) {
        // The call runs on another thread so that the test can give up on it. The future of
        // std::async waits for its thread when it is destroyed, so a stuck call has to be released
        // before the test can return.
        auto answer = std::async(std::launch::async, [&] { return call(command, { { "path", fifo.string() } }); });
        if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Lets the waiting open go on, so that the suite can end.
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
            FAIL() << command << " waited on the FIFO";
        }
        auto const refused = answer.get();
        ASSERT_FALSE(refused) << command;
        EXPECT_THAT(refused.error().get<std::string>(), StartsWith(backup::kNotADatabaseText)) << command;
    }
    EXPECT_EQ(testing::read_file(database_path()), database);
    EXPECT_TRUE(call("get_configurations")) << "the pool stays open";
}

TEST_F(DatabaseBackupTest, RestoreCommandReplacesTheDatabaseAndServesItAgain)
{
    set_configuration("theme", "dark");
    auto const saved = call("backup_database", { { "folder", folder().string() } });
    ASSERT_TRUE(saved);
    set_configuration("theme", "light");

    // The check runs with the pool open and answers null for a good file, as the restore does;
    // failures come back as errors instead.
    EXPECT_EQ(call("check_database_file", { { "path", saved->get<std::string>() } }), Json(nullptr));
    EXPECT_EQ(call("restore_database", { { "path", saved->get<std::string>() } }), Json(nullptr));
    auto const served = call("get_configurations");
    ASSERT_TRUE(served) << "the pool is open again, on the restored file";
    EXPECT_THAT(served->dump(), ::testing::HasSubstr("\"dark\""));
    // Closes the pool that the restore command opened again, so that the listing and the stored
    // value come from files at rest.
    pool().close();
    EXPECT_EQ(names_in(database_path().parent_path()),
              (std::vector<std::string> { "logs", "quorbel.db", "quorbel.db-folded-logs" }));
    EXPECT_EQ(stored_value(database_path(), "theme"), "dark");
}

} // namespace
} // namespace quorbel

namespace quorbel {
namespace {

// The owner at the desktop restores while tablets use the LAN.
class RestoreRouteTest : public testing::RouteTest {
protected:
    void SetUp() override
    {
        // The base sets up the program and the LAN server first; signing in the owner needs it
        // running.
        RouteTest::SetUp();
        act_as_owner();
    }

    unsigned status_with(std::string const& token)
    {
        // A new connection for each request, so the answer does not depend on one opened before
        // the restore.
        testing::HttpsClient client(m_port);
        auto const reply = client.send(testing::HttpRequest(testing::http::verb::get, "/api/departments",
                                                            { { "Authorization", testing::bearer(token) } }));
        EXPECT_TRUE(reply);
        // 0 is no HTTP status, so a missing reply cannot pass for an expected answer.
        return reply ? reply->status : 0;
    }
};

// While a restored file takes the database's place the LAN server answers
// "come back shortly", and then serves the restored file without a restart:
// a token issued after the backup no longer opens it.
TEST_F(RestoreRouteTest, LanClientsWaitDuringARestoreAndAreThenServedTheRestoredFile)
{
    ASSERT_TRUE(call("set_configuration", { { "key", "theme" }, { "value", "dark" } }));
    fs::create_directories(m_temp.path() / "backups");
    auto const saved = call("backup_database", { { "folder", (m_temp.path() / "backups").string() } });
    ASSERT_TRUE(saved);
    ASSERT_TRUE(call("set_configuration", { { "key", "theme" }, { "value", "light" } }));
    // Issued after the backup, so the backup does not hold it, whereas the fixture's own token was
    // there before.
    auto const later = call("lan_access_token_create", { { "userId", 1 }, { "daysValid", 30 } });
    ASSERT_TRUE(later);
    auto const later_token = (*later)["token"].get<std::string>();
    // Shows that the token works now, so that the 401 after the restore can be put down to the
    // replaced file.
    EXPECT_EQ(status_with(later_token), 200U);

    ASSERT_TRUE(call("close_db_pool"));
    // Between closing the pool and restoring, a request must be answered with 503 and a time to
    // retry, not held up or failed with a database error.
    auto const waiting = send({ testing::http::verb::get, "/api/departments" });
    EXPECT_EQ(waiting.status, 503U);
    EXPECT_EQ(waiting.body,
              "Database momentaneamente non disponibile (sostituzione in corso): riprovare tra qualche secondo.");
    EXPECT_EQ(waiting.header(testing::http::field::retry_after), "5");

    EXPECT_EQ(call("restore_database", { { "path", saved->get<std::string>() } }), Json(nullptr));
    EXPECT_EQ(status_with(m_token), 200U);
    EXPECT_EQ(status_with(later_token), 401U) << "the restored file does not hold that token";
    auto const theme = call("get_configurations");
    ASSERT_TRUE(theme) << "the desktop is served again too";
    EXPECT_THAT(theme->dump(), ::testing::HasSubstr("\"dark\""));
}

// A file refused once the pool is closed leaves the current file in place,
// and the LAN is served it again rather than left waiting for a restart.
TEST_F(RestoreRouteTest, ARefusedRestoreServesTheKeptFileAgain)
{
    auto const text = m_temp.path() / "notes.db";
    write_file(text, "not a database, only its name ends in .db\n");
    // Closed first, as the page does before a restore, so the refusal happens with no database
    // being served.
    ASSERT_TRUE(call("close_db_pool"));
    auto const refused = call("restore_database", { { "path", text.string() } });
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().get<std::string>(), StartsWith(backup::kNotADatabaseText));
    EXPECT_EQ(status_with(m_token), 200U);
    EXPECT_TRUE(call("get_configurations"));
}

// Tablets reading and writing all through a restore: each is answered
// either from a file ready for it or told to come back, never with a
// failure, and the LAN serves the restored file at the end. A write sent
// once the pool had closed is refused or in the restored file.
TEST_F(RestoreRouteTest, ARestoreUnderLanTrafficEndsWithTheLanServingTheRestoredFile)
{
    fs::create_directories(m_temp.path() / "backups");
    auto const saved = call("backup_database", { { "folder", (m_temp.path() / "backups").string() } });
    ASSERT_TRUE(saved);

    // These flags and the two collections are shared with the tablet threads. The flags are
    // atomic, and the collections are guarded by the mutex.
    std::atomic<bool> stop { false };
    std::atomic<bool> restore_begun { false };
    std::mutex mutex;
    std::set<unsigned> statuses;
    std::vector<std::string> acknowledged_since_restore;
    auto const tablet = [&](int number, bool writes) {
        std::optional<testing::HttpsClient> client;
        for (int i = 0; !stop; ++i) {
            if (!client)
                client.emplace(m_port);
            // Read before the request is sent. A write already under way when the flag is set is
            // thus left out, as it may have gone to the file being replaced.
            bool const after_restore_began = restore_begun;
            // Tablet number and counter make each code unique, such as "T1-42", so a department
            // found later can be traced to one request.
            auto const code = fmt::format("T{}-{}", number, i);
            auto const reply = writes
                ? client->post_json("/api/departments", fmt::format(R"({{"code":"{}","name":"Reparto"}})", code),
                                    m_token)
                : client->get("/api/departments", m_token);
            if (!reply) {
                // After a lost connection the next round connects anew. No status is recorded,
                // since no answer arrived.
                client.reset();
                continue;
            }
            std::lock_guard lock(mutex);
            statuses.insert(reply->status);
            if (writes && reply->status == 200 && after_restore_began)
                acknowledged_since_restore.push_back(code);
        }
    };
    std::vector<std::thread> tablets;
    // Tablets 0 and 1 write, and tablet 2 reads.
    for (int number = 0; number < 3; ++number)
        tablets.emplace_back(tablet, number, number < 2);

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Writes acknowledged before the pool closed went to the file the
    // restore replaces, as the user asked.
    ASSERT_TRUE(call("close_db_pool"));
    // Set after the pool has closed, so a write sent from here on is either refused or goes to the
    // restored file.
    restore_begun = true;
    EXPECT_EQ(call("restore_database", { { "path", saved->get<std::string>() } }), Json(nullptr));
    // Writes go on a moment on the restored file.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop = true;
    for (auto& running : tablets)
        running.join();

    // Both statuses must occur and no other: 200 shows that requests were served, 503 that some
    // met the closed database.
    EXPECT_EQ(statuses, (std::set<unsigned> { 200, 503 })) << "a tablet was answered otherwise than served or asked "
                                                              "to come back";
    // Without this the loop below could pass by having nothing to check.
    EXPECT_FALSE(acknowledged_since_restore.empty()) << "the LAN serves writes again after the restore";
    for (auto const& code : acknowledged_since_restore)
        EXPECT_EQ(query_text(fmt::format("SELECT count(*) FROM departments WHERE code = '{}'", code)), "1") << code;
    EXPECT_EQ(query_text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(query_text("PRAGMA integrity_check"), "ok");
}

} // namespace
} // namespace quorbel

namespace quorbel {
namespace {

// A file system of a few megabytes of its own at `at`, for a disk that
// fills up; mounting needs root, so the tests that use it skip without.
class SmallDisk {
public:
    // A failed mount is not an error here: it leaves an ordinary folder at `at`, and callers ask
    // mounted() before relying on the size limit.
    SmallDisk(fs::path at, std::string const& size)
        : m_at(std::move(at))
    {
        fs::create_directories(m_at);
        m_mounted = ::mount("tmpfs", m_at.c_str(), "tmpfs", 0, ("mode=0700,size=" + size).c_str()) == 0;
    }
    ~SmallDisk()
    {
        // Lazily: the program may still hold the file open.
        if (m_mounted)
            ::umount2(m_at.c_str(), MNT_DETACH);
    }
    // Not copyable, as a second object would unmount the same place again.
    SmallDisk(SmallDisk const&) = delete;
    SmallDisk& operator=(SmallDisk const&) = delete;
    bool mounted() const { return m_mounted; }

    // Takes up the disk's room, all of it or all but `left` bytes.
    void fill(std::uintmax_t left = 0) const
    {
        // Writes 4096 bytes at a time and flushes after each, so that the free space asked for is
        // up to date. For `left` = 524288 it stops once 528384 bytes or fewer are free.
        std::ofstream filler(m_at / "filler", std::ios::binary);
        std::string const chunk(4096, 'x');
        while (fs::space(m_at).available > left + chunk.size() && filler.write(chunk.data(), chunk.size()))
            filler.flush();
        if (left == 0) {
            // The loop stops with up to one chunk free. Two more chunks use that up and run into
            // the full disk; the stream keeps the failure to itself.
            filler.write(chunk.data(), chunk.size());
            filler.write(chunk.data(), chunk.size());
        }
    }
    void free_room() const { fs::remove(m_at / "filler"); }

private:
    fs::path m_at;
    bool m_mounted { false };
};

class FullDiskTest : public testing::RouteTest {
protected:
    void SetUp() override
    {
        // Skipping has to happen before the base is set up, as its files would otherwise land in
        // an ordinary folder that does not fill up.
        if (!m_disk.mounted())
            GTEST_SKIP() << "mounting a small file system needs root";
        RouteTest::SetUp();
        act_as_owner();
        fs::create_directories(backups());
        // Every commit so far in the file: the next needs new room in the log.
        ASSERT_TRUE((*pool().acquire())->for_each_row("PRAGMA wal_checkpoint(TRUNCATE)", [](db::Row const&) {}));
    }

    void TearDown() override
    {
        // GoogleTest calls this after a skipped SetUp too, and then the base was not set up and
        // has nothing to take down.
        if (m_disk.mounted())
            RouteTest::TearDown();
    }

    // Lies on the small disk, so a backup meets the same lack of room as the database.
    fs::path backups() const { return m_temp.path() / "data" / "backups"; }

    // Mounted while the fixture is constructed, before SetUp puts the program's data there. As a
    // member of the derived class it is destroyed before the base's temporary folder, so the mount
    // is detached before that folder goes.
    SmallDisk m_disk { m_temp.path() / "data", "16m" };
};

constexpr std::string_view kDiskFullText
    = "Il disco è pieno: i dati non sono stati salvati. Liberare spazio sul disco e riprovare.";

// A full disk is said to be full at both doors and for a backup, which
// leaves nothing behind; once room is freed the same writes go through, as
// nothing took the full disk for a damaged file.
TEST_F(FullDiskTest, AFullDiskIsNamedAtBothDoorsAndTheBackupLeavesNothing)
{
    m_disk.fill();
    // The LAN answers with a short English text and the desktop with a full sentence in Italian,
    // though both failures have the same cause.
    auto const refused = send({ testing::http::verb::post, "/api/departments", R"({"code":"FD","name":"Pieno"})" });
    EXPECT_EQ(refused.status, 500U);
    EXPECT_EQ(refused.body, "Database error: disk full");
    auto const desktop = call("set_configuration", { { "key", "theme" }, { "value", "dark" } });
    ASSERT_FALSE(desktop);
    EXPECT_EQ(desktop.error(), Json(kDiskFullText));
    auto const backup = call("backup_database", { { "folder", backups().string() } });
    ASSERT_FALSE(backup);
    EXPECT_EQ(backup.error(), Json(kDiskFullText));
    EXPECT_TRUE(names_in(backups()).empty());

    // From here on the same requests are repeated without a restart. They must succeed at once,
    // which they would not if the failure had closed the database or marked it as damaged.
    m_disk.free_room();
    EXPECT_EQ(send({ testing::http::verb::post, "/api/departments", R"({"code":"FD","name":"Pieno"})" }).status, 200U);
    EXPECT_TRUE(call("set_configuration", { { "key", "theme" }, { "value", "dark" } }));
    EXPECT_TRUE(call("backup_database", { { "folder", backups().string() } }));
    EXPECT_EQ(query_text("PRAGMA integrity_check"), "ok");
}

// A log left by a crash is checked on a copy of the file with it; without
// the room for that copy the start is refused, saying how much to free.
TEST(FullDiskStart, TheRefusedStartSaysHowMuchRoomItNeeds)
{
    testing::TempDir temp;
    // Declared after the temporary folder and so destroyed before it, which detaches the mount
    // first.
    SmallDisk const disk(temp.path() / "disk", "4m");
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    auto const database = temp.path() / "disk" / "quorbel.db";
    fs::copy_file(testing::built_resource_dir() / db::connection::kTemplateResource, database);
    {
        SQLite::Database writing(database.string(), SQLite::OPEN_READWRITE);
        // With automatic checkpoints off, the new row stays in the log, and the log is what the
        // start has to deal with.
        writing.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                     "INSERT INTO configurations (key, value) VALUES ('theme', 'dark')");
        // As a crash leaves it: the log, never folded into the file.
        fs::copy_file(database, temp.path() / "crashed.db");
        fs::copy_file(database.string() + "-wal", temp.path() / "crashed.db-wal");
    }
    // Leaving the block closed the connection, which folds the log and removes it. The copies
    // taken before that are put back to bring the crashed state about.
    fs::copy_file(temp.path() / "crashed.db", database, fs::copy_options::overwrite_existing);
    fs::copy_file(temp.path() / "crashed.db-wal", database.string() + "-wal", fs::copy_options::overwrite_existing);
    // An index of the log left from the earlier connection would not belong to the files put back.
    // Removing a file that is not there is no error.
    fs::remove(database.string() + "-shm");
    auto const bytes = testing::read_file(database);
    auto const log = testing::read_file(database.string() + "-wal");
    // Leaves about 512 KB, less than the 1 MB asked for; in whole megabytes that reads as 0 in the
    // message.
    disk.fill(512 * 1024);

    auto const settled = db::database_file::settle_leftover_log(database);
    ASSERT_FALSE(settled);
    EXPECT_THAT(settled.error(),
                ::testing::HasSubstr("spazio su disco insufficiente: servono 1 MB liberi nella "
                                     "cartella dei dati, disponibili 0 MB"));
    // A refused start must leave both files as they were, since the row in the log exists nowhere
    // else in that folder and a later start with more room still needs it.
    EXPECT_EQ(testing::read_file(database), bytes);
    EXPECT_EQ(testing::read_file(database.string() + "-wal"), log);
}

} // namespace
} // namespace quorbel
