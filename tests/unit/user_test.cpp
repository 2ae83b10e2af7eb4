#include "services/user_service.hpp"
#include "support/test_database.hpp"

#include <SQLiteCpp/Database.h>
#include <argon2.h>
#include <gtest/gtest.h>

namespace quorbel {
namespace {

using app::Json;
using testing::CoreTest;

class UserTest : public CoreTest {
protected:
    void SetUp() override { start(); }

    Json login(std::string const& nick, std::string const& password)
    {
        auto const answer = call("login", { { "nick", nick }, { "password", password } });
        return answer ? *answer : answer.error();
    }

    std::int64_t failed_attempts(std::string const& nick) const
    {
        SQLite::Database db(database_path().string());
        SQLite::Statement query(db, "SELECT failed_login_attempts FROM users WHERE nick_name = ?");
        query.bind(1, nick);
        query.executeStep();
        return query.getColumn(0).getInt64();
    }

    void insert(std::string const& nick, std::string const& password, std::string const& last_name, int active = 1)
    {
        Json const user { { "id", 0 },         { "nick_name", nick },   { "password_hash", password },
                          { "first_name", "Ada" }, { "last_name", last_name }, { "role", "" },
                          { "email", "" },       { "phone", nullptr },  { "active", active },
                          { "failed_login_attempts", 0 }, { "created_at", "" } };
        auto const answer = call("insert_user", { { "user", user } });
        ASSERT_TRUE(answer) << answer.error().dump();
        EXPECT_EQ(*answer, Json("Utente inserito correttamente"));
    }
};

TEST_F(UserTest, LoginAnswersThePreviousLoginAndBecomesTheLoggedUser)
{
    EXPECT_EQ(call("get_logged_user").error(), Json("Nessun utente loggato"));
    EXPECT_NE(log_text().find("[WARN] È stato richiesto l'utente loggato, ma non c'è nessun utente in sessione"),
              std::string::npos);

    auto const first = login(testing::kOwnerNick, testing::kOwnerPassword);
    ASSERT_TRUE(first.is_object()) << first.dump();
    EXPECT_TRUE(first["last_login_at"].is_null());
    EXPECT_FALSE(first.contains("password_hash"));
    EXPECT_EQ(call("get_logged_user"), first);

    auto const second = login(testing::kOwnerNick, testing::kOwnerPassword);
    EXPECT_TRUE(second["last_login_at"].is_string());
}

TEST_F(UserTest, FailedLoginsAreCountedAndNeverLockTheUserOut)
{
    auto const owner = login(testing::kOwnerNick, testing::kOwnerPassword);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(login(testing::kOwnerNick, "wrong"), Json("Invalid credentials"));
    EXPECT_EQ(failed_attempts(testing::kOwnerNick), 3);
    EXPECT_EQ(call("get_logged_user"), owner) << "a failed log-in keeps whoever was logged in";
    EXPECT_NE(log_text().find("[quorbel_lib::commands::user_commands][WARN] Login failed for 'owner': InvalidCredentials"),
              std::string::npos);

    auto const again = login(testing::kOwnerNick, testing::kOwnerPassword);
    EXPECT_EQ(again["failed_login_attempts"], Json(3));
}

TEST_F(UserTest, UnknownInactiveAndHashlessUsersCannotLogIn)
{
    insert("idle", "secret", "Rossi", 0);
    insert("nopass", "", "Bianchi");
    EXPECT_EQ(login("ghost", "x"), Json("User not found"));
    EXPECT_EQ(login("idle", "secret"), Json("Unauthorized"));
    EXPECT_EQ(failed_attempts("idle"), 0);
    EXPECT_EQ(login("nopass", ""), Json("Invalid credentials"));
    EXPECT_NE(log_text().find("Invalid password hash: "), std::string::npos);
}

TEST_F(UserTest, UsersAreListedActiveOnlyInNameOrderWithoutSecrets)
{
    insert("zed", "pw1", "Zanetti");
    insert("amy", "pw2", "Amato");
    insert("off", "pw3", "Bassi", 0);
    auto const users = call("get_users");
    ASSERT_TRUE(users);
    std::vector<std::string> nicks;
    for (auto const& user : *users) {
        nicks.push_back(user["nick_name"].get<std::string>());
        EXPECT_FALSE(user.contains("password_hash"));
        EXPECT_FALSE(user.contains("active"));
    }
    EXPECT_EQ(nicks, (std::vector<std::string> { "amy", "owner", "zed" }));
    auto const amy = (*users)[0];
    EXPECT_EQ(amy["email"], Json(""));
    EXPECT_TRUE(amy["phone"].is_null());
    EXPECT_EQ(call("get_user_by_id", { { "id", 4 } }).value()["nick_name"], Json("off"));
    EXPECT_EQ(call("get_user_by_id", { { "id", 99 } }).error(), Json("Si è verificato un errore di lettura nella base di dati"));
}

TEST_F(UserTest, UpdateChangesDataAndPasswordTogether)
{
    insert("amy", "old", "Amato");
    auto update = [&](Json changes) {
        Json user { { "id", 2 }, { "first_name", "Amelia" }, { "last_name", "Amato" }, { "active", 1 } };
        user.update(changes);
        return call("update_user_data", { { "user", user } });
    };
    EXPECT_EQ(update({ { "new_password", "" } }), Json("Dati utente aggiornati correttamente"));
    EXPECT_TRUE(login("amy", "old").is_object());
    ASSERT_TRUE(update({ { "new_password", "new" }, { "nick_name", "ignored" } }));
    EXPECT_EQ(login("amy", "old"), Json("Invalid credentials"));
    EXPECT_EQ(login("amy", "new")["first_name"], Json("Amelia"));
    ASSERT_TRUE(update({ { "active", 0 } }));
    EXPECT_EQ(login("amy", "new"), Json("Unauthorized"));
    // A user that is not there is not reported as updated, with or without a new password.
    for (auto const* password : { "", "secret" }) {
        EXPECT_EQ(call("update_user_data", { { "user", { { "id", 77 }, { "first_name", "a" }, { "last_name", "b" },
                                                          { "active", 1 }, { "new_password", password } } } }),
                  std::unexpected(Json("Record non trovato")));
    }
}

TEST(PasswordHashTest, FreshSaltPerHashAndStoredParametersAreHonoured)
{
    auto const first = user_service::hash_password("pässword");
    auto const second = user_service::hash_password("pässword");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->starts_with("$argon2id$v=19$m=19456,t=2,p=1$"));
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(user_service::verify_password("pässword", *first));
    EXPECT_FALSE(user_service::verify_password("password", *first));

    std::string const salt = "0123456789abcdef";
    std::string const password = "legacy";
    std::vector<char> encoded(256);
    ASSERT_EQ(argon2i_hash_encoded(3, 4096, 2, password.data(), password.size(), salt.data(), salt.size(), 32,
                                   encoded.data(), encoded.size()),
              ARGON2_OK);
    EXPECT_TRUE(user_service::verify_password(password, encoded.data()));
    EXPECT_FALSE(user_service::verify_password(password, "$argon2id$garbage"));
    EXPECT_FALSE(user_service::verify_password(password, "plain-text"));
}

} // namespace
} // namespace quorbel
