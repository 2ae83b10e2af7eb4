/*
 * Checks which commands nobody, a staff user and the owner may run, by asking
 * commands::refused_access for a verdict and by making real calls through the bridge. The current
 * user in state() decides the outcome. A test begins with nobody logged in, and act_as_staff or
 * login_as_owner changes the user for the steps that follow, so their order matters. refusal()
 * reduces a call to a text, which lets one comparison serve both shapes of rejection.
 */
#include "app/command_table.hpp"
#include "services/user_service.hpp"
#include "support/test_database.hpp"

#include <gtest/gtest.h>

#include <set>

namespace quorbel {
namespace {

using commands::Json;

std::string const kNobody = "Nessun utente autenticato";
std::string const kOwnerOnly = "Operazione riservata al titolare";

// Matches the row that SetUp inserts into users in id, nick and role, so that the user placed in
// state() also exists in the database.
UserInfo staff_user()
{
    UserInfo staff;
    staff.id = 2;
    staff.nick_name = "staff";
    staff.role = "cuoco";
    return staff;
}

// The text of a rejection in either shape.
std::string rejection_text(Json const& rejection)
{
    // A rejection is either a plain string or an object with a message. An object without that key
    // is returned whole as text, so that a failed comparison still shows what came back.
    return rejection.is_string() ? rejection.get<std::string>() : rejection.value("message", rejection.dump());
}

class CommandAccessTest : public testing::CoreTest {
protected:
    void SetUp() override
    {
        start();
        execute_sql("INSERT INTO users (id, nick_name, first_name, last_name, role) VALUES (2, 'staff', 'S', 'S', "
                    "'cuoco')");
    }

    // Puts the user straight into the state, without a password or a login call.
    void act_as_staff() { state().current_user.set(staff_user()); }

