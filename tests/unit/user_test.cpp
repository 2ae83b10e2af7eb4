/*
 * Exercises the user commands end to end, then the throttle and the password hashing on their own.
 * The fixture tests send commands by name, as a client would, and check the answers, the log text,
 * the session's current user and the database rows. Logging in replaces the session user, so many
 * tests depend on who logged in last and log the owner in again before acting as the owner. The
 * throttle tests pass the time in by hand, so minutes of waiting are checked without sleeping. The
 * hash tests call the service functions directly.
 */
#include "services/user_service.hpp"
#include "support/test_database.hpp"

#include <SQLiteCpp/Database.h>
#include <argon2.h>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

namespace quorbel {
namespace {

using commands::Json;
using testing::CoreTest;

// Each test starts the application anew in SetUp. The tests rely on the owner being user 1 and on
// inserted users taking ids from 2 upwards in insertion order.
class UserTest : public CoreTest {
protected:
    void SetUp() override { start(); }

    // Folds success and refusal into one Json value, so a test can compare either outcome with a
    // plain equality. A success is an object and a refusal is a string, which is why callers check
    // is_object() to tell them apart.
    Json login(std::string const& nick, std::string const& password)
    {
        auto const answer = call("login", { { "nick", nick }, { "password", password } });
        return answer ? *answer : answer.error();
    }

    // Reads the counter from the database file over a connection of its own, so it sees what was
    // really stored and not what a command answers. The nick must exist, because the first row is
    // read without checking that there is one.
    std::int64_t failed_attempts(std::string const& nick) const
    {
        SQLite::Database db(database_path().string());
        SQLite::Statement query(db, "SELECT failed_login_attempts FROM users WHERE nick_name = ?");
        query.bind(1, nick);
        query.executeStep();
        return query.getColumn(0).getInt64();
    }

