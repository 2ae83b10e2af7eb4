/*
 * Drives the program's database start, and the connection pool it leaves behind, against real
 * SQLite files in a temporary folder. A typical case puts a file in a chosen state at
 * database_path(), runs start() or app::init_db, and judges the outcome by the file's bytes, the
 * folder's entries, the log text and the alerts the shell collected. The fixtures build on each
 * other: one adds a template that can be altered, the next a file so up to date that a further
 * start writes nothing to it. The write-ahead log matters throughout, because rows may sit in it
 * until the last connection closes. Helpers therefore take care when they open, close and read a
 * file.
 */
#include "app/command_table.hpp"
#include "app/open_database.hpp"
#include "db/connection.hpp"
#include "db/database_file.hpp"
#include "db/migrations.hpp"
#include "ground/logging.hpp"
#include "repositories/audit_log_repository.hpp"
#include "support/earlier_search_indexes.hpp"
#include "support/test_database.hpp"

#include <SQLiteCpp/Database.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <functional>
#include <future>
#include <random>
#include <thread>

namespace quorbel {
namespace {

using testing::CoreTest;
using testing::OwnerPassword;

// Opens its own connection in SQLiteCpp's default read-only mode, so a missing file throws instead
// of being created, and the program's pool may stay open meanwhile.
std::int64_t user_version(std::filesystem::path const& database)
{
    SQLite::Database db(database.string());
    return db.execAndGet("PRAGMA user_version").getInt64();
}

// Read-only like user_version; it looks for a table of exactly this name, so a view or an index
// called the same does not count.
bool has_table(std::filesystem::path const& database, std::string const& name)
{
    SQLite::Database db(database.string());
    return db.tableExists(name);
}

// Counts the places where `part` begins. The search moves on by one character, so overlapping
// matches count too: "aa" is found twice in "aaa".
std::size_t count(std::string const& text, std::string const& part)
{
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// Both helpers must run before the start under test, which reads the resource folder and the
// database path as it finds them.
class DatabaseStartTest : public CoreTest {
protected:
    // A resource dir holding a copy of the built template, to alter per test.
    std::filesystem::path custom_template()
    {
        // The copy sits at the same relative path as in the built resources, because the template
        // is looked up by kTemplateResource below whatever resource folder the shell names.
        auto const resources = m_temp.path() / "resources";
        std::filesystem::create_directories(resources / "src" / "db");
        auto const copy = resources / db::connection::kTemplateResource;
        std::filesystem::copy_file(testing::built_resource_dir() / db::connection::kTemplateResource, copy);
        // From here on the shell names this folder, so changes made to the returned file before
        // the start are what the start copies.
        m_shell.set_resource_dir(resources);
        return copy;
    }

    // Puts `source` where the start expects an existing database. copy_file is called without
    // options and throws if a file is already there, so this suits a test that has not started
    // yet.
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

    EXPECT_NE(out.find("resource_path: \""
                       + (testing::built_resource_dir() / "src/db/quorbel-empty-db.sqlite3").string() + "\"\n"),
              std::string::npos);
    // Three log lines are located and then compared by position: the missing database is reported,
    // the template copied, and the URL logged last.
    auto const log = log_text();
    auto const missing = log.find("PATH destinazione database NON ESISTE. Creo cartella e file DB \""
                                  + database_path().string() + "\"");
    auto const copied = log.find("Creata cartella di destinazione e copiato database VUOTO \""
                                 + database_path().string() + "\"");
    auto const url = log.find("database_url: sqlite:" + database_path().string() + "\n");
    // A text that is not found gives npos, the largest value. So the two comparisons, with the
    // check that `url` is not npos, prove that all three lines are present as well as ordered.
    EXPECT_LT(missing, copied);
    EXPECT_LT(copied, url);
    EXPECT_NE(url, std::string::npos);
    // The searched text stops before the version number, so a logged step to any other version
    // would raise the count above 1.
    EXPECT_EQ(count(log, "Migrazione schema -> v"), 1U);
    EXPECT_NE(log.find("[quorbel_lib::db::migrations][INFO] Migrazione schema -> v2\n"), std::string::npos);
    EXPECT_NE(log.find("Schema migrato: user_version = 2\n"), std::string::npos);
    EXPECT_EQ(user_version(database_path()), 2);
    EXPECT_TRUE(has_table(database_path(), "access_tokens"));
}

// The first start has a migration to run and so checks the whole file; the second finds nothing to
// change and must skip both the check and the migration.
TEST_F(DatabaseStartTest, LaterStartKeepsTheFileAndRunsNoMigration)
{
    start();
    EXPECT_NE(log_text().find("Il database sarà aggiornato: controllo di integrità completo prima di modificarlo"),
              std::string::npos);
    {
        // The row is a marker: the template does not set this theme, so finding it after the
        // second start shows that the file was kept. The block closes the connection before that
        // start.
        SQLite::Database db(database_path().string(), SQLite::OPEN_READWRITE);
        db.exec("INSERT INTO configurations (key, value) VALUES ('theme', 'light')");
    }
    // A new Application on the same shell stands for a restart: the folders stay, the state of the
    // first run goes.
    m_application = std::make_unique<commands::Application>(m_shell, app::build_command_table());
    // The log begins anew, since the checks for absent lines below would otherwise find those the
    // first start wrote.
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

// Version 7 lies above the last migration, 2, so no step applies and the start must not lower the
// number.
TEST_F(DatabaseStartTest, NewerVersionIsLeftAlone)
{
    auto const template_path = custom_template();
    // The temporary connection closes at the end of the statement, so the version is in the file
    // before it is copied.
    SQLite::Database(template_path.string(), SQLite::OPEN_READWRITE).exec("PRAGMA user_version = 7");
    place_database(template_path);
    start();
    EXPECT_EQ(user_version(database_path()), 7);
    EXPECT_EQ(log_text().find("Migrazione schema"), std::string::npos);
    EXPECT_NE(log_text().find("Schema migrato: user_version = 7\n"), std::string::npos);
}

// Migration 2's statements have run on the template but its version number has not moved, so the
// start runs them again over their own results and must still succeed.
TEST_F(DatabaseStartTest, TemplateThatAlreadyHoldsTokensStillReachesVersionTwo)
{
    auto const template_path = custom_template();
    {
        // The block closes the connection before the start copies the template, so that the copy
        // holds the finished change.
        SQLite::Database db(template_path.string(), SQLite::OPEN_READWRITE);
        // The array counts from zero: index 1 is the migration to version 2.
        db.exec(std::string(db::migrations::kMigrations[1]));
    }
    start();
    EXPECT_EQ(user_version(database_path()), 2);
}

// Here the file exists already, so the single step comes from upgrading a database in place and
// not from copying a template.
TEST_F(DatabaseStartTest, VersionOneRunsOnlyMigrationTwo)
{
    auto const template_path = custom_template();
    SQLite::Database(template_path.string(), SQLite::OPEN_READWRITE).exec("PRAGMA user_version = 1");
    place_database(template_path);
    start();
    EXPECT_EQ(count(log_text(), "Migrazione schema -> v"), 1U);
    EXPECT_TRUE(has_table(database_path(), "access_tokens"));
}

// The start must fail on the copy and leave no file behind: a leftover would make the next start
// see an existing database where there is none.
TEST_F(DatabaseStartTest, MissingTemplateFailsWithoutLeavingADatabase)
{
    m_shell.set_resource_dir(m_temp.path() / "no-resources");
    ::testing::internal::CaptureStdout();
    auto const failed = app::setup(*m_application);
    ::testing::internal::GetCapturedStdout();
    // The result is false when it holds an error, so a false `failed` is the wanted outcome here
    // and in the tests below.
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("No such file or directory"), std::string::npos) << failed.error();
    EXPECT_FALSE(std::filesystem::exists(database_path()));
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes can be read back on the next line; binary mode keeps them unchanged.
void write_file(std::filesystem::path const& path, std::string const& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

std::string random_bytes(std::size_t size)
{
    // The fixed seed gives the same bytes for the same size on each run, so a failing case can be
    // repeated. Each byte keeps the low eight bits of one generated number.
    std::mt19937 generator(25);
    std::string bytes(size, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// Another program's SQLite file: its own tables, and its own application id
// when it sets one.
void write_other_program_database(std::filesystem::path const& path, std::string const& tables,
                                  std::int32_t application_id)
{
    SQLite::Database db(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(tables);
    // Zero is SQLite's own default, so passing 0 stands for a program that never set an id.
    db.exec("PRAGMA application_id = " + std::to_string(application_id));
}

// What the start may have touched: the path's bytes, or a folder's entries.
std::string snapshot(std::filesystem::path const& path)
{
    // One case puts a folder at the database's path. Its entry names are compared then, not their
    // contents; anything else is compared byte by byte.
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
    // SQLite keeps the page size in header bytes 16 and 17, high byte first: 0x10 and 0x00 give 16
    // * 256 = 4096. The casts to unsigned char keep a byte of 0x80 or more from turning negative.
    auto const page_size = (static_cast<std::size_t>(static_cast<unsigned char>(bytes[16])) << 8)
        | static_cast<unsigned char>(bytes[17]);
    auto const damage = random_bytes(page_size);
    // Pages count from 1, so with 4096-byte pages page 3 covers bytes 8192 to 12287. The length
    // stays the same, so the damage cannot be seen from the file's size.
    bytes.replace((page - 1) * page_size, page_size, damage);
    return bytes;
}

// A copy of the template without the application id (as files made before
// it carried one), changed by `change`.
void write_template_without_id(std::filesystem::path const& path, std::string const& change)
{
    // copy_file neither makes the parent folder nor overwrites, so the caller provides an empty
    // folder.
    std::filesystem::copy_file(testing::built_resource_dir() / db::connection::kTemplateResource, path);
    SQLite::Database db(path.string(), SQLite::OPEN_READWRITE);
    db.exec("PRAGMA application_id = 0");
    // `change` may hold several statements separated by semicolons; exec runs them in order.
    db.exec(change);
}

// `place` creates the unwanted thing at the path it is given, and `expected` is a part of the
// error that tells one reason for refusal from another.
struct RefusedFile {
    std::string name;
    std::function<void(std::filesystem::path const& database)> place;
    std::string expected;
};

// A refusal has to be free of side effects: the user may have put the wrong file there, and it
// must come back out exactly as it went in.
TEST_F(DatabaseStartTest, FileThatIsNotOursOrDamagedIsRefusedAndLeftAsItWas)
{
    // Declared before the cases because their lambdas hold a reference to it.
    auto const template_bytes = testing::read_file(testing::built_resource_dir() / db::connection::kTemplateResource);
    // The expected texts tell four verdicts apart: not a file, not a SQLite database, another
    // program's database, and a damaged one. The tables decide only where no application id is
    // set, and then the whole set of tables and columns counts, not a few familiar names.
    std::vector<RefusedFile> const cases {
        { "text", [](auto const& db) { write_file(db, std::string(4096, 'n')); }, "non è un database SQLite" },
        { "random bytes", [](auto const& db) { write_file(db, random_bytes(8192)); }, "non è un database SQLite" },
        { "shorter than a header", [&](auto const& db) { write_file(db, template_bytes.substr(0, 60)); },
          "non è un database SQLite" },
        { "truncated to half",
          [&](auto const& db) { write_file(db, template_bytes.substr(0, template_bytes.size() / 2)); },
          "è danneggiato (error returned from database: (code: 11) database disk image is malformed)" },
        { "truncated to one page", [&](auto const& db) { write_file(db, template_bytes.substr(0, 4096)); },
          "database disk image is malformed" },
        { "a folder",
          [](auto const& db) {
              // The entry inside gives the snapshot something to compare, so a start that emptied
              // the folder would be noticed.
              std::filesystem::create_directory(db);
              write_file(db / "x", "x");
          },
          "non è un file" },
        { "another program's file",
          [](auto const& db) { write_other_program_database(db, "CREATE TABLE notes (text TEXT)", 0); },
          "è il database di un altro programma" },
        { "another program's id with tables named like ours",
          [](auto const& db) {
              // The table names are right but the id is set and foreign, and the id must win.
              write_other_program_database(db, "CREATE TABLE users (id); CREATE TABLE configurations (key)",
                                           0x0F055170);
          },
          "è il database di un altro programma" },
        { "no id and only one of our core tables",
          [](auto const& db) { write_other_program_database(db, "CREATE TABLE users (id)", 0); },
          "è il database di un altro programma" },
        { "no id and our core tables with other columns",
          [](auto const& db) {
              // Both core table names are present here, so only a look at the columns can tell
              // that the file is not ours.
              write_other_program_database(
                  db, "CREATE TABLE users (id, nick_name); CREATE TABLE configurations (key, value)", 0);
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
          [&](auto const& db) { write_file(db, with_damaged_page(template_bytes, 3)); }, "è danneggiato" },
    };
    for (auto const& refused : cases) {
        SCOPED_TRACE(refused.name);
        // Each case gets a fresh folder, so no companion file or moved file of the case before can
        // change the verdict.
        std::filesystem::remove_all(database_path().parent_path());
        std::filesystem::create_directories(database_path().parent_path());
        refused.place(database_path());
        // Both records are taken after the file is placed and before the start, so any difference
        // later is the start's doing.
        auto const before = snapshot(database_path());
        auto const entries = testing::names_in(database_path().parent_path());

        // init_db needs the shell alone, so it can be called again for each case without building
        // a new Application.
        auto const failed = app::init_db(m_shell);
        ASSERT_FALSE(failed);
        EXPECT_NE(failed.error().find("\"" + database_path().string() + "\""), std::string::npos) << failed.error();
        EXPECT_NE(failed.error().find(refused.expected), std::string::npos) << failed.error();
        EXPECT_EQ(snapshot(database_path()), before);
        // Equal bytes are not enough: this catches a -wal or -shm file, or a file moved aside,
        // left in the folder by the refused start.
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
        // The schema gives the number of the table's first page. A name that is not in the schema
        // returns no row, and execAndGet then throws.
        page = static_cast<std::size_t>(
            db.execAndGet("SELECT rootpage FROM sqlite_schema WHERE name = '" + table + "'").getInt());
    }
    // Read after the block has closed its connection, so that content still in the log has reached
    // the file and nothing is written over the damage later.
    auto bytes = testing::read_file(database);
    auto const page_size = (static_cast<std::size_t>(static_cast<unsigned char>(bytes[16])) << 8)
        | static_cast<unsigned char>(bytes[17]);
    // The page is replaced by as many bytes, so the header and the size still look right and the
    // damage shows only when this page is read.
    bytes.replace((page - 1) * page_size, page_size, random_bytes(page_size));
    write_file(database, bytes);
}

// A file that an earlier start left current, then brought back to a state
// this start changes, then damaged where nothing but a walk through the whole
// file reads: the start must find the damage before it writes.
TEST_F(DatabaseStartTest, DamagedFileThatTheStartWouldChangeIsRefusedAndLeftAsItWas)
{
    // `change` gives the start a reason to write: with nothing to change it would skip the full
    // check and could let the damage pass.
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
        { "the search indexes an earlier version kept", testing::kEarlierSearchIndexes },
        { "rollback journal", "PRAGMA journal_mode = DELETE" },
    };
    for (auto const& would : cases) {
        SCOPED_TRACE(would.name);
        // The folder is emptied so that init_db makes a complete, current database for each case.
        std::filesystem::remove_all(database_path().parent_path());
        ::testing::internal::CaptureStdout();
        auto const made = app::init_db(m_shell);
        ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(made) << made.error();
        (*made)->pool->close();
        // The change comes before the damage, because SQLite has to read the file to make it, and
        // because a change could move the table whose page is looked up next.
        SQLite::Database(database_path().string(), SQLite::OPEN_READWRITE).exec(would.change);
        damage_table(database_path(), "users");
        auto const before = snapshot(database_path());
        auto const entries = testing::names_in(database_path().parent_path());

        // The second start meets a file that it wants to change and that is damaged, and must find
        // the damage first.
        auto const failed = app::init_db(m_shell);
        ASSERT_FALSE(failed);
        EXPECT_NE(failed.error().find("\"" + database_path().string() + "\" è danneggiato"), std::string::npos)
            << failed.error();
        EXPECT_EQ(snapshot(database_path()), before);
        EXPECT_EQ(testing::names_in(database_path().parent_path()), entries);
    }
}

// SQLite itself would accept a file of zero bytes as a new, empty database. The start has to treat
// it as no database at all, or the program would run without its tables.
TEST_F(DatabaseStartTest, EmptyFileIsReplacedByTheTemplate)
{
    std::filesystem::create_directories(database_path().parent_path());
    write_file(database_path(), "");
    ::testing::internal::CaptureStdout();
    start();
    ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log_text().find("Il database è vuoto: lo ricreo dal modello \"" + database_path().string() + "\""),
              std::string::npos);
    EXPECT_EQ(user_version(database_path()), 2);
    // The single user comes with the template, so this shows that the template's rows arrived and
    // not just its schema.
    EXPECT_EQ(query_text("SELECT count(*) FROM users"), "1");
}

// Each case is the present template with the id removed and one later addition undone. The start
// must recognise it without the id, mark it, and bring back what is missing.
TEST_F(DatabaseStartTest, DatabaseMadeBeforeTheApplicationIdIsStillOurs)
{
    struct Made {
        std::string name;
        std::string change;
    };
    // Each entry undoes one addition, with the triggers and indexes that belong to it, so a
    // failure points at the repair that went wrong.
    std::vector<Made> const cases {
        { "before the token table", "PRAGMA user_version = 0" },
        { "with the token table", "PRAGMA user_version = 2; " + std::string(db::migrations::kMigrations[1]) },
        { "before the incidents recorded what they wasted",
          "ALTER TABLE temperature_incident_placements DROP COLUMN wasted" },
        { "before the documents kept the path a desktop user set",
          "ALTER TABLE documents DROP COLUMN desktop_file_path" },
        { "before the deliveries were listed by their received date", "DROP INDEX idx_delivery_documents_received" },
        { "before the latest logs were looked up by index",
          "DROP INDEX idx_sanitization_logs_plan; DROP INDEX idx_sanitization_logs_target; "
          "DROP INDEX idx_maintenance_logs_target" },
        { "before the lot groups were kept", std::string(testing::kWithoutLotGroups) },
        { "with the lot groups an earlier template kept",
          std::string(testing::kWithoutLotGroups) + "; " + testing::kEarlierLotGroups },
        { "before the warehouse lot totals were kept", std::string(testing::kWithoutWarehouseLotTotals) },
        { "before the warehouse food totals were kept", std::string(testing::kWithoutWarehouseFoodTotals) },
        { "before the controls were ordered by their protocol", "DROP INDEX idx_delivery_controls_protocol" },
        { "before the controls and rejected lots were read by date and inspector",
          "DROP INDEX idx_lots_rejected_document_date; DROP INDEX idx_lots_rejected_document_date_undated; "
          "DROP INDEX idx_quality_controls_date_undated; DROP INDEX idx_quality_controls_inspector" },
        { "before the controls' refused lots were kept",
          "DROP TRIGGER quality_control_refused_lots_after_insert; "
          "DROP TRIGGER quality_control_refused_lots_lot_after_update; DROP TABLE quality_control_refused_lots; "
          "DROP INDEX idx_quality_control_lots_outcome" },
        { "before the documents were read by reference and the readings by undated time",
          "DROP INDEX idx_documents_reference; DROP INDEX idx_temperature_logs_recorded_at_undated" },
    };
    for (auto const& made : cases) {
        SCOPED_TRACE(made.name);
        std::filesystem::remove_all(database_path().parent_path());
        // write_template_without_id copies into this folder and does not create it.
        std::filesystem::create_directories(database_path().parent_path());
        write_template_without_id(database_path(), made.change);
        auto const started = app::init_db(m_shell);
        ASSERT_TRUE(started) << started.error();
        (*started)->pool->close();
        EXPECT_EQ(user_version(database_path()), 2);
        SQLite::Database db(database_path().string());
        // After one start the file carries the id, so later starts no longer depend on comparing
        // tables.
        EXPECT_EQ(db.execAndGet("PRAGMA application_id").getInt(), db::database_file::kApplicationId);
        EXPECT_EQ(db.execAndGet("SELECT count(*) FROM pragma_table_info('temperature_incident_placements') "
                                "WHERE name = 'wasted'")
                      .getInt(),
                  1);
        EXPECT_EQ(db.execAndGet("SELECT count(*) FROM pragma_table_info('documents') WHERE name = 'desktop_file_path'")
                      .getInt(),
                  1);
        // One case already holds a lot_groups table in an earlier form, so the presence of the
        // table would prove nothing; the column shows that the table has its present form.
        EXPECT_EQ(db.execAndGet("SELECT count(*) FROM pragma_table_info('lot_groups') WHERE name = 'earliest_expiry'")
                      .getInt(),
                  1);
        // Each added table is judged by its newest column for the same reason: a table left in an
        // older form has the name but not the column.
        for (auto const& searched : db::migrations::kAddedTables)
            EXPECT_EQ(db.execAndGet(fmt::format("SELECT count(*) FROM pragma_table_info('{}') WHERE name = '{}'",
                                                searched.name, searched.newest_column))
                          .getInt(),
                      1)
                << searched.name;
        // An index that is missing breaks no query and merely slows it, so each one is looked up
        // by name.
        for (auto const* index :
             { "idx_delivery_documents_received", "idx_sanitization_logs_plan", "idx_sanitization_logs_target",
               "idx_maintenance_logs_target", "idx_lot_groups_listed", "idx_lot_groups_awaiting",
               "idx_lots_rejected_document_date", "idx_quality_controls_inspector", "idx_quality_control_lots_outcome",
               "idx_documents_reference", "idx_temperature_logs_recorded_at_undated",
               "idx_delivery_controls_protocol" })
            EXPECT_TRUE(
                db.execAndGet(std::string("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = '")
                              + index + "'")
                    .getInt())
                << index;
    }
}

// A file of an earlier version holds the trigram indexes its template kept of
// the lists' texts: its start checks the whole file, then drops them with
// every view and trigger that kept them, and later writes go on without them.
TEST_F(DatabaseStartTest, StartDropsTheSearchIndexesOfAnEarlierVersion)
{
    // The file is prepared outside the data folder and placed when finished, so the start sees
    // nothing but the final state.
    auto const earlier = m_temp.path() / "earlier.db";
    std::filesystem::copy_file(testing::built_resource_dir() / db::connection::kTemplateResource, earlier);
    // Version 2 together with the table of migration 2 means that no migration is pending, and the
    // search indexes are there as an earlier version left them.
    SQLite::Database(earlier.string(), SQLite::OPEN_READWRITE)
        .exec("PRAGMA user_version = 2; " + std::string(db::migrations::kMigrations[1])
              + testing::kEarlierSearchIndexes);
    // Guards the test itself: if the set-up did not create every object the program knows how to
    // drop, finding none afterwards would prove little.
    ASSERT_EQ(testing::lost_objects_in(earlier).size(), db::migrations::kLostObjects.size());
    place_database(earlier);

    start();
    auto const log = log_text();
    auto const dropped = log.find("Rimozione degli indici di ricerca non più letti");
    EXPECT_NE(dropped, std::string::npos);
    // The full check must come before the removal. A check line that was never logged gives npos
    // and fails this comparison too.
    EXPECT_LT(log.find("controllo di integrità completo prima di modificarlo"), dropped);
    EXPECT_EQ(testing::lost_objects_in(database_path()), std::vector<std::string> {});
    EXPECT_EQ(user_version(database_path()), 2);
    // One insert, one update and one delete, because each fires its own kind of trigger. A trigger
    // left behind that still names a dropped table would make its statement fail.
    execute_sql("INSERT INTO audit_logs (table_name, record_id, operation) VALUES ('lots', '7', 'INSERT'); "
                "UPDATE audit_logs SET record_id = '8' WHERE record_id = '7'; "
                "DELETE FROM audit_logs WHERE record_id = '8'");
    // The row is written as record 7, renamed to 8 and then deleted as 8, so zero rows show that
    // all three statements took effect.
    EXPECT_EQ(query_text("SELECT count(*) FROM audit_logs WHERE table_name = 'lots'"), "0");
}

// A write-ahead log left by an earlier database, with frames that would be
// read into whatever database is put at that path, and two more leftovers.
std::map<std::string, std::string> leave_stale_companions(std::filesystem::path const& database,
                                                          std::filesystem::path const& scratch)
{
    auto const earlier = scratch / "earlier.db";
    // The test calls this once per round with the same scratch folder, and copy_file would refuse
    // a file left by the first round.
    std::filesystem::remove(earlier);
    std::filesystem::copy_file(testing::built_resource_dir() / db::connection::kTemplateResource, earlier);
    // This connection has to stay open until both companions are read: closing the last connection
    // folds the log into the file and deletes them.
    SQLite::Database db(earlier.string(), SQLite::OPEN_READWRITE);
    // Without automatic checkpoints the delete stays in the log. It serves as a trace: a database
    // that took in this log would have no users left.
    db.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; DELETE FROM users");
    std::map<std::string, std::string> left {
        { "-wal", testing::read_file(earlier.string() + "-wal") },
        { "-shm", testing::read_file(earlier.string() + "-shm") },
        { "-journal", random_bytes(512) },
    };
    // The bytes are written under the name of `database`, where SQLite looks for companions. The
    // returned map lets the caller compare them after the move.
    for (auto const& [suffix, bytes] : left)
        write_file(database.string() + suffix, bytes);
    return left;
}

// A log without its database can match nothing, so each leftover must be out of the way before the
// template is copied in, or SQLite would read it into the new file.
TEST_F(DatabaseStartTest, LeftoversBesideAMissingOrEmptyDatabaseAreMovedAsideFirst)
{
    auto const template_path = custom_template();
    // The template in write-ahead mode reads a log beside it.
    SQLite::Database(template_path.string(), SQLite::OPEN_READWRITE).exec("PRAGMA journal_mode = WAL");
    for (bool const empty_file : { false, true }) {
        SCOPED_TRACE(empty_file ? "empty database" : "missing database");
        // The log lives in the same folder and stays.
        std::filesystem::create_directories(database_path().parent_path());
        // Everything named after the database goes, the .stale- files of the first round included,
        // since each round expects exactly one moved file per companion.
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
        // One user is what the template holds; 0 would mean that the stale log with its delete had
        // been applied.
        EXPECT_EQ(SQLite::Database(database_path().string()).execAndGet("SELECT count(*) FROM users").getInt(), 1);
        for (auto const& [suffix, bytes] : left) {
            SCOPED_TRACE(suffix);
            std::vector<std::string> moved;
            // The name ends in a part chosen at run time, so the file is searched for by its fixed
            // beginning.
            for (auto const& name : testing::names_in(database_path().parent_path())) {
                if (name.starts_with("quorbel.db" + suffix + ".stale-"))
                    moved.push_back(name);
            }
            ASSERT_EQ(moved.size(), 1U);
            // Equal bytes show that the leftover was kept for the user as it was, even the journal
            // of random bytes.
            EXPECT_EQ(testing::read_file(database_path().parent_path() / moved.front()), bytes);
            EXPECT_NE(log_text().find("File rimasto accanto al database spostato in \""
                                      + (database_path().parent_path() / moved.front()).string() + "\""),
                      std::string::npos);
        }
    }
}

TEST_F(DatabaseStartTest, DataDirThatCannotBeMadeFailsTheStart)
{
    // A plain file stands where the path needs a folder. That fails for root as well, which a
    // missing permission would not.
    std::ofstream(m_temp.path() / "blocker") << "a file where a folder should be";
    m_shell.set_data_dir(m_temp.path() / "blocker" / "data");
    ::testing::internal::CaptureStdout();
    auto const failed = app::setup(*m_application);
    ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Not a directory");
}

// The recursive query counts from 1 to `count` and gives the keys prefix1, prefix2 and so on, each
// with 200 hex digits made from 100 random bytes. `then` runs afterwards on the same connection.
void insert_rows(std::filesystem::path const& database, std::string const& prefix, int count,
                 std::string const& then = "")
{
    SQLite::Database db(database.string(), SQLite::OPEN_READWRITE);
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count)
            + ") INSERT INTO configurations (key, value) SELECT '" + prefix + "' || i, hex(randomblob(100)) FROM n");
    if (!then.empty())
        db.exec(then);
}

// Counts every key that begins with `prefix`, so the prefix must not begin a key that comes from
// elsewhere.
int rows_named(std::filesystem::path const& database, std::string const& prefix)
{
    SQLite::Database db(database.string());
    return db.execAndGet("SELECT count(*) FROM configurations WHERE key LIKE '" + prefix + "%'").getInt();
}

// Gives "ok", or else the first problem found. A file too broken for the check makes SQLiteCpp
// throw, and that message is returned, so callers can compare the text in either case.
std::string quick_check_of(std::filesystem::path const& database)
{
    try {
        SQLite::Database db(database.string());
        return db.execAndGet("PRAGMA quick_check").getString();
    } catch (std::exception const& error) {
        return error.what();
    }
}

// The write-ahead log that `write` leaves beside `database`, read while the
// writer still has it open, as a crash would leave it.
std::string log_of_writes(std::filesystem::path const& database, std::string const& prefix)
{
    SQLite::Database db(database.string(), SQLite::OPEN_READWRITE);
    // By default SQLite moves the log into the file once it has grown long enough; with that off,
    // every write of this connection is still in the log when it is read.
    db.exec("PRAGMA wal_autocheckpoint = 0");
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
            "INSERT INTO configurations (key, value) SELECT '"
            + prefix + "' || i, hex(randomblob(150)) FROM n");
    // The result is read before the connection's destructor runs. That close then folds the rows
    // into the file and removes the log, so a caller that wants the file without these rows must
    // restore it.
    return testing::read_file(database.string() + "-wal");
}

std::vector<std::string> names_starting(std::filesystem::path const& folder, std::string const& start)
{
    std::vector<std::string> names;
    for (auto const& name : testing::names_in(folder))
        if (name.starts_with(start))
            names.push_back(name);
    return names;
}

using LeaveLog = std::function<void(std::filesystem::path const& database, std::filesystem::path const& copy)>;

// The file as it was before its last writes, beside their log: what a crash
// before the checkpoint leaves.
void leave_own_log(std::filesystem::path const& database, std::filesystem::path const&)
{
    // The old bytes have to be saved first: when log_of_writes returns, the rows are in the file
    // as well. Putting the old bytes back leaves the rows in the log alone.
    auto const before = testing::read_file(database);
    auto const log = log_of_writes(database, "own");
    write_file(database, before);
    write_file(database.string() + "-wal", log);
}

// Beside the file, the log of a copy of it (at `copy`) written elsewhere.
void leave_log_of_a_copy(std::filesystem::path const& database, std::filesystem::path const& copy)
{
    // VACUUM INTO rebuilds the database page by page, so the copy holds the same rows on other
    // pages. A log made for one then puts pages in the wrong places of the other.
    SQLite::Database(database.string()).exec("VACUUM INTO '" + copy.string() + "'");
    // A file made by VACUUM INTO is in rollback mode and would leave no write-ahead log, so the
    // copy is switched first.
    SQLite::Database(copy.string(), SQLite::OPEN_READWRITE).exec("PRAGMA journal_mode = WAL");
    write_file(database.string() + "-wal", log_of_writes(copy, "other"));
}

// Works from a file that a start has no reason to change. Any changed byte, moved file or alert is
// then due to the log or the damage the test added.
class LeftoverLogTest : public DatabaseStartTest {
protected:
    // A file an earlier start left current, with rows, some removed (so that
    // a copy of it made by the program lays its pages out otherwise), and
    // the desktop language stored: a start then writes nothing to it.
    void make_current_database()
    {
        ::testing::internal::CaptureStdout();
        auto const made = app::init_db(m_shell);
        ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(made) << made.error();
        // A current file keeps its lists' search texts whole.
        (*made)->search_making.wait_until_idle();
        (*made)->pool->close();
        // Of the 3000 rows, the delete takes keys a1, a10 to a19, a100 to a199 and a1000 to a1999,
        // 1111 in all. 1889 remain, spread over pages with gaps that a rebuilt copy closes up.
        insert_rows(database_path(), "a", 3000,
                    "DELETE FROM configurations WHERE key LIKE 'a1%'; "
                    "INSERT INTO configurations (key, value) VALUES ('quorbel_language_desktop', 'it')");
    }

    std::filesystem::path folder() const { return database_path().parent_path(); }
    // Lies outside the data folder, so comparing that folder's entries is not disturbed by the
    // copy.
    std::filesystem::path copy_by_the_program() const { return m_temp.path() / "copy.db"; }

    // A current file again, with nothing beside it.
    void remake_current_database()
    {
        // The prefix also covers the companions and the .stale- and .unread- files of the case
        // before; the program's log is left in place.
        for (auto const& name : names_starting(folder(), "quorbel.db"))
            std::filesystem::remove(folder() / name);
        // VACUUM INTO refuses a target that already has content, so the last case's copy has to
        // go.
        std::filesystem::remove(copy_by_the_program());
        make_current_database();
    }

    // The shell stays the same, and with it the alerts of earlier starts. A test with several
    // cases must therefore compare against the number it saw before this call.
    void start_again(OwnerPassword owner_password = OwnerPassword::ForTests)
    {
        m_application = std::make_unique<commands::Application>(m_shell, app::build_command_table());
        ::testing::internal::CaptureStdout();
        start(owner_password);
        ::testing::internal::GetCapturedStdout();
    }
};

// A log beside a current file is read into it by the first connection. One
// that completes it (a crash before the checkpoint) is kept; one from
// another copy of the file, or one left beside a backup that the user copied
// over the file by hand, would corrupt it and is moved aside, the user told
// where; the file is not written to.
TEST_F(LeftoverLogTest, ALogIsKeptOnlyWhenItBelongsToTheFile)
{
    struct Case {
        std::string name;
        // Leaves the log beside the database, with a scratch path for a copy.
        LeaveLog leave;
        // True when the log continues this very file: it must then be applied without an alert.
        // Otherwise the log is moved aside unchanged and the user is told where it is.
        bool belongs;
        // The start changes a current file no further; a backup in rollback
        // mode it then checks whole and turns to the write-ahead log.
        bool file_left_as_it_was;
        std::string kept_rows; // rows the file must hold after the start
        std::string gone_rows; // rows it must not
    };
    std::vector<Case> const cases {
        { "its own log, left by a crash before the checkpoint", leave_own_log, true, true, "own", "" },
        { "the log of a copy of the file opened elsewhere", leave_log_of_a_copy, false, true, "a", "other" },
        { "a backup of the program copied by hand over the file after a crash",
          [](auto const& database, auto const& copy) {
              // The backup is taken before the "own" rows are written, so those rows can reach the
              // restored file only through the log, which is what must not happen.
              SQLite::Database(database.string()).exec("VACUUM INTO '" + copy.string() + "'");
              auto const log = log_of_writes(database, "own");
              // Done after log_of_writes has closed its connection. The file is now the older
              // backup, while the log saved above belongs to the file that was overwritten.
              std::filesystem::copy_file(copy, database, std::filesystem::copy_options::overwrite_existing);
              write_file(database.string() + "-wal", log);
          },
          false, false, "a", "own" },
    };
    for (auto const& leftover : cases) {
        SCOPED_TRACE(leftover.name);
        remake_current_database();
        leftover.leave(database_path(), copy_by_the_program());
        // Read after the case has been set up, so these are the exact bytes the start finds.
        auto const file = testing::read_file(database_path());
        auto const log = testing::read_file(database_path().string() + "-wal");
        // The shell gathers alerts across all the cases, so one new alert shows as an increase of
        // 1.
        auto const alerts_before = m_shell.alerts().size();

        start_again();

        auto const alerts = m_shell.alerts();
        auto const moved = names_starting(folder(), "quorbel.db-wal.stale-");
        if (leftover.belongs) {
            EXPECT_TRUE(moved.empty());
            EXPECT_EQ(alerts.size(), alerts_before);
        } else {
            ASSERT_EQ(moved.size(), 1U);
            EXPECT_EQ(testing::read_file(folder() / moved.front()), log);
            ASSERT_EQ(alerts.size(), alerts_before + 1);
            EXPECT_THAT(alerts.back(), ::testing::StartsWith("Registro del database spostato: "));
            EXPECT_THAT(alerts.back(), ::testing::HasSubstr((folder() / moved.front()).string()));
            EXPECT_NE(log_text().find("Registro che non appartiene al database spostato in \""
                                      + (folder() / moved.front()).string()),
                      std::string::npos);
        }
        // Compared while the pool is still open: closing it folds a log that was kept into the
        // file, which then rightly changes.
        if (leftover.file_left_as_it_was) {
            EXPECT_EQ(testing::read_file(database_path()), file) << "nothing is written to the file";
        }
        pool().close();
        // Pages from a foreign log would leave trees that point to the wrong pages, which this
        // check reports even where the rows counted below look right.
        EXPECT_EQ(quick_check_of(database_path()), "ok");
        EXPECT_GT(rows_named(database_path(), leftover.kept_rows), 0);
        // An empty prefix would match every key in the table, so the case that has no rows to rule
        // out skips the count.
        if (!leftover.gone_rows.empty()) {
            EXPECT_EQ(rows_named(database_path(), leftover.gone_rows), 0);
        }
    }
}

// The walk that judged a leftover log went through the file as the start
// opens it: no second walk is owed in the background. A start without a log
// owes one.
TEST_F(LeftoverLogTest, TheWalkThatJudgedALogStandsForTheBackgroundCheck)
{
    using enum db::opening::WholeFileCheck;
    struct Case {
        std::string name;
        LeaveLog leave;
        db::opening::WholeFileCheck check;
    };
    std::vector<Case> const cases {
        { "no log", [](auto const&, auto const&) {}, Skipped },
        { "its own log, kept", leave_own_log, Done },
        { "the log of a copy, moved aside", leave_log_of_a_copy, Done },
    };
    for (auto const& leftover : cases) {
        SCOPED_TRACE(leftover.name);
        remake_current_database();
        leftover.leave(database_path(), copy_by_the_program());
        // A new record for each case, so that a result left from the case before cannot pass for
        // this one.
        app::StartFindings findings;
        ::testing::internal::CaptureStdout();
        auto const started = app::init_db(m_shell, {}, &findings);
        ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(started) << started.error();
        // Skipped means that the walk through the file is still owed; Done means that judging the
        // log has already paid for it.
        EXPECT_EQ(findings.whole_file_check, leftover.check);
        (*started)->pool->close();
    }
}

// With the file itself damaged as well, no choice keeps the records whole:
// the start is refused and leaves the file and its log as they were.
TEST_F(LeftoverLogTest, AForeignLogBesideADamagedFileRefusesTheStartAndTouchesNothing)
{
    // The order of the set-up matters. The copy is made while the file is whole, because VACUUM
    // INTO reads every table and would stop at the damage.
    make_current_database();
    SQLite::Database(database_path().string()).exec("VACUUM INTO '" + copy_by_the_program().string() + "'");
    SQLite::Database(copy_by_the_program().string(), SQLite::OPEN_READWRITE).exec("PRAGMA journal_mode = WAL");
    auto const log = log_of_writes(copy_by_the_program(), "other");
    damage_table(database_path(), "documents");
    // The log is placed after the damage: damage_table opens and closes the file read-write, and
    // would have read the log in and taken it away.
    write_file(database_path().string() + "-wal", log);
    auto const file = testing::read_file(database_path());
    auto const entries = testing::names_in(folder());

    ::testing::internal::CaptureStdout();
    auto const failed = app::init_db(m_shell);
    ::testing::internal::GetCapturedStdout();

    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("\"" + database_path().string() + "\" è danneggiato"), std::string::npos)
        << failed.error();
    // The last sentence of the message promises that the file was not changed; the comparisons
    // below hold the start to it.
    EXPECT_THAT(failed.error(), ::testing::EndsWith("Il file non è stato modificato."));
    EXPECT_EQ(testing::read_file(database_path()), file);
    EXPECT_EQ(testing::read_file(database_path().string() + "-wal"), log);
    EXPECT_EQ(testing::names_in(folder()), entries);
}

// A start that skipped the walk through a current file owes it: it runs
// in the background, and damage it finds is told at once, logged, and stops
// every write, which could only spread it.
TEST_F(LeftoverLogTest, DamageFoundAfterTheStartIsToldAndStopsWrites)
{
    make_current_database();
    damage_table(database_path(), "documents");
    auto const file = testing::read_file(database_path());
    // The wording of the check is kept, because the same wording at the end shows that the damage
    // is no larger than before.
    auto const verdict = quick_check_of(database_path());
    // Guards the test: the damaged page must be one that a check of the file can notice.
    ASSERT_NE(verdict, "ok");

    start_again(OwnerPassword::AsBuilt);
    // Looks for the alert every 20 milliseconds and gives up after 60 seconds of waiting; the
    // count below then fails with no alert.
    for (auto waited = std::chrono::milliseconds(0); m_shell.alerts().empty() && waited < std::chrono::seconds(60);
         waited += std::chrono::milliseconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    auto const alerts = m_shell.alerts();
    ASSERT_EQ(alerts.size(), 1U);
    EXPECT_THAT(alerts.front(),
                ::testing::StartsWith("Database danneggiato: Il database \"" + database_path().string()
                                      + "\" è danneggiato ("));
    EXPECT_THAT(alerts.front(), ::testing::HasSubstr("Ripristinare l'ultimo backup"));
    EXPECT_NE(log_text().find("[quorbel_lib][ERROR] Database \"" + database_path().string() + "\" danneggiato ("),
              std::string::npos);
    // The write goes to a table that is not damaged, so it is refused because of the alarm and not
    // because the statement met the damage.
    auto const refused = call("set_configuration", { { "key", "theme" }, { "value", "dark" } });
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().dump(), ::testing::HasSubstr("Il database è danneggiato"));
    {
        // The block gives the connection back before the pool is closed, since close() waits for
        // every connection that is lent.
        auto connection = pool().acquire();
        ASSERT_TRUE(connection);
        auto const written = (*connection)
                                 ->for_each_row("INSERT INTO configurations (key, value) VALUES ('x', 'y')",
                                                [](db::Row const&) {});
        ASSERT_FALSE(written) << "a write slipped into a read is refused too";
        EXPECT_THAT(error_message(written.error()), ::testing::HasSubstr("Il database è danneggiato"));
    }
    pool().close();
    // Even after the close, which would bring the log into the file, the bytes are the same:
    // nothing was written at any point after the damage.
    EXPECT_EQ(testing::read_file(database_path()), file);
    EXPECT_EQ(quick_check_of(database_path()), verdict) << "the damage has not spread";
}

// Damage met by any statement while the program runs is reported the same
// way, once.
TEST_F(LeftoverLogTest, DamageMetByAStatementRaisesTheAlarmOnce)
{
    // The pool is created directly, without the rest of the program, so no background check runs
    // and the alarm can come only from the statements below.
    make_current_database();
    damage_table(database_path(), "documents");
    auto pool = db::Pool::create(database_path());
    ASSERT_TRUE(pool);
    std::vector<std::string> heard;
    (*pool)->damage_alarm().listen([&](std::string const& detail) { heard.push_back(detail); });
    // Two failing reads, on connections taken in turn, to show that the listener is called for the
    // first and not again.
    for (int read = 0; read < 2; ++read) {
        auto connection = (*pool)->acquire();
        ASSERT_TRUE(connection);
        // NOT INDEXED forces a walk through the table itself. Left free, SQLite may count the rows
        // from a smaller index and never touch the damaged page.
        EXPECT_FALSE((*connection)
                         ->query<std::int64_t>("SELECT count(*) AS rows FROM documents NOT INDEXED",
                                               [](db::Row const& row) { return row.integer("rows"); }));
    }
    ASSERT_EQ(heard.size(), 1U);
    EXPECT_THAT(heard.front(), ::testing::HasSubstr("malformed"));
    // The insert touches a healthy table; it is refused because the alarm has been raised for the
    // whole pool.
    auto const write = db::with_write_transaction(**pool, [](db::WriteTransaction& transaction) -> Result<void> {
        TRY(transaction.execute("INSERT INTO configurations (key, value) VALUES ('x', 'y')"));
        return {};
    });
    ASSERT_FALSE(write);
    EXPECT_THAT(error_message(write.error()), ::testing::HasSubstr("Il database è danneggiato"));
}

// What a kill -9 of the program in the middle of its work leaves: `sql` run
// on a connection of the program's own, in a child process that then ends
// without closing it, so that its log stays as it was written.
void write_then_die(std::filesystem::path const& database, std::string const& sql)
{
    auto const child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child must leave through _exit: it runs no destructors, so the connection is never
        // closed and its log stays. Returning would let the child carry on with the rest of the
        // test.
        auto connection = db::Connection::open(database);
        ::_exit(connection && db::migrations::execute_sql(**connection, sql) ? 0 : 1);
    }
    int status = 0;
    // Waiting for the child makes sure its writes are finished before the caller reads the files.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child ends with 0 only if the connection opened and all the SQL ran, so a failed set-up
    // is noticed here.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Unlike quick_check this also compares each index with its table, so it finds an index and a
// table that come from different moments, as a wrongly replayed log could leave them.
std::string integrity_check_of(std::filesystem::path const& database)
{
    try {
        SQLite::Database db(database.string());
        return db.execAndGet("PRAGMA integrity_check").getString();
    } catch (std::exception const& error) {
        return error.what();
    }
}

// One write, a kill that keeps its log, a start that applies it and one more
// write, a clean stop: the file then holds both. A copy of the first log put
// back beside it would replay its older pages over the later write's, and
// the later record would be gone without a word.
TEST_F(LeftoverLogTest, AnEarlierLogOfTheFileIsMovedAsideAndTheLaterRecordStays)
{
    make_current_database();
    write_then_die(database_path(), "INSERT INTO configurations (key, value) VALUES ('first', '1')");
    auto const wal = database_path().string() + "-wal";
    // Saved before the next start, which applies this log and folds it into the file when it
    // stops.
    auto const earlier_log = testing::read_file(wal);
    start_again();
    ASSERT_TRUE(m_shell.alerts().empty()) << "its own log is kept";
    ASSERT_TRUE(call("set_configuration", { { "key", "later" }, { "value", "2" } }));
    pool().close();
    ASSERT_FALSE(std::filesystem::exists(wal)) << "the clean stop folded the log into the file";
    // Every frame of this log is valid and was made for this very file, so neither damage nor a
    // foreign origin gives it away: it is simply older than the file.
    write_file(wal, earlier_log);

    start_again();

    auto const moved = names_starting(folder(), "quorbel.db-wal.stale-");
    ASSERT_EQ(moved.size(), 1U);
    EXPECT_EQ(testing::read_file(folder() / moved.front()), earlier_log);
    auto const alerts = m_shell.alerts();
    // The count starts from zero, as checked after the second start, so this one alert belongs to
    // the third.
    ASSERT_EQ(alerts.size(), 1U);
    EXPECT_THAT(alerts.front(), ::testing::StartsWith("Registro del database spostato: "));
    EXPECT_NE(
        log_text().find("Registro che non appartiene al database spostato in \"" + (folder() / moved.front()).string()),
        std::string::npos);
    pool().close();
    EXPECT_EQ(integrity_check_of(database_path()), "ok");
    // The first row is there because the clean stop had already stored it in the file, not because
    // the old log was read again.
    EXPECT_EQ(rows_named(database_path(), "first"), 1);
    EXPECT_EQ(rows_named(database_path(), "later"), 1);
}

// The log of 25 writes, each of several pages, left by a kill; one byte of a
// frame in its middle changed, or the log cut there, or its header spoilt.
// SQLite replays it up to the last whole write before that point (none for
// the header) and drops the rest without a word;
// the start applies what reads, keeps a copy of the log as it found it and
// tells the user that the writes after the point may be missing.
TEST_F(LeftoverLogTest, ADamagedOrCutLogIsAppliedAsFarAsItReadsAndKeptAside)
{
    constexpr int kWrites = 25;
    // `spoil` gets the whole log and the offset at which its middle frame starts, and returns what
    // is put beside the file. `replays_some` tells whether any write before the spoilt point can
    // still be read.
    struct Case {
        std::string name;
        std::function<std::string(std::string log, std::size_t frame_start)> spoil;
        bool replays_some;
    };
    auto const flip = [](std::string log, std::size_t at) {
        // Exclusive or with a value other than zero changes the byte whatever it held before.
        log[at] = static_cast<char>(log[at] ^ 0x5a);
        return log;
    };
    // A frame is a 24-byte header followed by one page, so the first case hits byte 100 of the
    // page, and the second cuts 1000 bytes into the frame. Byte 24 of the log's own header starts
    // its checksum; with that wrong, SQLite accepts no frame at all.
    std::vector<Case> const cases {
        { "one byte changed mid-way",
          [&](std::string log, std::size_t frame_start) { return flip(std::move(log), frame_start + 24 + 100); },
          true },
        { "cut mid-way", [](std::string log, std::size_t frame_start) { return log.substr(0, frame_start + 1000); },
          true },
        { "the header's checksum changed", [&](std::string log, std::size_t) { return flip(std::move(log), 24); },
          false },
    };
    for (auto const& spoiled : cases) {
        SCOPED_TRACE(spoiled.name);
        remake_current_database();
        // With automatic checkpoints off, all 25 writes stay in the log. Each insert commits by
        // itself, so the log can be cut between them.
        std::string writes = "PRAGMA wal_autocheckpoint = 0;";
        // Each value is 16000 hex digits long, which with 4096-byte pages needs about four pages,
        // so one write fills several frames.
        for (int write = 1; write <= kWrites; ++write)
            writes += fmt::format("INSERT INTO configurations (key, value) VALUES ('d{}', hex(randomblob(8000)));",
                                  write);
        write_then_die(database_path(), writes);
        auto const wal = database_path().string() + "-wal";
        auto const log = testing::read_file(wal);
        // The log's header stores the page size as four bytes from offset 8, high byte first. The
        // last two are enough here: 0x10 and 0x00 give 4096.
        auto const page_size = (static_cast<std::size_t>(static_cast<unsigned char>(log[10])) << 8)
            | static_cast<unsigned char>(log[11]);
        // Takes off the 32-byte log header and divides by the size of a frame. With 4096-byte
        // pages a frame takes 4120 bytes, so 100 frames make a log of 32 + 412000 = 412032 bytes.
        auto const frames = (log.size() - 32) / (24 + page_size);
        ASSERT_GT(frames, 3U * kWrites) << "each write spans several frames";
        // Integer division picks the start of a whole frame: with 100 frames of 4120 bytes, the
        // one at 32 + 50 * 4120 = 206032. Writes then lie both before and after the damage.
        auto const bad = spoiled.spoil(log, 32 + (frames / 2) * (24 + page_size));
        write_file(wal, bad);
        auto const alerts_before = m_shell.alerts().size();

        start_again();

        auto const kept = names_starting(folder(), "quorbel.db-wal.unread-");
        ASSERT_EQ(kept.size(), 1U);
        // The copy kept aside must be the log as the start found it, damage included, since the
        // parts that SQLite dropped exist nowhere else.
        EXPECT_EQ(testing::read_file(folder() / kept.front()), bad);
        EXPECT_TRUE(names_starting(folder(), "quorbel.db-wal.stale-").empty());
        auto const alerts = m_shell.alerts();
        ASSERT_EQ(alerts.size(), alerts_before + 1);
        EXPECT_THAT(alerts.back(), ::testing::StartsWith("Registro del database incompleto: "));
        EXPECT_THAT(alerts.back(), ::testing::HasSubstr((folder() / kept.front()).string()));
        EXPECT_NE(log_text().find("[WARN] Registro del database danneggiato o interrotto: applicate "),
                  std::string::npos);
        pool().close();
        EXPECT_EQ(integrity_check_of(database_path()), "ok");
        auto const present = rows_named(database_path(), "d");
        // Compares two truths, not numbers: some rows must be there in the first two cases, and
        // none where the header was spoilt.
        EXPECT_EQ(present > 0, spoiled.replays_some) << present;
        EXPECT_LT(present, kWrites);
        // One insert is one commit and one row, so the number told to the user must equal the rows
        // counted in the file, 0 included.
        EXPECT_THAT(alerts.back(), ::testing::HasSubstr(fmt::format("le prime {} modifiche", present)));
    }
}

// A log that reads whole to its end is applied without a word.
TEST_F(LeftoverLogTest, AWholeLogOfAKilledProgramIsAppliedSilently)
{
    make_current_database();
    write_then_die(database_path(), "INSERT INTO configurations (key, value) VALUES ('whole', '1')");
    start_again();
    EXPECT_TRUE(m_shell.alerts().empty());
    // The dot at the end makes the prefix match both .stale- and .unread- files but not the live
    // log itself.
    EXPECT_TRUE(names_starting(folder(), "quorbel.db-wal.").empty());
    pool().close();
    EXPECT_EQ(rows_named(database_path(), "whole"), 1);
}

// A restore or a backup killed half-way leaves its staged copy, as large as
// the records, beside its target. The next start removes what is of the
// program's own naming and older than the start, and nothing else.
TEST_F(LeftoverLogTest, StagedCopiesLeftByAnInterruptedRestoreOrBackupAreRemovedAtStart)
{
    start();
    auto const backups = m_temp.path() / "backups";
    std::filesystem::create_directories(backups);
    // The stored path of the last backup is how the next start comes to look into this second
    // folder as well.
    ASSERT_TRUE(call("set_configuration",
                     { { "key", "last_db_backup_path" },
                       { "value", (backups / "quorbel_backup_2026-01-01T00-00-00.db").string() } }));
    pool().close();
    // The start compares ages, and files made just now would be too close to it, so they are dated
    // back by an hour.
    auto const an_hour_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // The time is set after the content, because writing the file renews it.
    auto const place = [&](std::filesystem::path const& path, std::filesystem::file_time_type changed) {
        write_file(path, "left");
        std::filesystem::last_write_time(path, changed);
    };
    // The names follow one pattern: a dot, the name of the target, ".part-" and six letters or
    // digits, with an optional -journal or -wal at the end.
    std::vector<std::filesystem::path> const gone {
        folder() / ".quorbel.db.part-a1B2c3",
        folder() / ".quorbel.db.part-a1B2c3-journal",
        folder() / ".quorbel.db.part-Zz9Yy8-wal",
        backups / ".quorbel_backup_2026-12-24T10-00-00.db.part-Q1w2E3",
        backups / ".quorbel_backup_2026-12-24T10-00-00.db.part-Q1w2E3-journal",
    };
    // Each name fails the pattern in one way: no leading dot, four characters for six, an unknown
    // ending, another database, the finished backup, a backup name without a time, and the main
    // database's staged name in the backup folder.
    std::vector<std::filesystem::path> const kept {
        folder() / "quorbel.db.part-a1B2c3",
        folder() / ".quorbel.db.part-a1B2",
        folder() / ".quorbel.db.part-a1B2c3.notes",
        folder() / ".other.db.part-a1B2c3",
        backups / "quorbel_backup_2026-01-01T00-00-00.db",
        backups / ".quorbel_backup_mine.db.part-Q1w2E3",
        backups / ".quorbel.db.part-Q1w2E3",
    };
    for (auto const& path : gone)
        place(path, an_hour_ago);
    for (auto const& path : kept)
        place(path, an_hour_ago);
    auto const check_folder = folder() / ".quorbel-check-Ab12Cd";
    std::filesystem::create_directories(check_folder);
    place(check_folder / "quorbel.db", an_hour_ago);
    // The folder's time is set last, since creating the file inside has just renewed it.
    std::filesystem::last_write_time(check_folder, an_hour_ago);
    auto const being_written = folder() / ".quorbel.db.part-n0w123";
    // A time in the future stands for a copy that another operation is still writing: its name
    // fits, but it is not older than the start.
    place(being_written, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    auto const linked = folder() / ".quorbel.db.part-L1nk00";
    // The link's name fits the pattern, but a link is not a staged copy. Both the link and the
    // backup it points to must stay.
    std::filesystem::create_symlink(backups / "quorbel_backup_2026-01-01T00-00-00.db", linked);

    start_again();

    for (auto const& path : gone) {
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
        EXPECT_NE(log_text().find("Copia provvisoria di un'operazione interrotta rimossa: \"" + path.string()),
                  std::string::npos)
            << path;
    }
    EXPECT_FALSE(std::filesystem::exists(check_folder));
    for (auto const& path : kept)
        EXPECT_EQ(testing::read_file(path), "left") << path;
    EXPECT_TRUE(std::filesystem::exists(being_written)) << "not older than the start";
    EXPECT_TRUE(std::filesystem::is_symlink(linked));
    EXPECT_TRUE(std::filesystem::exists(database_path()));
}

// A second program on the same data folder would judge the first's log as
// a leftover and share its records behind its back: it is refused before it
// touches anything, and the first goes on.
TEST_F(LeftoverLogTest, ASecondStartOnTheSameDataFolderIsRefused)
{
    start();
    ASSERT_TRUE(call("set_configuration", { { "key", "first" }, { "value", "1" } }));
    auto const wal = database_path().string() + "-wal";
    auto const log = testing::read_file(wal);
    // Recorded while the first program runs, with its log and other companions in place, so that a
    // single file added or removed by the second start shows.
    auto const entries = testing::names_in(folder());

    // The second program: another process, as a second start of the program is.
    auto const expected = "Quorbel è già in esecuzione con la cartella dei dati \"" + folder().string()
        + "\": usare la finestra già aperta.";
    auto const child = ::fork();
    ASSERT_GE(child, 0);
    // The child ends through _exit, so the first program's objects, copied into it by the fork,
    // are not destroyed there and do not touch the database on their way out.
    if (child == 0) {
        commands::Application second(m_shell, app::build_command_table());
        auto const refused = app::setup(second);
        ::_exit(refused ? 1 : refused.error() == expected ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The exit code carries the child's verdict, because a failed expectation inside the child
    // would not reach the parent's test result.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: it started, 2: it failed otherwise";
    EXPECT_EQ(testing::names_in(folder()), entries);
    EXPECT_EQ(testing::read_file(wal), log);
    ASSERT_TRUE(call("set_configuration", { { "key", "after" }, { "value", "2" } })) << "the first goes on";
    pool().close();
    EXPECT_EQ(rows_named(database_path(), "first"), 1);
    EXPECT_EQ(rows_named(database_path(), "after"), 1);
}

// The header damaged while every open connection still holds the pages it
// read before: the first new connection meets it, and it is reported.
TEST_F(LeftoverLogTest, DamageMetByANewConnectionRaisesTheAlarm)
{
    make_current_database();
    auto pool = db::Pool::create(database_path());
    ASSERT_TRUE(pool);
    std::vector<std::string> heard;
    (*pool)->damage_alarm().listen([&](std::string const& detail) { heard.push_back(detail); });
    // This connection stays lent, so the next acquire() cannot be served with it and with the
    // pages it has already read.
    auto const held = (*pool)->acquire();
    ASSERT_TRUE(held);
    {
        // Opened for reading and writing so that the file is not cut to zero length. The 16 bytes
        // cover just the text by which SQLite recognises its files.
        std::fstream file(database_path(), std::ios::in | std::ios::out | std::ios::binary);
        file.write("not a database!!", 16);
    }
    EXPECT_FALSE((*pool)->acquire());
    ASSERT_EQ(heard.size(), 1U);
    EXPECT_TRUE((*pool)->refuses_writes());
}

// Writers waiting together are committed together; once one of them meets
// the damage, the others' writes are refused too, not committed with it.
TEST_F(LeftoverLogTest, AWriteGroupStopsAtTheDamageOneOfItsWritesMeets)
{
    // The order has to be certain: one transaction holds the write lock, the read that meets the
    // damage queues first and the harmless write second, so that both are waiting when the lock
    // comes free.
    make_current_database();
    damage_table(database_path(), "documents");
    auto created = db::Pool::create(database_path());
    ASSERT_TRUE(created);
    auto& pool = **created;
    std::promise<void> holding;
    std::promise<void> release;
    auto holder = std::async(std::launch::async, [&] {
        // Signals that it is inside the transaction and then blocks there, keeping the others in
        // the queue until the test lets it go.
        return db::with_write_transaction(pool, [&](db::WriteTransaction&) -> Result<void> {
            holding.set_value();
            release.get_future().wait();
            return {};
        });
    });
    holding.get_future().wait();
    // Returns once the queue has reached the given length, so the next writer is sure to stand
    // behind this one. The future is handed back for its result.
    auto const queue_behind = [&](std::size_t waiting, auto write) {
        auto queued = std::async(std::launch::async,
                                 [&pool, write] { return db::with_write_transaction(pool, write); });
        while (pool.write_queue().waiting() < waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return queued;
    };
    auto meets_damage = queue_behind(1, [](db::WriteTransaction& transaction) -> Result<void> {
        // The error that the read meets is returned from the transaction, which therefore fails as
        // a whole. NOT INDEXED keeps the count from using an index and missing the damage.
        TRY(static_cast<db::Connection&>(transaction)
                .query<std::int64_t>("SELECT count(*) AS rows FROM documents NOT INDEXED",
                                     [](db::Row const& row) { return row.integer("rows"); }));
        return {};
    });
    auto plain = queue_behind(2, [](db::WriteTransaction& transaction) -> Result<void> {
        TRY(transaction.execute("INSERT INTO configurations (key, value) VALUES ('after', '1')"));
        return {};
    });
    release.set_value();
    // The holder had its turn before the damage was met, so its own transaction still succeeds.
    EXPECT_TRUE(holder.get());
    EXPECT_FALSE(meets_damage.get());
    auto const refused = plain.get();
    ASSERT_FALSE(refused);
    EXPECT_THAT(error_message(refused.error()), ::testing::HasSubstr("Il database è danneggiato"));
    pool.close();
    // Counted after the pool is closed: the harmless write has neither been committed with the
    // group nor left in the log.
    EXPECT_EQ(rows_named(database_path(), "after"), 0);
}

// A leaf page of `table` overwritten in place, as a failing disk or another
// program would, while the program has the file open; then another
// program's write, after which every connection reads the file again
// instead of the pages it keeps in memory.
void damage_page_in_place(std::filesystem::path const& database, std::string const& table)
{
    std::int64_t page = 0;
    std::int64_t page_size = 0;
    {
        SQLite::Database db(database.string(), SQLite::OPEN_READWRITE);
        // Moves the log into the file and empties it. Otherwise a newer copy of the page could
        // remain in the log, and readers would take that one and never see the damage.
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        // dbstat lists the pages of each table. Taken in page order, offset 3 is the fourth leaf,
        // so the table needs at least four; rows sit in leaves, so a full read is sure to reach
        // it.
        page = db.execAndGet("SELECT pageno FROM dbstat WHERE name = '" + table
                             + "' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 3")
                   .getInt64();
        page_size = db.execAndGet("PRAGMA page_size").getInt64();
    }
    {
        // Writes into the existing file without cutting it, because the program holds this same
        // file open.
        std::fstream file(database, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp((page - 1) * page_size);
        auto const damage = random_bytes(static_cast<std::size_t>(page_size));
        file.write(damage.data(), static_cast<std::streamsize>(damage.size()));
    }
    // Setting the names to themselves changes no value but still commits, and the commit is what
    // tells other connections that their pages in memory are out of date.
    SQLite::Database(database.string(), SQLite::OPEN_READWRITE).exec("UPDATE users SET first_name = first_name");
}

// A page damaged under the running program, after its background check
// passed: the first statement that reads it tells the user, as a damaged
// file is told at start, logs it and stops every write.
TEST_F(LeftoverLogTest, DamageMetWhileRunningIsToldAndStopsWrites)
{
    make_current_database();
    start_again(OwnerPassword::AsBuilt);
    // The background check must finish first: if it were still running it could find the damage
    // itself, and the test would not show that a statement reports it.
    for (auto waited = std::chrono::milliseconds(0);
         log_text().find("Controllo di integrità in background: ok") == std::string::npos
         && waited < std::chrono::seconds(60);
         waited += std::chrono::milliseconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop above also ends when its time runs out, so the message is checked once more.
    ASSERT_NE(log_text().find("Controllo di integrità in background: ok"), std::string::npos);
    damage_page_in_place(database_path(), "configurations");
    // Damaging the page raises nothing by itself; the alert has to come from the read that
    // follows.
    ASSERT_TRUE(m_shell.alerts().empty());

    // Reads the whole configurations table and so reaches the damaged leaf.
    auto const read = call("get_configurations");

    ASSERT_FALSE(read);
    auto const alerts = m_shell.alerts();
    ASSERT_EQ(alerts.size(), 1U);
    EXPECT_THAT(alerts.front(),
                ::testing::StartsWith("Database danneggiato: Il database \"" + database_path().string()
                                      + "\" è danneggiato ("));
    EXPECT_NE(log_text().find("[quorbel_lib][ERROR] Database \"" + database_path().string() + "\" danneggiato ("),
              std::string::npos);
    auto const refused = call("set_configuration", { { "key", "theme" }, { "value", "dark" } });
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().dump(), ::testing::HasSubstr("Il database è danneggiato"));
}

std::filesystem::perms mode_of(std::filesystem::path const& path)
{
    // The mask keeps the permission bits alone, with the set-id and sticky bits among them, so a
    // comparison with the expected mode is exact.
    return std::filesystem::status(path).permissions() & std::filesystem::perms::mask;
}

// The umask belongs to the whole process, so the destructor puts it back even when a failed
// assertion leaves the test early; later tests would otherwise create files under it.
struct UmaskFor {
    mode_t const previous;
    // umask() returns the mask it replaces, so one call both sets the new one and saves the old.
    explicit UmaskFor(mode_t mask)
        : previous(::umask(mask))
    {
    }
    ~UmaskFor() { ::umask(previous); }
};

// Under the usual umask 022 everything the program makes in its data folder
// would be readable by every user of the machine; a folder or file an earlier
// version left that way is narrowed at the next start.
TEST_F(DatabaseStartTest, DataFolderAndItsFilesAreTheUsersAloneUnderUmask022)
{
    using enum std::filesystem::perms;
    // The expected modes are 0700 for folders and 0600 for files. Under umask 022 ordinary
    // creation would give 0755 and 0644, so the program has to narrow them itself.
    auto const folder = owner_all;
    auto const file = owner_read | owner_write;
    UmaskFor const usual_umask(022);
    auto const data_dir = database_path().parent_path();
    auto const log_file = m_shell.log_dir() / logging::kLogFileName;
    // Logging is restarted along with the database, because the log's folder and file are among
    // the things whose modes a start must set.
    auto const restart = [&] {
        logging::stop();
        EXPECT_TRUE(logging::start(m_shell.log_dir()));
        ::testing::internal::CaptureStdout();
        auto started = app::init_db(m_shell);
        ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(started) << started.error();
        return std::move(started).value();
    };
    // The order counts: the second round widens the folders and files that the first round made.
    for (bool const left_wide : { false, true }) {
        SCOPED_TRACE(left_wide ? "left readable by all by an earlier version" : "first start");
        if (left_wide) {
            std::filesystem::permissions(data_dir, folder | group_read | group_exec | others_read | others_exec);
            std::filesystem::permissions(m_shell.log_dir(),
                                         folder | group_read | group_exec | others_read | others_exec);
            std::filesystem::permissions(database_path(), file | group_read | others_read);
            std::filesystem::permissions(log_file, file | group_read | others_read);
        } else {
            // Logging stops before its folder is removed, so the new start writes to a new file
            // and not to one that has been deleted but is still open.
            logging::stop();
            std::filesystem::remove_all(data_dir);
        }
        auto const state = restart();
        ASSERT_TRUE(state);
        // A write makes sure that the log and its index exist to be examined. It updates on
        // conflict because the second round finds the key the first one stored.
        EXPECT_TRUE(db::with_write_transaction(*state->pool, [](db::WriteTransaction& transaction) {
            return transaction.execute("INSERT INTO configurations (key, value) VALUES ('theme', 'x') "
                                       "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
        }));
        EXPECT_EQ(mode_of(data_dir), folder);
        EXPECT_EQ(mode_of(m_shell.log_dir()), folder);
        EXPECT_EQ(mode_of(log_file), file);
        EXPECT_EQ(mode_of(database_path()), file);
        // Looked at while the pool is open, since the last close removes both files.
        for (auto const* suffix : { "-wal", "-shm" }) {
            SCOPED_TRACE(suffix);
            auto companion = database_path();
            companion += suffix;
            ASSERT_TRUE(std::filesystem::exists(companion));
            EXPECT_EQ(mode_of(companion), file);
        }
        // The next round changes the modes and starts again on the same file, so this round's
        // connections have to be gone.
        state->pool->close();
    }
}

TEST_F(CoreTest, MigrationsAreIdempotent)
{
    start();
    ASSERT_TRUE(db::migrations::run_migrations(pool()));
    ASSERT_TRUE(db::migrations::run_migrations(pool()));
    auto connection = pool().acquire();
    ASSERT_TRUE(connection);
    // Once the version is 2, run_migrations has no step left to run, so the SQL is also run
    // directly. That shows that the statements themselves accept the table being there already.
    EXPECT_TRUE(db::migrations::execute_sql(**connection, db::migrations::kMigrations[1]));
    EXPECT_EQ(user_version(database_path()), 2);
}

TEST_F(CoreTest, SixthCallerWaitsAndTimesOut)
{
    start();
    // The held connections stay in the vector, so none goes back to the pool; with five lent, the
    // pool has none left for the next caller.
    std::vector<db::PooledConnection> held;
    for (int i = 0; i < 5; ++i)
        held.push_back(*pool().acquire());

    auto const failed = pool().acquire();
    ASSERT_FALSE(failed);
    // The caller gets a general message about a failed read, while the real cause, the timeout,
    // goes to the log.
    EXPECT_EQ(error_message(failed.error()), "Si è verificato un errore di lettura nella base di dati");
    EXPECT_NE(log_text().find("Errore database: pool timed out while waiting for an open connection"),
              std::string::npos);

    // A waiting caller gets the first connection given back.
    auto waiter = std::async(std::launch::async, [&] { return pool().acquire().has_value(); });
    // Gives the other thread time to start waiting, so that the connection returned next goes to a
    // caller already in the queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Destroying the last element gives its connection back to the pool.
    held.pop_back();
    EXPECT_TRUE(waiter.get());
}

TEST_F(CoreTest, ClosedPoolRefusesEveryHolderAndWaitsForLentConnections)
{
    start();
    // Held through a pointer so that the test can give the connection back at a chosen moment with
    // reset().
    auto lent = std::make_unique<db::PooledConnection>(*pool().acquire());
    auto closing = std::async(std::launch::async, [&] { pool().close(); });
    // After 100 milliseconds close() must still be waiting for the lent connection; a close that
    // had returned would have the future ready.
    EXPECT_EQ(closing.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    lent.reset();
    closing.get();
    auto const refused = pool().acquire();
    ASSERT_FALSE(refused);
    EXPECT_NE(log_text().find("attempted to acquire a connection on a closed pool"), std::string::npos);
}

// An answered write survives a power cut only when its commit synced the
// log; the library's built-in default must not decide that.
TEST_F(CoreTest, EveryConnectionSyncsEachCommit)
{
    start();
    // FULL is 2 in SQLite's numbering of this setting. NORMAL, 1, does not sync the log at each
    // commit in write-ahead mode.
    constexpr std::int64_t kFull = 2;
    // Gives -1 when the query fails or returns no row, a value that no mode has, so a failure
    // cannot pass as FULL.
    auto const synchronous = [](db::Connection& connection) {
        auto const mode = connection.query_optional<std::int64_t>(
            "SELECT synchronous AS mode FROM pragma_synchronous",
            [](db::Row const& row) { return row.integer("mode"); });
        return mode && *mode ? **mode : -1;
    };
    // Each reader is kept, so the next acquire() has to hand out a different connection.
    std::vector<db::PooledConnection> readers;
    for (int i = 0; i < 3; ++i) {
        readers.push_back(*pool().acquire());
        EXPECT_EQ(synchronous(*readers.back()), kFull) << "reader " << i;
    }
    // The setting belongs to each connection, so the one used for writing is asked from inside a
    // transaction.
    auto const writer = db::with_write_transaction(
        pool(), [&](db::WriteTransaction& transaction) -> Result<std::int64_t> { return synchronous(transaction); });
    ASSERT_TRUE(writer);
    EXPECT_EQ(*writer, kFull);
}

// The start's upgrade changes the schema on one connection while another,
// opened meanwhile, has read it: every connection the pool lends afterwards
// runs its statements on the upgraded schema.
TEST_F(CoreTest, EveryConnectionServesTheSchemaTheStartUpgraded)
{
    start();
    std::vector<db::PooledConnection> lent;
    // Holding all five, the most the pool lends, makes sure that each connection is tested and not
    // the same one five times.
    for (int i = 0; i < 5; ++i) {
        lent.push_back(*pool().acquire());
        auto& connection = *lent.back();
        // Takes the write lock, which one connection at a time can hold, so the rollback below has
        // to come before the next round.
        ASSERT_TRUE(connection.begin_immediate()) << "connection " << i;
        // Whether or not a row matches, SQLite must compile the delete against the table, its
        // indexes and its triggers, and a connection with an outdated view of the schema would
        // fail there.
        auto const deleted = connection.for_each_row("DELETE FROM lots_rejected WHERE id = 0", [](db::Row const&) {});
        EXPECT_TRUE(deleted) << "connection " << i << " " << (deleted ? "" : deleted.error().debug());
        ASSERT_TRUE(connection.rollback());
    }
}

TEST_F(CoreTest, ForeignKeysAreEnforcedAndFailedTransactionsRollBack)
{
    start();
    // No user has id 999, so the insert succeeds only if SQLite is not enforcing foreign keys;
    // enforcement has to be switched on for each connection.
    auto const orphan = db::with_write_transaction(pool(), [](db::WriteTransaction& transaction) {
        return audit_log_repository::insert(transaction, "sales", 1, "INSERT", 999);
    });
    ASSERT_FALSE(orphan);
    EXPECT_NE(log_text().find("FOREIGN KEY constraint failed"), std::string::npos);

    // This insert is valid. The error returned after it must undo it, since a transaction is
    // committed only when its function succeeds.
    auto const failed = db::with_write_transaction(pool(), [](db::WriteTransaction& transaction) -> Result<void> {
        TRY(audit_log_repository::insert(transaction, "sales", 1, "INSERT", 1));
        return std::unexpected(AppError::validation("stop"));
    });
    ASSERT_FALSE(failed);
    auto connection = pool().acquire();
    auto const rows = audit_log_repository::get_all(**connection);
    ASSERT_TRUE(rows);
    // An empty table proves both parts: the orphan was never stored, and the valid row went away
    // with its transaction.
    EXPECT_TRUE(rows->empty());
}

} // namespace
} // namespace quorbel
