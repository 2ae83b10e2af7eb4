/*
 * Checks how settings are stored in and read from the configurations table, and how the desktop
 * language is chosen at start-up. The tests start the program, change settings through page
 * commands or the service, and then compare the answers with the row found in the database file.
 * That row is read over a separate connection, so what counts is what was committed. Dropping the
 * table stands in for a database failure, which shows the fallback values, the text given to the
 * page and the lines logged.
 */
#include "app/setup.hpp"
#include "services/configuration_service.hpp"
#include "support/test_database.hpp"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

namespace quorbel {
namespace {

using commands::Json;
using testing::CoreTest;

struct StoredRow {
    std::string value;
    std::string data_type;
};

class ConfigurationTest : public CoreTest {
protected:
    std::optional<StoredRow> row(std::string const& key) const
    {
        // SQLiteCpp opens read-only unless told otherwise, so looking at a row cannot change it. A
        // missing key gives nullopt, which differs from a row holding an empty value.
        SQLite::Database db(database_path().string());
        SQLite::Statement query(db, "SELECT value, data_type FROM configurations WHERE key = ?");
        query.bind(1, key);
        if (!query.executeStep())
            return std::nullopt;
        return StoredRow { query.getColumn(0).getString(), query.getColumn(1).getString() };
    }

    void write(std::string const& sql) const
    {
        // Without the create flag a wrong path throws instead of making a new, empty database. The
        // connection closes at the end of the statement.
        SQLite::Database(database_path().string(), SQLite::OPEN_READWRITE).exec(sql);
    }
};

TEST_F(ConfigurationTest, SetReplacesTheRowAsIntegerAndListsEveryRow)
{
    start();
    write("DELETE FROM configurations");
    auto const empty = call("get_configurations");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, Json::array());

    // Stored as a string first, so that the type seen after the command shows the whole row was
    // replaced, not just its value.
    ASSERT_TRUE(configuration_service::set_string(pool(), "theme", "light"));
    EXPECT_EQ(row("theme")->data_type, "string");
    auto const stored = call("set_configuration", { { "key", "theme" }, { "value", "" } });
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, Json("OK"));
    EXPECT_EQ(row("theme")->value, "");
    EXPECT_EQ(row("theme")->data_type, "integer");

    auto const listed = call("get_configurations");
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1U);
    auto const& only = (*listed)[0];
    EXPECT_EQ(only["key"], Json("theme"));
    EXPECT_EQ(only["data_type"], Json("integer"));
    EXPECT_TRUE(only["updated_at"].is_string());
}

// One start-up: `stored` is the setting beforehand, with nullopt for no row, and `stored_after` is
// what the row must hold once the language was asked for.
struct LanguageCase {
    std::optional<std::string> stored;
    std::string system_locale;
    std::string language;
    std::optional<std::string> stored_after;
};

TEST_F(ConfigurationTest, StartUpLanguageRule)
{
    start();
    // A stored language wins over the locale and keeps its surrounding spaces in the row, Unicode
    // ones included. A blank one counts as unset: "   " with pt_BR.UTF-8 gives "pt" and stores it.
    // A locale that names no language gives "it".
    std::vector<LanguageCase> const cases {
        { "  en  ", "de_CH.UTF-8", "en", "  en  " },
        { "\u00A0fr\u3000", "", "fr", "\u00A0fr\u3000" },
        { "   ", "pt_BR.UTF-8", "pt", "pt" },
        { std::nullopt, "sr_RS@latin", "sr", "sr" },
        { std::nullopt, "EN-us", "en", "en" },
        { std::nullopt, "C.UTF-8", "it", "it" },
        { std::nullopt, "", "it", "it" },
    };
    for (auto const& language : cases) {
        write("DELETE FROM configurations");
        if (language.stored) {
            ASSERT_TRUE(configuration_service::set_string(pool(), "quorbel_language_desktop", *language.stored));
        }
        EXPECT_EQ(configuration_service::get_desktop_language(pool(), language.system_locale), language.language)
            << language.system_locale;
        EXPECT_EQ(row("quorbel_language_desktop")->value, language.stored_after);
    }
}

TEST_F(ConfigurationTest, UnreadableLanguageSettingGivesItalianWithoutStoring)
{
    start();
    write("DROP TABLE configurations");
    // The locale alone would give "de", so "it" shows that a failed read does not fall through to
    // the locale.
    EXPECT_EQ(configuration_service::get_desktop_language(pool(), "de_DE"), "it");
    EXPECT_NE(log_text().find("Errore database: "), std::string::npos);
}

TEST_F(ConfigurationTest, SetupRegistersTheDesktopLanguage)
{
    // Set before the start, because the language is registered during setup.
    m_shell.set_system_locale_name("de_AT.UTF-8");
    start();
    EXPECT_EQ(call("get_locale"), Json("de"));
    EXPECT_NE(log_text().find("[quorbel_lib][INFO] Setup completato correttamente! Lingua desktop: de\n"),
              std::string::npos);
    EXPECT_EQ(m_shell.main_window_title(), "Quorbel - Tracciabilità Alimentare 4.5.4");
}

TEST_F(ConfigurationTest, AutostartValueIsReadAsStored)
{
    start();
    act_as_owner();
    EXPECT_EQ(app::read_lan_autostart(pool()), "");
    // The leading space must survive, unlike in the language rule, where spaces are trimmed.
    ASSERT_TRUE(call("set_configuration", { { "key", "lan_server_autostart" }, { "value", " 1" } }));
    EXPECT_EQ(app::read_lan_autostart(pool()), " 1");
    write("DROP TABLE configurations");
    EXPECT_EQ(app::read_lan_autostart(pool()), "");
}

TEST_F(ConfigurationTest, DatabaseFailureReachesThePageAsTheDatabaseText)
{
    start();
    write("DROP TABLE configurations");
    auto const failed = call("get_configurations");
    ASSERT_FALSE(failed);
    // The page gets a general sentence, while the details of the failure go to the log.
    EXPECT_EQ(failed.error(), Json("Si è verificato un errore di lettura nella base di dati"));
    auto const log = log_text();
    EXPECT_NE(log.find("[quorbel_lib::errors][ERROR] Errore database: "), std::string::npos);
    EXPECT_NE(
        log.find("[quorbel_lib::commands::configuration_commands][ERROR] Failed to load configurations: Database("),
        std::string::npos);
}

} // namespace
} // namespace quorbel
