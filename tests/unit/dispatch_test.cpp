/*
 * Checks what surrounds a command: finding it by name, reading its arguments, wrapping its outcome
 * for the page, and naming its failures in the log. Several tests send a name and Json arguments
 * through the fixture's `call` and compare the answer or the exact refusal text. Whether `start`
 * has run matters: without it there is no state, which two of the fixture's tests use on purpose.
 * The envelope and log prefix tests need no core and run without the fixture.
 */
#include "commands/command_support.hpp"
#include "support/test_database.hpp"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using commands::Json;
using testing::CoreTest;

struct RefusedCall {
    std::string name;
    Json arguments;
    std::string rejection;
};

// What the shells hand the page: the envelope a document of the answer
// dumps, with a ready text put in as it is.
TEST(SettledCallTest, TheEnvelopeIsTheDocumentsDump)
{
    // Prints without indentation, keeps non-ASCII characters as UTF-8, and puts the replacement
    // character where bytes are invalid; with the default strict handler such a string would
    // throw.
    auto const dumped = [](Json const& envelope) {
        return envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    // Holds what printing can get wrong: a two-byte character, a quote, a backslash, a newline, a
    // control character, and a lone \xc3, the first half of a character whose second byte is
    // absent.
    Json const value { { "nome", "caff\xc3\xa8 \" \\ \n \x01" },
                       { "cut", "x \xc3" },
                       { "n", { 1, 2.5, nullptr, true } } };
    struct Case {
        commands::CommandResult result;
        std::string text;
    };
    // The same value goes in once as a document and once as ready text, and both have to give the
    // same envelope. The literal texts also fix the order of keys, `ok` before `value` or `error`.
    std::vector<Case> const cases {
        { Json(nullptr), R"({"ok":true,"value":null})" },
        { Json("linux"), R"({"ok":true,"value":"linux"})" },
        { value, dumped({ { "ok", true }, { "value", value } }) },
        { commands::JsonText(dumped(value)), dumped({ { "ok", true }, { "value", value } }) },
        { commands::JsonText("[]"), R"({"ok":true,"value":[]})" },
        { std::unexpected(Json("Nessun utente autenticato")), R"({"ok":false,"error":"Nessun utente autenticato"})" },
        { std::unexpected(Json { { "message", "a \xc3" } }),
          dumped({ { "ok", false }, { "error", { { "message", "a \xc3" } } } }) },
    };
    for (auto const& [result, text] : cases)
        EXPECT_EQ(commands::settled_call_text(result), text);
}

TEST_F(CoreTest, PlatformIsAnsweredAtOnceWhateverTheArguments)
{
    // No `start` here: this command is answered without state, and even null arguments do not stop
    // it.
    for (auto const& arguments : { Json::object(), Json { { "x", 1 } }, Json(nullptr) }) {
        auto const answer = call("get_platform", arguments);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, Json("linux"));
    }
}

TEST_F(CoreTest, BridgeRefusesUnknownNamesAndUnreadableArguments)
{
    // With state and a user in place, the refusals below can come from the name or the arguments
    // alone.
    start();
    act_as_owner();
    std::string const bad_id = "invalid args `id` for command `get_user_by_id`: ";
    // Names match exactly: another case, a trailing space, one letter less or one more is a
    // different command. Null arguments count as an object without keys, so they give the same
    // text as an empty one. Values are not converted: "1" and 1.5 are refused for an integer, 5
    // for a string.
    std::vector<RefusedCall> const cases {
        { "Login", Json::object(), "Command Login not found" },
        { "login ", Json::object(), "Command login  not found" },
        { "logi", Json::object(), "Command logi not found" },
        { "loginn", Json::object(), "Command loginn not found" },
        { "get_user_by_id", Json::object(), bad_id + "command get_user_by_id missing required key id" },
        { "get_user_by_id", Json(nullptr), bad_id + "command get_user_by_id missing required key id" },
        { "get_user_by_id", Json { { "id", "1" } }, bad_id + "invalid type: string \"1\", expected i64" },
        { "get_user_by_id", Json { { "id", 1.5 } }, bad_id + "invalid type: floating point `1.5`, expected i64" },
        { "get_user_by_id", Json { { "id", nullptr } }, bad_id + "invalid type: null, expected i64" },
        { "set_configuration", Json { { "key", "theme" } },
          "invalid args `value` for command `set_configuration`: command set_configuration missing required key "
          "value" },
        { "insert_user", Json { { "user", Json { { "id", 0 } } } },
          "invalid args `user` for command `insert_user`: missing field `nick_name`" },
        { "login", Json { { "nick", 5 }, { "password", "x" } },
          "invalid args `nick` for command `login`: invalid type: integer `5`, expected a string" },
    };
    for (auto const& refused : cases) {
        auto const answer = call(refused.name, refused.arguments);
        ASSERT_FALSE(answer) << refused.name;
        EXPECT_EQ(answer.error(), Json(refused.rejection)) << refused.name;
    }
}