    // Goes through the real insert_user command. The password travels as plain text in the
    // password_hash field, and later log-ins with that same text succeed, so the command does the
    // hashing. An empty password gives a user who has no usable hash.
    void insert(std::string const& nick, std::string const& password, std::string const& last_name, int active = 1)
    {
        Json const user { { "id", 0 },
                          { "nick_name", nick },
                          { "password_hash", password },
                          { "first_name", "Ada" },
                          { "last_name", last_name },
                          { "role", "" },
                          { "email", "" },
                          { "phone", nullptr },
                          { "active", active },
                          { "failed_login_attempts", 0 },
                          { "created_at", "" } };
        // As the owner makes users, leaving whoever was logged in as they were.
        auto const logged_in = state().current_user.get();
        act_as_owner();
        auto const answer = call("insert_user", { { "user", user } });
        // The session is put back before the assertion, because a failed ASSERT returns from this
        // helper at once and would otherwise leave the owner logged in.
        state().current_user.set(logged_in);
        ASSERT_TRUE(answer) << answer.error().dump();
        EXPECT_EQ(*answer, Json("Utente inserito correttamente"));
    }
};

TEST_F(UserTest, LoginAnswersThePreviousLoginAndBecomesTheLoggedUser)
{
    EXPECT_EQ(call("get_logged_user").error(), Json("Nessun utente loggato"));
    EXPECT_NE(log_text().find("[WARN] È stato richiesto l'utente loggato, ma non c'è nessun utente in sessione"),
              std::string::npos);

    // The answer carries the log-in before this one, so the very first log-in shows null although
    // it has just succeeded.
    auto const first = login(testing::kOwnerNick, testing::kOwnerPassword);
    ASSERT_TRUE(first.is_object()) << first.dump();
    EXPECT_TRUE(first["last_login_at"].is_null());
    EXPECT_FALSE(first.contains("password_hash"));
    EXPECT_EQ(call("get_logged_user"), first);

    // The second log-in now has the first one to report, so the field holds a string.
    auto const second = login(testing::kOwnerNick, testing::kOwnerPassword);
    EXPECT_TRUE(second["last_login_at"].is_string());
}

TEST_F(UserTest, FailedLoginsAreCountedAndNeverLockTheUserOut)
{
    // Kept to compare with the session after the failures: a refused log-in must neither clear nor
    // replace the current user.
    auto const owner = login(testing::kOwnerNick, testing::kOwnerPassword);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(login(testing::kOwnerNick, "wrong"), Json("Invalid credentials"));
    // Three failures stay below the throttle's free attempts, so the log-in that follows is
    // checked without a wait.
    EXPECT_EQ(failed_attempts(testing::kOwnerNick), 3);
    EXPECT_EQ(call("get_logged_user"), owner) << "a failed log-in keeps whoever was logged in";
    EXPECT_NE(
        log_text().find("[quorbel_lib::commands::user_commands][WARN] Login failed for user 1: InvalidCredentials"),
        std::string::npos);

    // The answer shows the counter as it stood before this success, so the three failures are
    // still visible in it.
    auto const again = login(testing::kOwnerNick, testing::kOwnerPassword);
    EXPECT_EQ(again["failed_login_attempts"], Json(3));
}

TEST_F(UserTest, UnknownInactiveAndHashlessUsersCannotLogIn)
{
    // This user gets id 2, the number looked for in the log below, and the next one gets id 3.
    insert("idle", "secret-idle", "Rossi", 0);
    insert("nopass", "", "Bianchi");
    // A password typed as the nick name never reaches the log.
    EXPECT_EQ(login("MyS3cretPass!", "x"), Json("User not found"));
    // The password is the right one, so the refusal comes from the inactive flag alone. The next
    // check shows that such a refusal does not add to the failed attempts.
    EXPECT_EQ(login("idle", "secret-idle"), Json("Unauthorized"));
    EXPECT_EQ(failed_attempts("idle"), 0);
    // Without a usable hash even the matching empty password is refused. The caller sees the
    // ordinary wrong-password answer, while the log records the invalid hash.
    EXPECT_EQ(login("nopass", ""), Json("Invalid credentials"));
    auto const log = log_text();
    EXPECT_NE(log.find("Invalid password hash: "), std::string::npos);
    EXPECT_NE(log.find("[WARN] Login failed: UserNotFound"), std::string::npos);
    EXPECT_NE(log.find("[WARN] Login failed for user 2: Unauthorized"), std::string::npos);
    EXPECT_EQ(log.find("MyS3cretPass!"), std::string::npos);
}

TEST_F(UserTest, UsersAreListedActiveOnlyInNameOrderWithoutSecrets)
{
    // Inserted out of name order, so a list in insertion order would put zed before amy and fail.
    // The ids become 2 for zed, 3 for amy and 4 for off.
    insert("zed", "password-1", "Zanetti");
    insert("amy", "password-2", "Amato");
    insert("off", "password-3", "Bassi", 0);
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
    // Looking a user up by id also finds inactive ones: id 4 is the user the list leaves out.
    EXPECT_EQ(call("get_user_by_id", { { "id", 4 } }).value()["nick_name"], Json("off"));
    EXPECT_EQ(call("get_user_by_id", { { "id", 99 } }).error(),
              Json("Si è verificato un errore di lettura nella base di dati"));
}

TEST_F(UserTest, UpdateChangesDataAndPasswordTogether)
{
    insert("amy", "old-password", "Amato");
    login_as_owner();
    // Starts from a complete record for user 2, amy, and lets the given changes add fields or
    // replace them, so each call below names just what matters to it.
    auto update = [&](Json changes) {
        Json user { { "id", 2 }, { "first_name", "Amelia" }, { "last_name", "Amato" }, { "active", 1 } };
        user.update(changes);
        return call("update_user_data", { { "user", user } });
    };
    // An empty new password means keep the old one, which the next log-in proves.
    EXPECT_EQ(update({ { "new_password", "" } }), Json("Dati utente aggiornati correttamente"));
    EXPECT_TRUE(login("amy", "old-password").is_object());
    // The log-in above made amy the current user, so the owner has to come back before updating
    // her record again.
    login_as_owner();
    // The nick name sent here has no effect: the log-ins below still find the user as amy.
    ASSERT_TRUE(update({ { "new_password", "new-password" }, { "nick_name", "ignored" } }));
    EXPECT_EQ(login("amy", "old-password"), Json("Invalid credentials"));
    EXPECT_EQ(login("amy", "new-password")["first_name"], Json("Amelia"));
    login_as_owner();
    ASSERT_TRUE(update({ { "active", 0 } }));
    EXPECT_EQ(login("amy", "new-password"), Json("Unauthorized"));
    // A user that is not there is not reported as updated, with or without a new password.
    for (auto const* password : { "", "secret-password" }) {
        // Id 77 matches no row. Both passes must give the same error, so the missing record is
        // noticed on the path that leaves the password alone and on the one that changes it.
        EXPECT_EQ(call("update_user_data",
                       { { "user",
                           { { "id", 77 },
                             { "first_name", "a" },
                             { "last_name", "b" },
                             { "active", 1 },
                             { "new_password", password } } } }),
                  std::unexpected(Json("Record non trovato")));
    }
}

// While the owner's password is the built-in one, logging in first chooses
// another; nothing else is reachable before.
TEST_F(UserTest, FirstLoginWithTheBuiltInPasswordChoosesAnotherFirst)
{
    set_owner_password(testing::kBuiltInPassword);
    // The password is correct, yet the answer is a demand to change it and no session begins, as
    // the next check confirms.
    EXPECT_EQ(login(testing::kOwnerNick, testing::kBuiltInPassword),
              Json("Cambio password obbligatorio al primo accesso"));
    EXPECT_EQ(call("get_logged_user").error(), Json("Nessun utente loggato"));

    // Sends the current and the new password in one command and folds the result as login() does,
    // so refusals compare as plain strings.
    auto const with_new = [&](std::string const& password, std::string const& new_password) {
        auto const answer = call(
            "login_with_new_password",
            { { "nick", testing::kOwnerNick }, { "password", password }, { "new_password", new_password } });
        return answer ? *answer : answer.error();
    };
    std::string const weak = "La password deve avere almeno 8 caratteri, non solo spazi";
    // Blanks around the built-in password leave it as easy to guess.
    std::string const built_in = "La nuova password non può essere quella iniziale";
    // Length counts characters, not bytes: "àèìòù12" has 7 characters but takes 12 bytes in UTF-8,
    // and is still too short. The built-in password alone fails the length rule, while one added
    // blank gets it past that rule and on to the comparison with the built-in one. That comparison
    // ignores blanks at both ends, including tabs, newlines, the no-break space and the
    // ideographic space.
    for (auto const& [new_password, refusal] : std::vector<std::pair<std::string, std::string>> {
             { "a", weak },
             { "        ", weak },
             { "àèìòù12", weak },
             { testing::kBuiltInPassword, weak },
             { testing::kBuiltInPassword + std::string(" "), built_in },
             { "  " + std::string(testing::kBuiltInPassword) + "\t\n", built_in },
             { "\u00A0" + std::string(testing::kBuiltInPassword) + "\u3000", built_in } }) {
        EXPECT_EQ(with_new(testing::kBuiltInPassword, new_password), Json(refusal)) << new_password;
        EXPECT_EQ(call("get_logged_user").error(), Json("Nessun utente loggato")) << new_password;
    }
    // The new password is acceptable here, so the refusal can come only from the wrong current
    // one.
    EXPECT_EQ(with_new("wrong", "nuova-password"), Json("Invalid credentials"));

    // A successful change also logs the user in, so no second log-in is needed before the session
    // answers with the owner.
    auto const owner = with_new(testing::kBuiltInPassword, "nuova-password");
    ASSERT_TRUE(owner.is_object()) << owner.dump();
    EXPECT_EQ(call("get_logged_user"), owner);
    EXPECT_EQ(login(testing::kOwnerNick, testing::kBuiltInPassword), Json("Invalid credentials"));
    EXPECT_TRUE(login(testing::kOwnerNick, "nuova-password").is_object());
}

TEST_F(UserTest, ChangingOnesOwnPasswordAsksTheCurrentOne)
{
    insert("amy", "amy-password", "Amato");
    // Takes the id so that one helper covers both a user's own record and someone else's. The role
    // follows the id, so an update of user 1 still sends the owner role.
    auto const change = [&](std::int64_t id, Json changes) {
        Json user { { "id", id },
                    { "first_name", "Ada" },
                    { "last_name", "Rossi" },
                    { "role", id == 1 ? "owner" : "" },
                    { "active", 1 } };
        user.update(changes);
        auto const answer = call("update_user_data", { { "user", user } });
        return answer ? *answer : answer.error();
    };
    // Nobody is logged in at this point, because insert() restored the empty session after acting
    // as the owner.
    EXPECT_EQ(change(2, { { "new_password", "changed-by-nobody" } }), Json("Nessun utente autenticato"));

    login_as_owner();
    std::string const wrong_current = "La password attuale non è corretta";
    // Leaving the current password out is answered just like a wrong guess.
    EXPECT_EQ(change(1, { { "new_password", "owner-new-password" } }), Json(wrong_current));
    EXPECT_EQ(change(1, { { "new_password", "owner-new-password" }, { "current_password", "guess" } }),
              Json(wrong_current));
    // The current password is right this time, so the length rule is what refuses the change.
    EXPECT_EQ(change(1, { { "new_password", "short" }, { "current_password", testing::kOwnerPassword } }),
              Json("La password deve avere almeno 8 caratteri, non solo spazi"));
    // The old password still works after three refused changes.
    EXPECT_EQ(login(testing::kOwnerNick, testing::kOwnerPassword)["id"], Json(1)) << "nothing changed";

    EXPECT_EQ(change(1, { { "new_password", "owner-new-password" }, { "current_password", testing::kOwnerPassword } }),
              Json("Dati utente aggiornati correttamente"));
    EXPECT_EQ(login(testing::kOwnerNick, "owner-new-password")["id"], Json(1));
    // The owner resets another user's password without knowing it.
    EXPECT_EQ(change(2, { { "new_password", "amy-new-password" } }), Json("Dati utente aggiornati correttamente"));
    EXPECT_EQ(login("amy", "amy-new-password")["id"], Json(2));
}

// After five failed attempts for one user, each attempt waits for its turn
// before it is checked, even with the right password; a success clears the
// count.
TEST_F(UserTest, RepeatedFailuresSlowTheNextAttemptDown)
{
    // Makes all but one of the free failures. The fifth is made separately, because the wait is
    // measured from it.
    for (int i = 0; i < AttemptThrottle::kFreeAttempts - 1; ++i)
        EXPECT_EQ(login(testing::kOwnerNick, "wrong"), Json("Invalid credentials"));
    // Taken before the fifth attempt, since the next turn is counted from that attempt. A clock
    // started afterwards could measure slightly less than the full wait.
    auto const fifth_started = std::chrono::steady_clock::now();
    EXPECT_EQ(login(testing::kOwnerNick, "wrong"), Json("Invalid credentials"));
    EXPECT_TRUE(login(testing::kOwnerNick, testing::kOwnerPassword).is_object());
    EXPECT_GE(std::chrono::steady_clock::now() - fifth_started, AttemptThrottle::kFirstWait);
    // Asks the throttle directly for user 1's key. A zero wait shows that the success cleared the
    // count, since a sixth attempt would otherwise have to wait.
    EXPECT_EQ(state().login_attempts.start_attempt({ user_service::attempt_key(1) }, 0, AttemptThrottle::Clock::now()),
              AttemptThrottle::Clock::duration::zero());
}

// The nick names a user whatever its letter case, as the table compares it:
// every spelling of one user's nick counts under that user, and every nick
// that names nobody under one shared key.
TEST_F(UserTest, EverySpellingOfANickSharesItsUsersDelay)
{
    // Five spellings use up the five free attempts of one user. Counted per spelling, each would
    // have four left.
    for (auto const nick : { "owner", "Owner", "OWNER", "oWnEr", "ownER" })
        EXPECT_EQ(login(nick, "wrong"), Json("Invalid credentials")) << nick;
    EXPECT_EQ(failed_attempts(testing::kOwnerNick), AttemptThrottle::kFreeAttempts);
    // Asks for the turn without performing the log-in, so the test reads the wait instead of
    // sitting through it.
    auto const next = user_service::start_login(*state().pool, state().login_attempts, "OwNeR", 0);
    ASSERT_TRUE(next);
    EXPECT_GT(*next, AttemptThrottle::Clock::duration::zero()) << "a sixth spelling waits its turn";

    // Five different nicks, none of them in the table, use up the free attempts of the shared key,
    // so a sixth unseen nick already has to wait.
    for (auto const nick : { "nobody-1", "nobody-2", "nobody-3", "nobody-4", "nobody-5" })
        EXPECT_EQ(login(nick, "wrong"), Json("User not found")) << nick;
    auto const unknown = user_service::start_login(*state().pool, state().login_attempts, "nobody-6", 0);
    ASSERT_TRUE(unknown);
    EXPECT_GT(*unknown, AttemptThrottle::Clock::duration::zero()) << "nicks of nobody share one delay";
}

// Hundreds of wrong log-ins sent at once for the owner queue only a few turns;
// the rest, and the owner's own log-in behind them, are answered at once with
// the delay's message instead of waiting hours for their turn.
TEST_F(UserTest, AFloodOfLoginsQueuesFewTurnsAndAnswersTheRestAtOnce)
{
    using namespace std::chrono_literals;
    std::string const too_many = "Troppi tentativi di accesso: riprova tra qualche minuto";
    std::vector<std::future<commands::CommandResult>> flood;
    // Returns before the answer arrives, so the promise is shared with the callback, which keeps
    // it alive until the result is set.
    auto dispatch_login = [this](std::string const& password) {
        auto answer = std::make_shared<std::promise<commands::CommandResult>>();
        auto future = answer->get_future();
        EXPECT_TRUE(m_application->dispatch(
            "login", { { "nick", "Owner" }, { "password", password } },
            [answer](commands::CommandResult result) { answer->set_value(std::move(result)); }));
        return future;
    };
    for (int i = 0; i < 300; ++i)
        flood.push_back(dispatch_login("wrong-" + std::to_string(i)));
    // Carries the right password, yet must be refused: the user's queue is full, so the password
    // makes no difference.
    auto owner = dispatch_login(testing::kOwnerPassword);
    ASSERT_EQ(owner.wait_for(60s), std::future_status::ready) << "the owner's log-in waits behind the flood";
    auto const answer = owner.get();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), Json(too_many));

