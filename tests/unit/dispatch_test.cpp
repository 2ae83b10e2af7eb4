#include "commands/command_support.hpp"
#include "support/test_database.hpp"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using app::Json;
using testing::CoreTest;

struct RefusedCall {
    std::string name;
    Json arguments;
    std::string rejection;
};

TEST_F(CoreTest, PlatformIsAnsweredAtOnceWhateverTheArguments)
{
    for (auto const& arguments : { Json::object(), Json { { "x", 1 } }, Json(nullptr) }) {
        auto const answer = call("get_platform", arguments);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, Json("linux"));
    }
}

TEST_F(CoreTest, BridgeRefusesUnknownNamesAndUnreadableArguments)
{
    start();
    std::string const bad_id = "invalid args `id` for command `get_user_by_id`: ";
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
          "invalid args `value` for command `set_configuration`: command set_configuration missing required key value" },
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
    EXPECT_EQ(app_state::current_user_id(state()), 1);
    OwnerDtoCompany company;
    company.id = 42;
    state().owner_company.set(company);
    EXPECT_EQ(app_state::current_company_id(state()), 42);
}

TEST(CommandDomainTest, FailureLinesAreNamedAfterTheirCommand)
{
    struct Case {
        std::string_view pattern;
        std::string_view command;
        std::string prefix;
    };
    std::vector<Case> const cases {
        { app::kCommandError, "update_outer_food", "update_outer_food error: " },
        { app::kFailedTo, "save_storage_unit", "Failed to save_storage_unit: " },
        { app::kFailedToLoad, "get_allergens", "Failed to load get_allergens: " },
        { app::kFailedToLoadSubject, "get_audit_logs", "Failed to load audit_logs: " },
        { app::kFailedToLoadSubject, "login", "Failed to load login: " },
        { "Errore in {0}(): ", "get_companies", "Errore in get_companies(): " },
        { "Failed to set configurations: ", "set_configuration", "Failed to set configurations: " },
    };
    for (auto const& expected : cases) {
        constexpr app::CommandDomain domain { app::RejectAs::Plain, "quorbel_lib::commands::x" };
        auto const log = domain.logging_as(expected.pattern).failure_log(expected.command);
        ASSERT_TRUE(log) << expected.command;
        EXPECT_EQ(log->target, "quorbel_lib::commands::x");
        EXPECT_EQ(log->prefix, expected.prefix) << expected.pattern;
    }
    EXPECT_FALSE(app::CommandDomain { app::RejectAs::MessageObject }.failure_log("get_menus"));
}

} // namespace
} // namespace quorbel