TEST_F(CoreTest, ExtraArgumentKeysAreIgnored)
{
    // Nobody logs in: reading a user by id needs only the started state.
    start();
    auto const answer = call("get_user_by_id", { { "id", 1 }, { "unused", { 1, 2 } } });
    ASSERT_TRUE(answer) << answer.error().dump();
    EXPECT_EQ((*answer)["nick_name"], Json(testing::kOwnerNick));
}

TEST_F(CoreTest, CommandsBeforeSetupAreRefusedForWantOfState)
{
    auto const answer = call("get_configurations");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), Json("state not managed for field `state` on command `get_configurations`"));
}

TEST_F(CoreTest, StateAccessorsNameWhoIsLoggedInAndWhichCompanyOwnsTheData)
{
    start();
    auto const nobody = app_state::current_user_id(state());
    ASSERT_FALSE(nobody);
    EXPECT_EQ(nobody.error(), "Nessun utente autenticato");
    EXPECT_NE(log_text().find("[quorbel_lib::state::app_state][WARN] Nessun utente autenticato\n"), std::string::npos);

    auto const no_company = app_state::current_company_id(state());
    ASSERT_FALSE(no_company);
    EXPECT_EQ(no_company.error(), "Nessuna company memorizzata");

    login_as_owner();
    // Comparing the result with a plain number fails for an error too, so no separate check is
    // needed.
    EXPECT_EQ(app_state::current_user_id(state()), 1);
    OwnerDtoCompany company;
    company.id = 42;
    state().owner_company.set(company);
    EXPECT_EQ(app_state::current_company_id(state()), 42);
}

// A list that cannot be read logs its failure under its service, with the
// entities it lists, before the command rejects.
TEST_F(CoreTest, FailedListsAreLoggedUnderTheirService)
{
    struct Case {
        std::string_view command;
        std::string_view table;
        std::string line;
    };
    // Each line starts inside the log target and stops at `Database(`, leaving the database's own
    // wording out of the comparison. Both category commands read one table, so the word active is
    // what tells their texts apart.
    std::vector<Case> const cases {
        { "get_departments", "departments", "department_service][ERROR] Failed to retrieve departments: Database(" },
        { "get_documents", "documents", "document_service][ERROR] Failed to retrieve documents: Database(" },
        { "get_document_categories", "document_categories",
          "document_category_service][ERROR] Failed to retrieve document categories: Database(" },
        { "get_document_categories_active", "document_categories",
          "document_category_service][ERROR] Failed to retrieve active document categories: Database(" },
        { "get_units_of_measure", "units_of_measure",
          "unit_of_measure_service][ERROR] Failed to retrieve units of measure: Database(" },
    };
    start();
    login_as_owner();
    for (auto const& [command, table, line] : cases) {
        // Renaming the table makes the read fail; it is renamed back before the next case, which
        // may need the same one.
        execute_sql("ALTER TABLE " + std::string(table) + " RENAME TO gone");
        EXPECT_FALSE(call(command)) << command;
        EXPECT_NE(log_text().find("[quorbel_lib::services::" + line), std::string::npos) << command;
        execute_sql("ALTER TABLE gone RENAME TO " + std::string(table));
    }
}

TEST(CommandDomainTest, FailureLinesAreNamedAfterTheirCommand)
{
    struct Case {
        std::string_view pattern;
        std::string_view command;
        std::string prefix;
    };
    // `kFailedToLoadSubject` drops a leading `get_`: get_audit_logs becomes audit_logs, while
    // login has none and stays whole. In a pattern written out, {0} stands for the command, and
    // one without it is used as it is.
    std::vector<Case> const cases {
        { commands::kCommandError, "update_outer_food", "update_outer_food error: " },
        { commands::kFailedTo, "save_storage_unit", "Failed to save_storage_unit: " },
        { commands::kFailedToLoad, "get_allergens", "Failed to load get_allergens: " },
        { commands::kFailedToLoadSubject, "get_audit_logs", "Failed to load audit_logs: " },
        { commands::kFailedToLoadSubject, "login", "Failed to load login: " },
        { "Errore in {0}(): ", "get_companies", "Errore in get_companies(): " },
        { "Failed to set configurations: ", "set_configuration", "Failed to set configurations: " },
    };
    for (auto const& expected : cases) {
        constexpr commands::CommandDomain domain { commands::RejectAs::Plain, "quorbel_lib::commands::x" };
        auto const log = domain.logging_as(expected.pattern).failure_log(expected.command);
        ASSERT_TRUE(log) << expected.command;
        EXPECT_EQ(log->target, "quorbel_lib::commands::x");
        EXPECT_EQ(log->prefix, expected.prefix) << expected.pattern;
    }
    // A domain given no log target has no failure line to offer.
    EXPECT_FALSE(commands::CommandDomain { commands::RejectAs::MessageObject }.failure_log("get_menus"));
}

} // namespace
} // namespace quorbel
