#include "db/connection.hpp"
#include "db/database_file.hpp"
#include "ground/atomic_file.hpp"
#include "services/database_backup_service.hpp"
#include "support/route_test.hpp"
#include "support/test_database.hpp"

#include <SQLiteCpp/Database.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <functional>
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
        syscall(SYS_capget, &m_header, m_saved);
        auto reduced = std::to_array(m_saved);
        for (int const capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
            reduced[0].effective &= ~(1U << capability);
        syscall(SYS_capset, &m_header, reduced.data());
    }
    ~WithoutPermissionOverride() { syscall(SYS_capset, &m_header, m_saved); }
    WithoutPermissionOverride(WithoutPermissionOverride const&) = delete;
    WithoutPermissionOverride& operator=(WithoutPermissionOverride const&) = delete;

private:
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[_LINUX_CAPABILITY_U32S_3] {};
};

void write_file(fs::path const& path, std::string const& content) { std::ofstream(path, std::ios::binary) << content; }

class DatabaseBackupTest : public CoreTest {
protected:
    void SetUp() override
    {
        start();
        fs::create_directories(folder());
    }

    fs::path folder() const { return m_temp.path() / "backups"; }
    static fs::path template_file() { return testing::built_resource_dir() / db::connection::kTemplateResource; }

    static std::string query_text_in(fs::path const& database, std::string const& sql)
    {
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
        ASSERT_TRUE(stored) << stored.error().dump();
    }
};

TEST(BackupFileName, IsTheUtcTimeToTheSecond)
{
    using namespace std::chrono;
    auto const moment = sys_days(year(2025) / October / 24) + hours(12) + minutes(34) + seconds(56) + milliseconds(789);
    EXPECT_EQ(backup::backup_file_name(moment), "quorbel_backup_2025-10-24T12-34-56.db");
}

TEST_F(DatabaseBackupTest, BackupHoldsEveryCommittedChangeAndNothingElse)
{
    set_configuration("theme", "dark");
    // A writer in the middle of its transaction while the backup runs.
    SQLite::Database writer(database_path().string(), SQLite::OPEN_READWRITE);
    writer.exec("BEGIN IMMEDIATE");
    writer.exec("UPDATE configurations SET value = 'light' WHERE key = 'theme'");

    auto const answer = call("backup_database", { { "folder", folder().string() } });
    writer.exec("COMMIT");
    ASSERT_TRUE(answer) << answer.error().dump();
    fs::path const target = answer->get<std::string>();
    EXPECT_EQ(target.parent_path(), folder());
    EXPECT_THAT(target.filename().string(),
                ::testing::MatchesRegex(R"(quorbel_backup_[0-9-]+T[0-9]{2}-[0-9]{2}-[0-9]{2}\.db)"));
    EXPECT_EQ(stored_value(target, "theme"), "dark");
    EXPECT_TRUE(backup::check_database_file(target, template_file()));
    EXPECT_EQ(names_in(folder()), std::vector<std::string> { target.filename().string() }) << "no temporary file left";
    EXPECT_TRUE(call("get_configurations")) << "the pool stays open";
}

TEST_F(DatabaseBackupTest, FailedBackupLeavesNoFile)
{
    // Everything committed folded into the file, so that its bytes say it all.
    ASSERT_TRUE((*pool().acquire())->execute_batch("PRAGMA wal_checkpoint(TRUNCATE)"));
    auto const database = testing::read_file(database_path());
    fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
    {
        WithoutPermissionOverride const as_a_user;
        auto const backed_up = backup::backup_database(pool(), folder(), std::chrono::system_clock::now());
        ASSERT_FALSE(backed_up);
        EXPECT_EQ(backed_up.error(), "cannot create a file in " + folder().string() + ": Permission denied");
    }
    fs::permissions(folder(), fs::perms::owner_all);
    EXPECT_EQ(call("backup_database", { { "folder", "" } }).error(), Json("not an absolute folder: \"\""));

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
    SQLite::Database(foreign_file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec("CREATE TABLE notes (text TEXT)");
    auto const foreign = testing::read_file(foreign_file);
    auto const impostor_file = folder() / "impostor.db";
    SQLite::Database(impostor_file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
        .exec("CREATE TABLE users (id INTEGER); CREATE TABLE configurations (key TEXT, value TEXT)");
    auto const impostor = testing::read_file(impostor_file);
    struct Case {
        std::string name;
        std::string content;
        std::string error; // empty when the file passes
    };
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
        auto const file = folder() / "restore.db";
        write_file(file, restore.content);
        auto const checked = backup::check_database_file(file, template_file());
        if (restore.error.empty()) {
            EXPECT_TRUE(checked) << restore.name << ": " << checked.error();
        } else {
            ASSERT_FALSE(checked) << restore.name;
            EXPECT_THAT(checked.error(), StartsWith(restore.error)) << restore.name;
        }
    }
    auto const missing = backup::check_database_file(folder() / "missing.db", template_file());
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.error(), StartsWith("cannot read "));
}

