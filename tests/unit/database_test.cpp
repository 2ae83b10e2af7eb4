#include "app/command_table.hpp"
#include "app/open_database.hpp"
#include "db/connection.hpp"
#include "db/database_file.hpp"
#include "db/migrations.hpp"
#include "repositories/audit_log_repository.hpp"
#include "support/test_database.hpp"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <functional>
#include <future>
#include <random>
#include <thread>

namespace quorbel {
namespace {

using testing::CoreTest;

std::int64_t user_version(std::filesystem::path const& database)
{
    SQLite::Database db(database.string());
    return db.execAndGet("PRAGMA user_version").getInt64();
}

bool has_table(std::filesystem::path const& database, std::string const& name)
{
    SQLite::Database db(database.string());
    return db.tableExists(name);
}

std::size_t count(std::string const& text, std::string const& part)
{
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

class DatabaseStartTest : public CoreTest {
protected:
    // A resource dir holding a copy of the built template, to alter per test.
    std::filesystem::path custom_template()
    {
        auto const resources = m_temp.path() / "resources";
        std::filesystem::create_directories(resources / "src" / "db");
        auto const copy = resources / db::connection::kTemplateResource;
        std::filesystem::copy_file(testing::built_resource_dir() / db::connection::kTemplateResource, copy);
        m_shell.set_resource_dir(resources);
        return copy;
    }

    void place_database(std::filesystem::path const& source)
    {
        std::filesystem::create_directories(database_path().parent_path());
        std::filesystem::copy_file(source, database_path());
    }
};

TEST_F(DatabaseStartTest, FirstStartCopiesTheTemplateAndMigratesIt)
{
    ::testing::internal::CaptureStdout();
    start();
    auto const out = ::testing::internal::GetCapturedStdout();

    EXPECT_NE(out.find("resource_path: \"" + (testing::built_resource_dir() / "src/db/quorbel-empty-db.sqlite3").string() + "\"\n"),
              std::string::npos);
    auto const log = log_text();
    auto const missing = log.find("PATH destinazione database NON ESISTE. Creo cartella e file DB \"" + database_path().string() + "\"");
    auto const copied = log.find("Creata cartella di destinazione e copiato database VUOTO \"" + database_path().string() + "\"");
    auto const url = log.find("database_url: sqlite:" + database_path().string() + "\n");
    EXPECT_LT(missing, copied);
    EXPECT_LT(copied, url);
    EXPECT_NE(url, std::string::npos);
    EXPECT_EQ(count(log, "Migrazione schema -> v"), 1U);
    EXPECT_NE(log.find("[quorbel_lib::db::migrations][INFO] Migrazione schema -> v2\n"), std::string::npos);
    EXPECT_NE(log.find("Schema migrato: user_version = 2\n"), std::string::npos);
    EXPECT_EQ(user_version(database_path()), 2);
    EXPECT_TRUE(has_table(database_path(), "access_tokens"));
}

TEST_F(DatabaseStartTest, LaterStartKeepsTheFileAndRunsNoMigration)
{
    start();
    EXPECT_NE(log_text().find("Il database sarà aggiornato: controllo di integrità completo prima di modificarlo"),
              std::string::npos);
    {
        SQLite::Database db(database_path().string(), SQLite::OPEN_READWRITE);
        db.exec("INSERT INTO configurations (key, value) VALUES ('theme', 'light')");
    }
    m_application = std::make_unique<app::Application>(m_shell, app::build_command_table());
    std::filesystem::remove(m_shell.log_dir() / logging::kLogFileName);
    ASSERT_TRUE(logging::start(m_shell.log_dir()));
    start();
    auto const log = log_text();
    EXPECT_EQ(log.find("NON ESISTE"), std::string::npos);
    EXPECT_EQ(log.find("Migrazione schema"), std::string::npos);
    EXPECT_NE(log.find("Database già aggiornato: avvio senza il controllo di integrità completo"), std::string::npos);
    EXPECT_EQ(log.find("controllo di integrità completo prima di modificarlo"), std::string::npos);
    EXPECT_NE(log.find("Schema migrato: user_version = 2"), std::string::npos);
    SQLite::Database db(database_path().string());
    EXPECT_EQ(db.execAndGet("SELECT value FROM configurations WHERE key = 'theme'").getString(), "light");
}

TEST_F(DatabaseStartTest, NewerVersionIsLeftAlone)
{
    auto const template_path = custom_template();
    SQLite::Database(template_path.string(), SQLite::OPEN_READWRITE).exec("PRAGMA user_version = 7");
    place_database(template_path);
    start();
    EXPECT_EQ(user_version(database_path()), 7);
    EXPECT_EQ(log_text().find("Migrazione schema"), std::string::npos);
    EXPECT_NE(log_text().find("Schema migrato: user_version = 7\n"), std::string::npos);
}

TEST_F(DatabaseStartTest, TemplateThatAlreadyHoldsTokensStillReachesVersionTwo)
{
    auto const template_path = custom_template();
    {
        SQLite::Database db(template_path.string(), SQLite::OPEN_READWRITE);
        db.exec(std::string(db::migrations::kMigrations[1]));
    }
    start();
    EXPECT_EQ(user_version(database_path()), 2);
}

TEST_F(DatabaseStartTest, VersionOneRunsOnlyMigrationTwo)
{
    auto const template_path = custom_template();
    SQLite::Database(template_path.string(), SQLite::OPEN_READWRITE).exec("PRAGMA user_version = 1");
    place_database(template_path);
    start();
    EXPECT_EQ(count(log_text(), "Migrazione schema -> v"), 1U);
    EXPECT_TRUE(has_table(database_path(), "access_tokens"));
}

TEST_F(DatabaseStartTest, MissingTemplateFailsWithoutLeavingADatabase)
{
    m_shell.set_resource_dir(m_temp.path() / "no-resources");
    ::testing::internal::CaptureStdout();
    auto const failed = app::setup(*m_application);
    ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("No such file or directory"), std::string::npos) << failed.error();
    EXPECT_FALSE(std::filesystem::exists(database_path()));
}

void write_file(std::filesystem::path const& path, std::string const& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

std::string random_bytes(std::size_t size)
{
    std::mt19937 generator(25);
    std::string bytes(size, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// Another program's SQLite file: its own tables, and its own application id
// when it sets one.
void write_other_program_database(std::filesystem::path const& path, std::string const& tables, std::int32_t application_id)
{
    SQLite::Database db(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(tables);
    db.exec("PRAGMA application_id = " + std::to_string(application_id));
}

// What the start may have touched: the path's bytes, or a folder's entries.
std::string snapshot(std::filesystem::path const& path)
{
    if (!std::filesystem::is_directory(path))
        return testing::read_file(path);
    std::string entries = "folder:";
    for (auto const& name : testing::names_in(path))
        entries += " " + name;
    return entries;
}

// The template's bytes with one page, past the header page, overwritten: the
// header still reads as ours, only a walk through the file finds the damage.
// The template's migrations are still to run, so the start walks it.
std::string with_damaged_page(std::string bytes, std::size_t page)
{
    auto const page_size = (static_cast<std::size_t>(static_cast<unsigned char>(bytes[16])) << 8)
                           | static_cast<unsigned char>(bytes[17]);
    auto const damage = random_bytes(page_size);
    bytes.replace((page - 1) * page_size, page_size, damage);
    return bytes;
}

// A copy of the template without the application id (as files made before
// it carried one), changed by `change`.
void write_template_without_id(std::filesystem::path const& path, std::string const& change)
{
    std::filesystem::copy_file(testing::built_resource_dir() / db::connection::kTemplateResource, path);
    SQLite::Database db(path.string(), SQLite::OPEN_READWRITE);
    db.exec("PRAGMA application_id = 0");
    db.exec(change);
}

struct RefusedFile {
    std::string name;
    std::function<void(std::filesystem::path const& database)> place;
    std::string expected;
};

TEST_F(DatabaseStartTest, FileThatIsNotOursOrDamagedIsRefusedAndLeftAsItWas)
{
    auto const template_bytes = testing::read_file(testing::built_resource_dir() / db::connection::kTemplateResource);
    std::vector<RefusedFile> const cases {
        { "text", [](auto const& db) { write_file(db, std::string(4096, 'n')); }, "non è un database SQLite" },
        { "random bytes", [](auto const& db) { write_file(db, random_bytes(8192)); }, "non è un database SQLite" },
        { "shorter than a header", [&](auto const& db) { write_file(db, template_bytes.substr(0, 60)); },
          "non è un database SQLite" },
        { "truncated to half", [&](auto const& db) { write_file(db, template_bytes.substr(0, template_bytes.size() / 2)); },
          "è danneggiato (error returned from database: (code: 11) database disk image is malformed)" },
        { "truncated to one page", [&](auto const& db) { write_file(db, template_bytes.substr(0, 4096)); },
          "database disk image is malformed" },
        { "a folder", [](auto const& db) { std::filesystem::create_directory(db); write_file(db / "x", "x"); },
          "non è un file" },
        { "another program's file", [](auto const& db) { write_other_program_database(db, "CREATE TABLE notes (text TEXT)", 0); },
          "è il database di un altro programma" },
        { "another program's id with tables named like ours",
          [](auto const& db) {
              write_other_program_database(db, "CREATE TABLE users (id); CREATE TABLE configurations (key)", 0x0F055170);
          },
          "è il database di un altro programma" },
        { "no id and only one of our core tables",
          [](auto const& db) { write_other_program_database(db, "CREATE TABLE users (id)", 0); },
          "è il database di un altro programma" },
        { "no id and our core tables with other columns",
          [](auto const& db) {
              write_other_program_database(db, "CREATE TABLE users (id, nick_name); CREATE TABLE configurations (key, value)", 0);
          },
          "è il database di un altro programma" },
        { "no id and the template's tables with a column missing",
          [](auto const& db) { write_template_without_id(db, "ALTER TABLE configurations DROP COLUMN data_type"); },
          "è il database di un altro programma" },
        { "no id and the template's tables with one table missing",
          [](auto const& db) { write_template_without_id(db, "DROP TABLE documents"); },
          "è il database di un altro programma" },
        { "no id and the template's tables with one more",
          [](auto const& db) { write_template_without_id(db, "CREATE TABLE notes (text TEXT)"); },
          "è il database di un altro programma" },
        { "no id and the token table with other columns",
          [](auto const& db) { write_template_without_id(db, "CREATE TABLE access_tokens (id, token)"); },
          "è il database di un altro programma" },
        { "our header with a damaged page inside",
          [&](auto const& db) { write_file(db, with_damaged_page(template_bytes, 3)); },
          "è danneggiato" },
    };
    for (auto const& refused : cases) {
        SCOPED_TRACE(refused.name);
        std::filesystem::remove_all(database_path().parent_path());
        std::filesystem::create_directories(database_path().parent_path());
        refused.place(database_path());
        auto const before = snapshot(database_path());
        auto const entries = testing::names_in(database_path().parent_path());

        auto const failed = app::init_db(m_shell);
        ASSERT_FALSE(failed);
        EXPECT_NE(failed.error().find("\"" + database_path().string() + "\""), std::string::npos) << failed.error();
        EXPECT_NE(failed.error().find(refused.expected), std::string::npos) << failed.error();
        EXPECT_EQ(snapshot(database_path()), before);
        EXPECT_EQ(testing::names_in(database_path().parent_path()), entries);
    }
}

// Overwrites the first page of `table` in a closed database file.
void damage_table(std::filesystem::path const& database, std::string const& table)
{
    std::size_t page = 0;
    {
        // Read-write, so that closing it takes the write-ahead log away too.
        SQLite::Database db(database.string(), SQLite::OPEN_READWRITE);
        page = static_cast<std::size_t>(db.execAndGet("SELECT rootpage FROM sqlite_schema WHERE name = '" + table + "'").getInt());
    }
    auto bytes = testing::read_file(database);
    auto const page_size = (static_cast<std::size_t>(static_cast<unsigned char>(bytes[16])) << 8)
                           | static_cast<unsigned char>(bytes[17]);
    bytes.replace((page - 1) * page_size, page_size, random_bytes(page_size));
    write_file(database, bytes);
}

// A file that an earlier start left current, then brought back to a state
// this start changes, then damaged where nothing but a walk through the whole
// file reads: the start must find the damage before it writes.
TEST_F(DatabaseStartTest, DamagedFileThatTheStartWouldChangeIsRefusedAndLeftAsItWas)
{
    struct WouldChange {
        std::string name;
        std::string change;
    };
    std::vector<WouldChange> const cases {
        { "schema version behind", "PRAGMA user_version = 1" },
        { "not marked ours", "PRAGMA application_id = 0" },
        { "a column the template gained missing", "ALTER TABLE temperature_incident_placements DROP COLUMN wasted" },
        { "an index the template gained missing", "DROP INDEX " + std::string(db::migrations::kAddedIndexes[0].name) },
        { "a table the template gained missing", std::string(testing::kWithoutLotGroups) },
        { "rollback journal", "PRAGMA journal_mode = DELETE" },
    };
    for (auto const& would : cases) {
        SCOPED_TRACE(would.name);
        std::filesystem::remove_all(database_path().parent_path());
        ::testing::internal::CaptureStdout();
        auto const made = app::init_db(m_shell);
        ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(made) << made.error();
        (*made)->pool->close();
        SQLite::Database(database_path().string(), SQLite::OPEN_READWRITE).exec(would.change);
        damage_table(database_path(), "users");
        auto const before = snapshot(database_path());
        auto const entries = testing::names_in(database_path().parent_path());

        auto const failed = app::init_db(m_shell);
        ASSERT_FALSE(failed);
        EXPECT_NE(failed.error().find("\"" + database_path().string() + "\" è danneggiato"), std::string::npos) << failed.error();
        EXPECT_EQ(snapshot(database_path()), before);
        EXPECT_EQ(testing::names_in(database_path().parent_path()), entries);
    }
}

TEST_F(DatabaseStartTest, EmptyFileIsReplacedByTheTemplate)
{
    std::filesystem::create_directories(database_path().parent_path());
    write_file(database_path(), "");
    ::testing::internal::CaptureStdout();
    start();
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log_text().find("Il database è vuoto: lo ricreo dal modello \"" + database_path().string() + "\""), std::string::npos);
    EXPECT_EQ(user_version(database_path()), 2);
    EXPECT_EQ(query_text("SELECT count(*) FROM users"), "1");
}

TEST_F(DatabaseStartTest, DatabaseMadeBeforeTheApplicationIdIsStillOurs)
{
    struct Made {
        std::string name;
        std::string change;
    };
    std::vector<Made> const cases {
        { "before the token table", "PRAGMA user_version = 0" },
        { "with the token table", "PRAGMA user_version = 2; " + std::string(db::migrations::kMigrations[1]) },
        { "before the incidents recorded what they wasted",
          "ALTER TABLE temperature_incident_placements DROP COLUMN wasted" },
        { "before the deliveries were listed by their received date", "DROP INDEX idx_delivery_documents_received" },
        { "before the latest logs were looked up by index",
          "DROP INDEX idx_sanitization_logs_plan; DROP INDEX idx_sanitization_logs_target; "
          "DROP INDEX idx_maintenance_logs_target" },
        { "before the lot groups were kept", std::string(testing::kWithoutLotGroups) },
    };
    for (auto const& made : cases) {
        SCOPED_TRACE(made.name);
        std::filesystem::remove_all(database_path().parent_path());
        std::filesystem::create_directories(database_path().parent_path());
        write_template_without_id(database_path(), made.change);
        auto const started = app::init_db(m_shell);
        ASSERT_TRUE(started) << started.error();
        (*started)->pool->close();
        EXPECT_EQ(user_version(database_path()), 2);
        SQLite::Database db(database_path().string());
        EXPECT_EQ(db.execAndGet("PRAGMA application_id").getInt(), db::database_file::kApplicationId);
        EXPECT_EQ(db.execAndGet("SELECT count(*) FROM pragma_table_info('temperature_incident_placements') "
                                "WHERE name = 'wasted'").getInt(),
                  1);
        for (auto const* index : { "idx_delivery_documents_received", "idx_sanitization_logs_plan",
                                   "idx_sanitization_logs_target", "idx_maintenance_logs_target",
                                   "idx_lot_groups_listed", "idx_lot_groups_awaiting" })
            EXPECT_TRUE(db.execAndGet(std::string("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = '")
                                      + index + "'")
                            .getInt())
                << index;
    }
}

// A write-ahead log left by an earlier database, with frames that would be
// read into whatever database is put at that path, and two more leftovers.
std::map<std::string, std::string> leave_stale_companions(std::filesystem::path const& database, std::filesystem::path const& scratch)
{
    auto const earlier = scratch / "earlier.db";
    std::filesystem::remove(earlier);
    std::filesystem::copy_file(testing::built_resource_dir() / db::connection::kTemplateResource, earlier);
    SQLite::Database db(earlier.string(), SQLite::OPEN_READWRITE);
    db.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; DELETE FROM users");
    std::map<std::string, std::string> left {
        { "-wal", testing::read_file(earlier.string() + "-wal") },
        { "-shm", testing::read_file(earlier.string() + "-shm") },
        { "-journal", random_bytes(512) },
    };
    for (auto const& [suffix, bytes] : left)
        write_file(database.string() + suffix, bytes);
    return left;
}

TEST_F(DatabaseStartTest, LeftoversBesideAMissingOrEmptyDatabaseAreMovedAsideFirst)
{
    auto const template_path = custom_template();
    // The template in write-ahead mode reads a log beside it.
    SQLite::Database(template_path.string(), SQLite::OPEN_READWRITE).exec("PRAGMA journal_mode = WAL");
    for (bool const empty_file : { false, true }) {
        SCOPED_TRACE(empty_file ? "empty database" : "missing database");
        // The log lives in the same folder and stays.
        std::filesystem::create_directories(database_path().parent_path());
        for (auto const& name : testing::names_in(database_path().parent_path())) {
            if (name.starts_with("quorbel.db"))
                std::filesystem::remove(database_path().parent_path() / name);
        }
        if (empty_file)
            write_file(database_path(), "");
        auto const left = leave_stale_companions(database_path(), m_temp.path());
        ::testing::internal::CaptureStdout();
        auto const started = app::init_db(m_shell);
        ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(started) << started.error();
        (*started)->pool->close();
        EXPECT_EQ(SQLite::Database(database_path().string()).execAndGet("SELECT count(*) FROM users").getInt(), 1);
        for (auto const& [suffix, bytes] : left) {
            SCOPED_TRACE(suffix);
            std::vector<std::string> moved;
            for (auto const& name : testing::names_in(database_path().parent_path())) {
                if (name.starts_with("quorbel.db" + suffix + ".stale-"))
                    moved.push_back(name);
            }
            ASSERT_EQ(moved.size(), 1U);
            EXPECT_EQ(testing::read_file(database_path().parent_path() / moved.front()), bytes);
            EXPECT_NE(log_text().find("File rimasto accanto al database spostato in \"" + (database_path().parent_path() / moved.front()).string() + "\""),
                      std::string::npos);
        }
    }
}

TEST_F(DatabaseStartTest, DataDirThatCannotBeMadeFailsTheStart)
{
    std::ofstream(m_temp.path() / "blocker") << "a file where a folder should be";
    m_shell.set_data_dir(m_temp.path() / "blocker" / "data");
    ::testing::internal::CaptureStdout();
    auto const failed = app::setup(*m_application);
    ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Not a directory");
}

TEST_F(CoreTest, MigrationsAreIdempotent)
{
    start();
    ASSERT_TRUE(db::migrations::run_migrations(pool()));
    ASSERT_TRUE(db::migrations::run_migrations(pool()));
    auto connection = pool().acquire();
    ASSERT_TRUE(connection);
    EXPECT_TRUE(db::migrations::execute_sql(**connection, db::migrations::kMigrations[1]));
    EXPECT_EQ(user_version(database_path()), 2);
}

TEST_F(CoreTest, SixthCallerWaitsAndTimesOut)
{
    start();
    std::vector<db::PooledConnection> held;
    for (int i = 0; i < 5; ++i)
        held.push_back(*pool().acquire());

    auto const failed = pool().acquire();
    ASSERT_FALSE(failed);
    EXPECT_EQ(error_message(failed.error()), "Si è verificato un errore di lettura nella base di dati");
    EXPECT_NE(log_text().find("Errore database: pool timed out while waiting for an open connection"), std::string::npos);

    // A waiting caller gets the first connection given back.
    auto waiter = std::async(std::launch::async, [&] { return pool().acquire().has_value(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    held.pop_back();
    EXPECT_TRUE(waiter.get());
}

TEST_F(CoreTest, ClosedPoolRefusesEveryHolderAndWaitsForLentConnections)
{
    start();
    auto lent = std::make_unique<db::PooledConnection>(*pool().acquire());
    auto closing = std::async(std::launch::async, [&] { pool().close(); });
    EXPECT_EQ(closing.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    lent.reset();
    closing.get();
    auto const refused = pool().acquire();
    ASSERT_FALSE(refused);
    EXPECT_NE(log_text().find("attempted to acquire a connection on a closed pool"), std::string::npos);
}

TEST_F(CoreTest, ForeignKeysAreEnforcedAndFailedTransactionsRollBack)
{
    start();
    auto connection = pool().acquire();
    auto const orphan = audit_log_repository::insert(**connection, "sales", 1, "INSERT", 999);
    ASSERT_FALSE(orphan);
    EXPECT_NE(log_text().find("FOREIGN KEY constraint failed"), std::string::npos);

    auto const failed = db::with_write_transaction(pool(), [](db::Connection& transaction) -> Result<void> {
        TRY(audit_log_repository::insert(transaction, "sales", 1, "INSERT", 1));
        return std::unexpected(AppError::validation("stop"));
    });
    ASSERT_FALSE(failed);
    auto const rows = audit_log_repository::get_all(**connection);
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty());
}

} // namespace
} // namespace quorbel