    // The rejection text of a call, or "" when it was answered.
    std::string refusal(std::string_view name, Json arguments)
    {
        auto const answer = call(name, std::move(arguments));
        return answer ? std::string() : rejection_text(answer.error());
    }
};

// The least a caller must be: Anyone includes a caller with no login, LoggedIn takes staff and
// owner alike, and Owner takes the owner alone.
enum class Level {
    Anyone,
    LoggedIn,
    Owner,
};

// What the bridge lets through, command by command, for nobody, a staff user
// and the owner; every command the table does not name here is anyone's.
TEST_F(CommandAccessTest, EachCommandIsOpenToItsLevelOnly)
{
    struct Case {
        std::string_view command;
        Level level;
    };
    std::vector<Case> const cases {
        { "insert_user", Level::Owner },
        { "update_user_data", Level::Owner },
        { "lan_server_start", Level::Owner },
        { "lan_server_stop", Level::Owner },
        { "lan_access_token_create", Level::Owner },
        { "lan_access_tokens_list", Level::Owner },
        { "lan_access_token_revoke", Level::Owner },
        { "check_database_file", Level::Owner },
        { "close_db_pool", Level::Owner },
        { "restore_database", Level::Owner },
        { "install_update", Level::Owner },
        { "create_department", Level::LoggedIn },
        { "update_department", Level::LoggedIn },
        { "delete_department", Level::LoggedIn },
        { "create_issue_category", Level::LoggedIn },
        { "update_issue_category", Level::LoggedIn },
        { "create_issue_type", Level::LoggedIn },
        { "update_issue_type", Level::LoggedIn },
        { "create_equipment", Level::LoggedIn },
        { "update_equipment", Level::LoggedIn },
        { "delete_equipment", Level::LoggedIn },
        { "create_maintenance_plan", Level::LoggedIn },
        { "update_maintenance_plan", Level::LoggedIn },
        { "delete_maintenance_plan", Level::LoggedIn },
        { "create_maintenance_log", Level::LoggedIn },
        { "update_maintenance_log", Level::LoggedIn },
        { "delete_maintenance_log", Level::LoggedIn },
        { "delete_storage_unit", Level::LoggedIn },
        { "create_storage_type", Level::LoggedIn },
        { "update_storage_type", Level::LoggedIn },
        { "delete_storage_type", Level::LoggedIn },
        { "get_label_templates", Level::LoggedIn },
        { "receive_delivery", Level::LoggedIn },
        { "update_delivery", Level::LoggedIn },
        { "delete_lot_from_delivery", Level::LoggedIn },
        { "create_recipe", Level::LoggedIn },
        { "update_recipe", Level::LoggedIn },
        { "execute_production", Level::LoggedIn },
        { "delete_production", Level::LoggedIn },
        { "create_menu", Level::LoggedIn },
        { "update_menu", Level::LoggedIn },
        { "delete_menu", Level::LoggedIn },
        { "produce_dishes", Level::LoggedIn },
        { "create_sale", Level::LoggedIn },
        { "update_sale", Level::LoggedIn },
        { "delete_sale", Level::LoggedIn },
        { "create_qc", Level::LoggedIn },
        { "update_qc", Level::LoggedIn },
        { "delete_qc", Level::LoggedIn },
        { "create_recall", Level::LoggedIn },
        { "delete_recall", Level::LoggedIn },
        { "reopen_lot", Level::LoggedIn },
        { "apply_lot_consequence", Level::LoggedIn },
        { "update_temperature_incident", Level::LoggedIn },
        { "remove_temperature", Level::LoggedIn },
        { "create_sanitization_plan", Level::LoggedIn },
        { "update_sanitization_plan", Level::LoggedIn },
        { "delete_sanitization_plan", Level::LoggedIn },
        { "create_sanitization_log", Level::LoggedIn },
        { "update_sanitization_log", Level::LoggedIn },
        { "delete_sanitization_log", Level::LoggedIn },
        { "create_document", Level::LoggedIn },
        { "update_document", Level::LoggedIn },
        { "delete_document", Level::LoggedIn },
        { "backup_database", Level::LoggedIn },
        { "get_configurations", Level::Anyone },
        { "load_translations", Level::Anyone },
        { "get_available_locales", Level::Anyone },
        { "get_locale", Level::Anyone },
        { "set_locale", Level::Anyone },
        { "login", Level::Anyone },
        { "login_with_new_password", Level::Anyone },
        { "get_logged_user", Level::Anyone },
        { "get_owner_company_data", Level::Anyone },
        { "insert_owner_company", Level::Anyone },
        { "get_users", Level::Anyone },
        { "get_user_by_id", Level::Anyone },
        { "check_for_updates", Level::Anyone },
        { "lan_server_status", Level::Anyone },
        { "lan_server_info", Level::Anyone },
        { "lan_qr", Level::Anyone },
        { "get_sales", Level::Anyone },
        { "get_list_search_progress", Level::Anyone },
        { "delete_company", Level::Anyone },
    };
    auto const table = app::build_command_table();
    // Gives the verdict for the current user without running the command: nullopt means let
    // through, otherwise the text of the rejection. A name the table does not know also returns
    // nullopt, but the check on the pointer has failed by then, so a misspelt row with
    // Level::Anyone cannot pass unnoticed.
    auto const refused = [&](std::string_view name, Json arguments = Json::object()) -> std::optional<std::string> {
        auto const* command = table.find(name);
        EXPECT_NE(command, nullptr) << name;
        if (!command)
            return std::nullopt;
        // The arguments belong to the context because the verdict can depend on them:
        // set_configuration is judged by the key it is given.
        commands::CommandContext const context(*m_application, commands::CommandArgs(std::string(name), arguments));
        auto const refusal = commands::refused_access(*command, context);
        return refusal ? std::optional(rejection_text(*refusal)) : std::nullopt;
    };
    // The commands listed in cases, kept as a set so that the loop over the whole table can pick
    // out those that are not listed.
    std::set<std::string_view> named;
    // Each refusal is checked through the bridge too, where it runs nothing;
    // a call let through is only judged, so that none of them runs here.
    auto const check_all = [&](std::string_view who, auto const& expected) {
        for (auto const& [command, level] : cases) {
            // expected turns a level into the refusal that the current user should get, or into an
            // empty optional. The caller must have set that user before check_all runs.
            auto const refusal_expected = expected(level);
            EXPECT_EQ(refused(command), refusal_expected) << command << " for " << who;
            if (refusal_expected) {
                // An empty argument object is enough here. The access check has to come before the
                // arguments are read, or the text would complain of a missing key instead.
                EXPECT_EQ(refusal(command, Json::object()), *refusal_expected) << command << " for " << who;
            }
        }
    };
    // Without a login the Owner commands give the same text as the LoggedIn ones; the owner-only
    // text is for a user who is logged in but is not the owner.
    check_all("nobody", [](Level level) { return level == Level::Anyone ? std::nullopt : std::optional(kNobody); });
    for (auto const& [command, level] : cases)
        named.insert(command);
    // Covers the opposite direction: a command that is added to the table with a restriction fails
    // here until it gets a row in cases. The loop has to run before act_as_staff, because only a
    // caller without a login shows that a command is open to everyone.
    for (auto const& name : table.names()) {
        if (!named.contains(name)) {
            EXPECT_EQ(refused(name), std::nullopt) << name << " is anyone's";
        }
    }
    // set_configuration has no row in cases because its level depends on the key. The loop above
    // has passed it with no key at all; lan_server_autostart needs the owner, while theme is open
    // even without a login.
    EXPECT_EQ(refused("set_configuration", { { "key", "lan_server_autostart" }, { "value", "1" } }), kNobody);
    EXPECT_EQ(refused("set_configuration", { { "key", "theme" }, { "value", "dark" } }), std::nullopt);

    act_as_staff();
    // From here on the LoggedIn commands pass and only the Owner ones are refused, now with the
    // other text.
    check_all("staff", [](Level level) { return level == Level::Owner ? std::optional(kOwnerOnly) : std::nullopt; });
    EXPECT_EQ(refused("set_configuration", { { "key", "lan_server_autostart" }, { "value", "1" } }), kOwnerOnly);
    // The same command passes for staff with another key, so the refusal before it came from the
    // key and not from the command.
    EXPECT_EQ(refused("set_configuration", { { "key", "last_db_backup_path" }, { "value", "/tmp" } }), std::nullopt);

    login_as_owner();
    // The return type is spelled out because a bare std::nullopt has a type of its own, which
    // check_all could not test as a condition.
    check_all("owner", [](Level) { return std::optional<std::string>(); });
    EXPECT_EQ(refused("set_configuration", { { "key", "lan_server_autostart" }, { "value", "1" } }), std::nullopt);
}

// Through the bridge: a refused call does nothing, answers in its command's
// shape and is logged; the owner's call goes through.
TEST_F(CommandAccessTest, RefusedCallsChangeNothingAndAreLogged)
{
    // The same arguments are sent by all three callers. The owner's call succeeds with them at the
    // end, so the earlier refusals cannot be due to the arguments.
    Json const token { { "userId", 1 }, { "name", "tablet" }, { "daysValid", 30 } };
    // The nick boss2 is searched for in users after the refused calls, to show that none of them
    // added the row.
    Json const owner_user {
        { "id", 0 },           { "nick_name", "boss2" },       { "password_hash", "una-password-lunga" },
        { "first_name", "B" }, { "last_name", "B" },           { "role", "owner" },
        { "active", 1 },       { "failed_login_attempts", 0 }, { "created_at", "" }
    };
    // Aims at user 1, while the staff caller is user 2, so this is a change to somebody else's
    // password.
    Json const owners_password { { "id", 1 },         { "first_name", "O" }, { "last_name", "O" },
                                 { "role", "owner" }, { "active", 1 },       { "new_password", "presa-da-altri" } };

    EXPECT_EQ(refusal("lan_access_token_create", token), kNobody);
    EXPECT_EQ(refusal("insert_user", { { "user", owner_user } }), kNobody);
    // Uses call() and not refusal(), because the exact JSON of the error is compared: this command
    // rejects with an object that holds a message, not with a plain string.
    auto const department = call("delete_department", { { "departmentId", 1 } });
    ASSERT_FALSE(department);
    EXPECT_EQ(department.error(), Json({ { "message", kNobody } })) << "in the command's own shape";

    act_as_staff();
    EXPECT_EQ(refusal("lan_access_token_create", token), kOwnerOnly);
    EXPECT_EQ(refusal("insert_user", { { "user", owner_user } }), kOwnerOnly);
    EXPECT_EQ(refusal("update_user_data", { { "user", owners_password } }), kOwnerOnly);
    // The log entry names the command, the id of the caller and the right that was lacking.
    EXPECT_NE(log_text().find("[quorbel_lib::command_handler][WARN] Refused update_user_data to user 2: owner only"),
              std::string::npos);
    // Both counts come after the attempts of nobody and of staff, so they speak for the two token
    // calls and the two insert_user calls together.
    EXPECT_EQ(query_text("SELECT count(*) FROM access_tokens"), "0");
    EXPECT_EQ(query_text("SELECT count(*) FROM users WHERE nick_name = 'boss2'"), "0");

    login_as_owner();
    EXPECT_EQ(refusal("lan_access_token_create", token), "");
    // One row, not three: only the owner's call has created a token.
    EXPECT_EQ(query_text("SELECT count(*) FROM access_tokens"), "1");
}

// Another user's password is the owner's to set, also for a caller that
// reaches the service without the bridge's check.
TEST_F(CommandAccessTest, OnlyTheOwnerSetsAnotherUsersPassword)
{
    UpdateUserRequest request;
    request.id = 1;
    request.first_name = "O";
    request.last_name = "O";
    request.role = "owner";
    request.active = 1;
    request.new_password = "presa-da-altri";
    // The caller is handed over as an argument, so the service judges staff_user() itself; nobody
    // is logged in at this point.
    auto const changed = user_service::update_user_data(pool(), request, staff_user());
    ASSERT_FALSE(changed);
    EXPECT_EQ(error_message(changed.error()), kOwnerOnly);

    login_as_owner();
    // The new password stays in the request, which now aims at user 2 and has the owner as caller.
    // Its success shows that the refusal above was about who asked.
    request.id = 2;
    request.role = "cuoco";
    EXPECT_TRUE(user_service::update_user_data(pool(), request, state().current_user.get()));
}

// A user whose password is still the built-in one is not logged in until
// they choose another: until then the bridge treats them as nobody.
TEST_F(CommandAccessTest, TheForcedPasswordChangeComesBeforeAnyRight)
{
    // The test needs the owner to have the built-in password, as this is what makes login demand
    // another one.
    set_owner_password(testing::kBuiltInPassword);
    // Nick and password are right, yet the answer is a rejection. Its text is the constant that
    // tells the caller to choose a new password.
    EXPECT_EQ(refusal("login", { { "nick", testing::kOwnerNick }, { "password", testing::kBuiltInPassword } }),
              user_service::kPasswordChangeRequired);
    // One command for the owner and one for any logged-in user. Both answer as if nobody were
    // there, so the login above has left no current user behind.
    EXPECT_EQ(refusal("lan_access_tokens_list", Json::object()), kNobody);
    EXPECT_EQ(refusal("create_sale", { { "data", Json::object() } }), kNobody);
    // Takes the old password together with the new one. When it succeeds the user is logged in as
    // well, since the owner command below passes with no further login.
    EXPECT_EQ(refusal("login_with_new_password",
                      { { "nick", testing::kOwnerNick },
                        { "password", testing::kBuiltInPassword },
                        { "new_password", "scelta-al-primo-accesso" } }),
              "");
    EXPECT_EQ(refusal("lan_access_tokens_list", Json::object()), "");
}

} // namespace
} // namespace quorbel