// A real backup written into `folder` under `name`.
fs::path backup_named(db::Pool& pool, fs::path const& folder, std::string const& name)
{
    auto const saved = backup::backup_database(pool, folder, std::chrono::system_clock::now());
    EXPECT_TRUE(saved) << saved.error();
    fs::rename(*saved, folder / name);
    return folder / name;
}

using FileChange = std::function<void(fs::path const&)>;

FileChange sql(std::string statements)
{
    return [statements](fs::path const& file) {
        if (!statements.empty())
            SQLite::Database(file.string(), SQLite::OPEN_READWRITE).exec(statements);
    };
}

// Only a file whose every table, column, index, trigger and view is the
// template's takes the records' place: a trigger slipped into a backup would
// keep an old password working after the owner changed it.
TEST_F(DatabaseBackupTest, RestoreTakesOnlyTheTemplatesSchemaOrAnEarlierOne)
{
    struct Case {
        std::string name;
        FileChange change;
        std::string refused; // empty when the file passes
    };
    std::vector<Case> const cases {
        { "a backup as written", sql(""), "" },
        { "a backup made before the lot groups", sql(testing::kWithoutLotGroups), "" },
        { "a backup with the lot groups an earlier template kept",
          sql(std::string(testing::kWithoutLotGroups) + "; " + testing::kEarlierLotGroups), "" },
        { "a backup made before the text search indexes", sql(testing::kWithoutTextSearch), "" },
        { "a backup made before the non-conformities' labels were indexed", sql(testing::kWithoutNonConformitySearch),
          "" },
        { "a backup with a search index added", sql("CREATE VIRTUAL TABLE notes USING fts5(text)"),
          "(diversi: table notes)" },
        { "a backup at version 1, before the token table", sql("DROP TABLE access_tokens; PRAGMA user_version = 1"),
          "" },
        { "a backup made before the template gained a column",
          sql("ALTER TABLE temperature_incident_placements DROP COLUMN wasted"), "" },
        { "a backup made before the template gained an index", sql("DROP INDEX idx_sanitization_logs_target"), "" },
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
        { "a file of two tables with our application id",
          [](fs::path const& file) {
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
        auto const before = testing::read_file(file);
        auto const checked = backup::check_database_file(file, template_file());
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
    auto const crafted = backup_named(pool(), folder(), "crafted.db");
    sql("CREATE TRIGGER keep_password AFTER UPDATE ON users BEGIN SELECT 1; END")(crafted);
    auto const answer = call("restore_database", { { "path", crafted.string() } });
    ASSERT_FALSE(answer);
    EXPECT_THAT(answer.error().get<std::string>(), ::testing::HasSubstr("trigger keep_password"));
    EXPECT_EQ(testing::read_file(database_path()), database);
    EXPECT_TRUE(call("get_configurations")) << "the pool stays open";
}

// A picked file is only looked at: a journal beside it, as a crash in the
// middle of a write leaves it, is neither rolled back into it nor removed.
TEST_F(DatabaseBackupTest, CheckLeavesAHotJournalAndItsFileAsTheyWere)
{
    auto const file = backup_named(pool(), folder(), "picked.db");
    sql("PRAGMA journal_mode = DELETE")(file);
    auto const crashed = folder() / "crashed";
    fs::create_directories(crashed);
    {
        // Spilling a large write to the file mid-transaction, then copying the
        // file with its journal, is what a crash at that moment leaves.
        SQLite::Database writing(file.string(), SQLite::OPEN_READWRITE);
        writing.exec("PRAGMA cache_size = 1; BEGIN; "
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                     "INSERT INTO configurations (key, value) SELECT 'spill' || i, hex(randomblob(200)) FROM n");
        fs::copy_file(file, crashed / "picked.db");
        fs::copy_file(file.string() + "-journal", crashed / "picked.db-journal");
    }
    auto const picked = crashed / "picked.db";
    auto const bytes = testing::read_file(picked);
    auto const journal = testing::read_file(picked.string() + "-journal");
    ASSERT_FALSE(journal.empty());

    (void)backup::check_database_file(picked, template_file());
    (void)call("check_database_file", { { "path", picked.string() } });

    EXPECT_EQ(testing::read_file(picked), bytes);
    EXPECT_EQ(testing::read_file(picked.string() + "-journal"), journal);
    EXPECT_EQ(names_in(crashed), (std::vector<std::string> { "picked.db", "picked.db-journal" }));
}

TEST_F(DatabaseBackupTest, RestorePutsTheBackupInPlaceOfTheClosedDatabase)
{
    set_configuration("theme", "dark");
    auto const saved = backup::backup_database(pool(), folder(), std::chrono::system_clock::now());
    ASSERT_TRUE(saved) << saved.error();
    set_configuration("theme", "light");

    EXPECT_EQ(call("close_db_pool"), Json("Pool SQLite chiuso correttamente."));
    EXPECT_EQ(call("close_db_pool"), Json("Pool SQLite chiuso correttamente.")) << "a second call answers the same";
    EXPECT_FALSE(call("get_configurations")) << "the pool stays closed";

    ASSERT_TRUE(backup::replace_database(*saved, database_path(), template_file(), { .count = 3, .pause = {} }));
    EXPECT_EQ(stored_value(database_path(), "theme"), "dark");
    EXPECT_EQ(names_in(database_path().parent_path()),
              (std::vector<std::string> { "logs", "quorbel.db", "quorbel.db-folded-logs" }));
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
        writers.emplace_back([&, writer] {
            for (int i = 0; !stop; ++i) {
                auto const written = db::with_write_transaction(
                    pool(), [&](db::WriteTransaction& transaction) -> Result<void> {
                        TRY(transaction.execute("INSERT INTO configurations (key, value) VALUES (?, 'x')",
                                                fmt::format("w{}-{}", writer, i)));
                        return {};
                    });
                if (written)
                    ++committed;
            }
        });
    }
    while (committed < 200)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
    EXPECT_TRUE(backup::check_database_file(*saved, template_file()));

    // A log left beside the database, as a crash would leave it.
    ASSERT_TRUE(call("close_db_pool"));
    write_file(database_path().string() + "-wal", testing::read_file(*saved));
    ASSERT_TRUE(backup::replace_database(*saved, database_path(), template_file(), { .count = 3, .pause = {} }));
    for (auto const* suffix : { "-wal", "-shm", "-journal" })
        EXPECT_FALSE(fs::exists(database_path().string() + suffix)) << suffix;
    EXPECT_EQ(query_text_in(database_path(), "SELECT count(*) FROM configurations WHERE key LIKE 'w%'"),
              std::to_string(in_backup));
    EXPECT_EQ(query_text_in(database_path(), "PRAGMA quick_check"), "ok");
}

TEST_F(DatabaseBackupTest, FailedRestoreKeepsTheCurrentDatabase)
{
    ASSERT_TRUE(call("close_db_pool"));
    auto const database = testing::read_file(database_path());
    auto const truncated = folder() / "truncated.db";
    write_file(truncated, database.substr(0, 8192));
    auto const text = folder() / "notes.db";
    write_file(text, "hello");
    for (auto const& bad : { truncated, text }) {
        auto const replaced = backup::replace_database(bad, database_path(), template_file(),
                                                       { .count = 3, .pause = {} });
        ASSERT_FALSE(replaced);
        EXPECT_THAT(replaced.error(), StartsWith(backup::kNotADatabaseText));
        EXPECT_EQ(testing::read_file(database_path()), database);
    }

    // A database path that cannot be replaced: every attempt fails.
    auto const in_use = m_temp.path() / "in-use";
    fs::create_directories(in_use / "inside");
    ASSERT_TRUE(atomic_file::copy(database_path(), folder() / "good.db"));
    auto const replaced = backup::replace_database(folder() / "good.db", in_use, template_file(),
                                                   { .count = 3, .pause = {} });
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), backup::kStillInUseText);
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
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto const database = testing::read_file(database_path());
    for (auto const* command : { "check_database_file", "restore_database" }) {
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

    EXPECT_EQ(call("check_database_file", { { "path", saved->get<std::string>() } }), Json(nullptr));
    EXPECT_EQ(call("restore_database", { { "path", saved->get<std::string>() } }), Json(nullptr));
    auto const served = call("get_configurations");
    ASSERT_TRUE(served) << "the pool is open again, on the restored file";
    EXPECT_THAT(served->dump(), ::testing::HasSubstr("\"dark\""));
    pool().close();
    EXPECT_EQ(names_in(database_path().parent_path()),
              (std::vector<std::string> { "logs", "quorbel.db", "quorbel.db-folded-logs" }));
    EXPECT_EQ(stored_value(database_path(), "theme"), "dark");
}

} // namespace
} // namespace quorbel

namespace quorbel {
namespace {

class RestoreRouteTest : public testing::RouteTest {
protected:
    unsigned status_with(std::string const& token)
    {
        testing::HttpsClient client(m_port);
        auto const reply = client.send(testing::HttpRequest(testing::http::verb::get, "/api/departments",
                                                            { { "Authorization", testing::bearer(token) } }));
        EXPECT_TRUE(reply);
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
    auto const later = call("lan_access_token_create", { { "userId", 1 }, { "daysValid", 30 } });
    ASSERT_TRUE(later);
    auto const later_token = (*later)["token"].get<std::string>();
    EXPECT_EQ(status_with(later_token), 200U);

    ASSERT_TRUE(call("close_db_pool"));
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

} // namespace
} // namespace quorbel
