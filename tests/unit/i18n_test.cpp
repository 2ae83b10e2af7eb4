/*
 * Drives the translation commands through the shell the way a client would: load the locale files,
 * look strings up, change the language. The fixture writes a small resource directory, then starts
 * the core against it, so files and the system locale must be in place before start() runs. The
 * tests share the loaded table and the current locale inside the started core, and check results
 * through replies, the log, the database and emitted events. The last test checks directory
 * resolution alone and needs no core.
 */
#include "services/translation_service.hpp"
#include "support/test_database.hpp"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <fstream>

namespace quorbel {
namespace {

using commands::Json;
using testing::CoreTest;

class I18nTest : public CoreTest {
protected:
    void SetUp() override
    {
        // An ofstream does not create missing directories, so this has to come before the first
        // write_locale().
        std::filesystem::create_directories(locales());
        m_shell.set_resource_dir(m_temp.path() / "resources");
        write_locale("it.json", R"({"greeting": "Ciao", "empty": ""})");
        write_locale("en.json", R"({"greeting": "Hello"})");
        write_locale("notes.txt", "not a locale");
        // The upper-case extension must be skipped: the load test expects a table without an "EN"
        // entry.
        write_locale("EN.JSON", "{}");
        std::filesystem::create_directories(m_temp.path() / "template");
        start_with_built_template();
    }

    std::filesystem::path locales() const { return m_temp.path() / "resources" / "locales"; }
    void write_locale(std::string const& name, std::string const& text) const
    {
        std::ofstream(locales() / name) << text;
    }

    void start_with_built_template()
    {
        auto const template_dir = m_temp.path() / "resources" / "src" / "db";
        std::filesystem::create_directories(template_dir);
        std::filesystem::copy_file(testing::built_resource_dir() / "src/db/quorbel-empty-db.sqlite3",
                                   template_dir / "quorbel-empty-db.sqlite3");
        // Set before start(), and the source of the default language: lookups give "Ciao" without
        // any set_locale call.
        m_shell.set_system_locale_name("it_IT.UTF-8");
        ::testing::internal::CaptureStdout();
        // Whatever start() prints is captured and dropped, which keeps the test output readable.
        start();
        ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(I18nTest, LoadReadsOnlyJsonFilesAndLookupsFallBackToTheKey)
{
    EXPECT_EQ(call("get_available_locales"), Json::array());
    // Nothing is loaded yet, so the lookup has no table to search and returns the key itself.
    EXPECT_EQ(call("get_locale_string", { { "key", "greeting" } }), Json("greeting"));

    auto const table = call("load_translations");
    ASSERT_TRUE(table) << table.error().dump();
    EXPECT_EQ(*table,
              (Json { { "en", { { "greeting", "Hello" } } }, { "it", { { "empty", "" }, { "greeting", "Ciao" } } } }));
    EXPECT_NE(log_text().find("[quorbel_lib::commands::i18n][INFO] Loading translations...\n"), std::string::npos);

    EXPECT_EQ(call("get_available_locales"), (Json { "en", "it" }));
    EXPECT_EQ(call("get_locale_string", { { "key", "greeting" } }), Json("Ciao"));
    // An empty translation counts as found. Just a key absent from the table falls back to its own
    // name.
    EXPECT_EQ(call("get_locale_string", { { "key", "empty" } }), Json(""));
    EXPECT_EQ(call("get_locale_string", { { "key", "missing" } }), Json("missing"));
}

TEST_F(I18nTest, OneBadFileFailsTheLoadAndKeepsThePreviousTable)
{
    ASSERT_TRUE(call("load_translations"));
    // Valid JSON, but the value is a number, not a string. The two good files beside it do not
    // save the load, and the table from the first load stays in use.
    write_locale("fr.json", R"({"a": 1})");
    auto const failed = call("load_translations");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().is_string());
    EXPECT_NE(log_text().find("[quorbel_lib::commands::i18n][ERROR] Entry error "), std::string::npos);
    EXPECT_EQ(call("get_available_locales"), (Json { "en", "it" }));

    write_locale("fr.json", R"({"a": )");
    EXPECT_FALSE(call("load_translations"));
    std::filesystem::remove(locales() / "fr.json");
    // The text reaches LAN clients too: it names the file, not where it lies.
    std::filesystem::create_directory(locales() / "fr.json");
    // A directory with a .json name passes the name filter but cannot be read as a file, which
    // provokes a read failure without touching permissions.
    EXPECT_EQ(translation_service::read_locale_dir(locales()).error(), "cannot read fr.json");
    std::filesystem::remove(locales() / "fr.json");
    std::filesystem::remove(locales() / "it.json");
    std::filesystem::remove(locales() / "en.json");
    // No files at all is a success with an empty table, and that table does replace the previous
    // one.
    EXPECT_EQ(call("load_translations"), Json::object());
    EXPECT_EQ(call("get_available_locales"), Json::array());
}

TEST_F(I18nTest, SetLocaleStoresTheCodeAndAnnouncesIt)
{
    ASSERT_TRUE(call("load_translations"));
    // No "xx" file exists, yet the code is accepted and stored; lookups then return the key.
    EXPECT_EQ(call("set_locale", { { "locale", "xx" } }), Json(nullptr));
    EXPECT_EQ(call("get_locale"), Json("xx"));
    EXPECT_EQ(call("get_locale_string", { { "key", "greeting" } }), Json("greeting"));

    SQLite::Database db(database_path().string());
    SQLite::Statement row(db, "SELECT value, data_type FROM configurations WHERE key = 'quorbel_language_desktop'");
    ASSERT_TRUE(row.executeStep());
    EXPECT_EQ(row.getColumn(0).getString(), "xx");
    EXPECT_EQ(row.getColumn(1).getString(), "string");

    auto const events = m_shell.events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].event, "i18n:locale_changed");
    EXPECT_TRUE(events[0].label.empty());
    EXPECT_EQ(events[0].payload, Json("xx"));
}

TEST_F(I18nTest, SetLocaleStillAnnouncesWhenTheSettingCannotBeStored)
{
    // SQLiteCpp opens read-only by default, so the write flag is needed for the drop. The
    // temporary connection closes at the end of the statement, before set_locale writes.
    SQLite::Database(database_path().string(), SQLite::OPEN_READWRITE).exec("DROP TABLE configurations");
    EXPECT_EQ(call("set_locale", { { "locale", "en" } }), Json(nullptr));
    EXPECT_EQ(call("get_locale"), Json("en"));
    EXPECT_NE(log_text().find("Failed to save desktop locale: Database error"), std::string::npos);
    EXPECT_EQ(m_shell.events().size(), 1U);
}

TEST(LocalesDirTest, PrefersTheInstalledDirAndFallsBackToTheSourceTree)
{
    testing::TempDir resources;
    EXPECT_EQ(translation_service::resolve_locales_dir(resources.path()).filename(), "locales");
    // The fallback path also ends in "locales", so the name alone would not show which directory
    // was chosen.
    EXPECT_NE(translation_service::resolve_locales_dir(resources.path()), resources.path() / "locales");
    std::filesystem::create_directories(resources.path() / "locales");
    EXPECT_EQ(translation_service::resolve_locales_dir(resources.path()), resources.path() / "locales");
}

} // namespace
} // namespace quorbel