    // The flood's calls run on several threads: some may still be on their
    // way to the throttle when the owner's is answered.
    auto refused_at_once = [&, counted = std::vector<bool>(flood.size()), count = 0]() mutable {
        for (std::size_t i = 0; i < flood.size(); ++i) {
            // A future can be read just once, so the flags skip those already taken. They and the
            // total live in the lambda and carry over from one poll to the next.
            if (!counted[i] && flood[i].wait_for(0s) == std::future_status::ready) {
                counted[i] = true;
                count += flood[i].get() == std::unexpected(Json(too_many)) ? 1 : 0;
            }
        }
        return count;
    };
    // Five free attempts and two minutes of turns, give or take the one
    // whose turn falls on the bound as time goes on.
    int const most_answered_otherwise = AttemptThrottle::kFreeAttempts + 8;
    // With five free attempts the bound is 13, so polling ends once 287 of the 300 are refused, or
    // after a minute.
    auto const deadline = std::chrono::steady_clock::now() + 60s;
    while (refused_at_once() < 300 - most_answered_otherwise && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_GE(refused_at_once(), 300 - most_answered_otherwise);
    // Turns queued at one instant fall at 1, 3, 7, 15, 31, 61 and 91 seconds, which makes seven.
    // The eighth allows for time passing during the flood.
    EXPECT_LE(state().login_attempts.waiting(AttemptThrottle::Clock::now()), 8U);
    EXPECT_NE(log_text().find("[WARN] Login failed: Validation(\"" + too_many), std::string::npos);
}

// A log-in waiting for its turn holds no worker thread: with more users held
// back than the runtime has threads, other calls still answer at once.
TEST_F(UserTest, LoginsWaitingForTheirTurnHoldNoThread)
{
    using namespace std::chrono_literals;
    auto const now = AttemptThrottle::Clock::now();
    std::vector<std::future<commands::CommandResult>> held;
    for (int i = 0; i < 12; ++i) {
        std::string const nick = "guess-" + std::to_string(i);
        // Written straight into the table with no password, which is enough because these log-ins
        // must not get as far as a password check.
        execute_sql("INSERT INTO users (nick_name, first_name, last_name) VALUES ('" + nick + "', 'G', 'G')");
        auto const id = std::stoll(query_text("SELECT id FROM users WHERE nick_name = '" + nick + "'"));
        // Ten attempts already made, each at its turn, the last just now: the
        // next one's turn is half a minute away.
        auto at = now - 31s;
        // The ten waits are five times 0, then 1, 2, 4, 8 and 16 seconds, 31 in all. Starting 31
        // seconds back therefore puts the tenth turn exactly at now, and the eleventh attempt,
        // dispatched below, has to wait 30 seconds.
        for (int attempt = 0; attempt < 10; ++attempt)
            at += state().login_attempts.start_attempt({ user_service::attempt_key(id) }, 0, at).value();
        auto answer = std::make_shared<std::promise<commands::CommandResult>>();
        held.push_back(answer->get_future());
        ASSERT_TRUE(m_application->dispatch(
            "login", { { "nick", nick }, { "password", "x" } },
            [answer](commands::CommandResult result) { answer->set_value(std::move(result)); }));
    }
    auto const started = std::chrono::steady_clock::now();
    EXPECT_TRUE(call("get_users"));
    EXPECT_TRUE(login(testing::kOwnerNick, testing::kOwnerPassword).is_object());
    // Ten seconds is well below the 30-second turns, so calls stuck behind the held log-ins would
    // exceed it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    // A zero timeout only looks. All twelve must still be pending, or the calls above would not
    // have run while the log-ins were held.
    for (auto& answer : held)
        EXPECT_EQ(answer.wait_for(0s), std::future_status::timeout) << "answered before its turn";
}

TEST(AttemptThrottleTest, TurnsGrowAfterFiveAttemptsPerKeyQueueAndEnd)
{
    using namespace std::chrono_literals;
    auto const start = AttemptThrottle::Clock::time_point {} + 1h;
    // The wait of each attempt, made one after another, each at its turn.
    std::vector<std::chrono::seconds> const waits { 0s, 0s, 0s, 0s, 0s, 1s, 2s, 4s, 8s, 16s, 30s, 30s };
    AttemptThrottle in_a_row;
    auto now = start;
    for (auto const wait : waits) {
        EXPECT_EQ(in_a_row.start_attempt({ "user 1", "address 10.0.0.7" }, 0, now), wait);
        now += wait;
    }
    // User 2 is new, but the address has twelve attempts behind it. The longest wait among the
    // keys decides.
    EXPECT_EQ(in_a_row.start_attempt({ "user 2", "address 10.0.0.7" }, 0, now), 30s) << "the address waits too";
    EXPECT_EQ(in_a_row.start_attempt({ "user 3", "address 10.0.0.8" }, 0, now), 0s);
    // Never for good: a key left quiet is forgotten.
    EXPECT_EQ(in_a_row.start_attempt({ "user 1" }, 0, now + 30s + AttemptThrottle::kForgetAfter + 1s), 0s);

    // Made all at once, the same attempts queue: each turn follows the last.
    AttemptThrottle at_once;
    auto turn = 0s;
    for (auto const wait : waits) {
        turn += wait;
        // The time stays at start, so each answer is the sum of the waits so far: 1, 1+2=3, 3+4=7,
        // then 15, 31, 61 and 91 seconds.
        EXPECT_EQ(at_once.start_attempt({ "user 1" }, 0, start), turn);
    }
    // A success drops the turns already queued too: the next attempt is free although the last
    // turn was 91 seconds ahead.
    at_once.succeeded({ "user 1" });
    EXPECT_EQ(at_once.start_attempt({ "user 1" }, 0, start), 0s);
}

// A key queues turns at most two minutes ahead: attempts beyond are refused
// uncounted, so once the queued turns have passed the key's owner gets a turn
// within the longest wait, however many attempts were refused meanwhile.
TEST(AttemptThrottleTest, AKeyQueuesBoundedTurnsAndRefusesTheRestUncounted)
{
    using namespace std::chrono_literals;
    auto const start = AttemptThrottle::Clock::time_point {} + 1h;
    AttemptThrottle throttle;
    // The turn after 91 seconds would fall at 121, just past the two-minute bound, so that attempt
    // and the one after it get no turn.
    std::vector<std::optional<std::chrono::seconds>> const turns { 0s, 0s,  0s,  0s,  0s,  1s,           3s,
                                                                   7s, 15s, 31s, 61s, 91s, std::nullopt, std::nullopt };
    for (auto const& turn : turns)
        EXPECT_EQ(throttle.start_attempt({ "user 1" }, 0, start), turn);
    // The free attempts do not wait, so the seven turns from 1 to 91 seconds are what is counted.
    EXPECT_EQ(throttle.waiting(start), 7U);
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(throttle.start_attempt({ "user 1" }, 0, start));
    EXPECT_EQ(throttle.waiting(start + 92s), 0U);
    // The next turn is 91 + 30 = 121 seconds after start, which is 29 seconds from now. Had the
    // thousand refusals counted, it would lie much further off.
    EXPECT_EQ(throttle.start_attempt({ "user 1" }, 0, start + 92s), 29s) << "the 91 s turn plus the longest wait";
    EXPECT_EQ(throttle.start_attempt({ "user 2" }, 0, start), 0s) << "other keys are not held back";
}

// The attempts waiting at once are bounded in number and in what they keep.
TEST(AttemptThrottleTest, WaitingAttemptsAreBoundedInNumberAndBytes)
{
    using namespace std::chrono_literals;
    auto const start = AttemptThrottle::Clock::time_point {} + 1h;
    // Uses up a key's free attempts, so that its next attempt must wait one second and takes up
    // room among the waiting ones.
    auto const make_waiting = [&](AttemptThrottle& throttle, std::string const& key) {
        for (int i = 0; i < AttemptThrottle::kFreeAttempts; ++i)
            EXPECT_EQ(throttle.start_attempt({ key }, 0, start), 0s);
    };
    AttemptThrottle by_number;
    // Each waiting attempt has its own key, so the bound on one key's turns never comes into play
    // and the total number is what fills up.
    for (std::size_t i = 0; i < AttemptThrottle::kMostWaiting; ++i) {
        auto const key = "user " + std::to_string(i);
        make_waiting(by_number, key);
        EXPECT_EQ(by_number.start_attempt({ key }, 10, start), 1s);
    }
    // Free attempts still pass while the waiting room is full, because they take no place in it.
    // The next attempt needs one and is refused.
    make_waiting(by_number, "user last");
    EXPECT_FALSE(by_number.start_attempt({ "user last" }, 10, start));
    EXPECT_EQ(by_number.waiting(start), AttemptThrottle::kMostWaiting);
    EXPECT_EQ(by_number.waiting(start + 1s), 0U) << "room again once their turns have come";

    AttemptThrottle by_bytes;
    make_waiting(by_bytes, "user 1");
    make_waiting(by_bytes, "user 2");
    // Leaves exactly 10 bytes of room, so 11 more are refused and 10 still fit. User 2 then waits
    // 1 second, not 2, because the refused attempt was not counted.
    EXPECT_EQ(by_bytes.start_attempt({ "user 1" }, AttemptThrottle::kMostWaitingBytes - 10, start), 1s);
    EXPECT_FALSE(by_bytes.start_attempt({ "user 2" }, 11, start));
    EXPECT_EQ(by_bytes.start_attempt({ "user 2" }, 10, start), 1s);
    EXPECT_EQ(by_bytes.start_attempt({ "user 3" }, AttemptThrottle::kMostWaitingBytes * 2, start), 0s)
        << "an attempt that need not wait keeps nothing";
}

TEST(PasswordHashTest, FreshSaltPerHashAndStoredParametersAreHonoured)
{
    // Hashing the same password twice must give different strings, which shows that the salt is
    // fresh each time.
    auto const first = user_service::hash_password("pässword");
    auto const second = user_service::hash_password("pässword");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->starts_with("$argon2id$v=19$m=19456,t=2,p=1$"));
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(user_service::verify_password("pässword", *first));
    // Differs from the hashed password by the accent alone, so letters must not be reduced to
    // their plain form before hashing.
    EXPECT_FALSE(user_service::verify_password("password", *first));

    std::string const salt = "0123456789abcdef";
    std::string const password = "legacy";
    std::vector<char> encoded(256);
    // Makes a hash with another variant, argon2i, and other costs: 3 passes, 4096 KiB and 2 lanes.
    // It verifies only if the variant and costs are read from the stored string and not taken from
    // the settings for new hashes.
    ASSERT_EQ(argon2i_hash_encoded(3, 4096, 2, password.data(), password.size(), salt.data(), salt.size(), 32,
                                   encoded.data(), encoded.size()),
              ARGON2_OK);
    EXPECT_TRUE(user_service::verify_password(password, encoded.data()));
    // A stored value that cannot be parsed counts as a mismatch and gives false, whether it breaks
    // off after a valid-looking prefix or is no hash at all.
    EXPECT_FALSE(user_service::verify_password(password, "$argon2id$garbage"));
    EXPECT_FALSE(user_service::verify_password(password, "plain-text"));
}

} // namespace
} // namespace quorbel
