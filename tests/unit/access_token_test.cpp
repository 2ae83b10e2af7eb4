/*
 * Checks LAN access tokens at two levels. The plain tests call the service's functions directly
 * for the token's text, its expiry and its validity, with fixed times in place of the clock. The
 * fixture tests send the create, list and revoke commands through the dispatcher as the owner,
 * then read the access_tokens table over a separate connection to see what was really stored.
 */
#include "services/access_token_service.hpp"
#include "support/test_database.hpp"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

namespace quorbel {
namespace {

using commands::Json;
using testing::CoreTest;

class AccessTokenTest : public CoreTest {
protected:
    void SetUp() override
    {
        // The order matters: `act_as_owner` reads the user through the pool that `start` sets up.
        start();
        act_as_owner();
    }

    Json create(Json const& arguments)
    {
        auto const answer = call("lan_access_token_create", arguments);
        // Success and refusal both come back as plain Json, so a test can compare a refusal's text
        // directly. A test that expects a token checks for an object first.
        return answer ? *answer : answer.error();
    }

    std::optional<std::string> stored(char const* column, std::int64_t id) const
    {
        SQLite::Database db(database_path().string());
        // A column name cannot be a bound parameter, so it is joined into the SQL; the id is
        // bound. A missing row and a NULL column both give nullopt.
        SQLite::Statement query(db, std::string("SELECT ") + column + " FROM access_tokens WHERE id = ?");
        query.bind(1, id);
        if (!query.executeStep() || query.getColumn(0).isNull())
            return std::nullopt;
        return query.getColumn(0).getString();
    }

    int token_rows() const
    {
        SQLite::Database db(database_path().string());
        return db.execAndGet("SELECT COUNT(*) FROM access_tokens").getInt();
    }
};

// Local time of a zone with daylight-saving time, for the length of a test.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(char const* zone)
    {
        // The value is copied at once, because setenv may invalidate the pointer getenv returned.
        if (char const* current = std::getenv("TZ"))
            m_previous = current;
        setenv("TZ", zone, 1);
        // tzset makes the C library read TZ again, so that local time conversions follow the new
        // zone.
        tzset();
    }
    ~ScopedTimeZone()
    {
        // A variable that was not set before is removed again, not left as an empty one, which
        // would mean something else.
        if (m_previous)
            setenv("TZ", m_previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_previous;
};

TEST(AccessTokenText, IsAVersionFourUuidInHexAndStoredOnlyAsItsSha256)
{
    // The pattern spans 32 digits: 12, the version digit 4, 3 more, a variant digit from 8 to b,
    // and 15 more. That is a UUID without its hyphens.
    std::regex const shape("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}");
    auto const first = access_token_service::new_token_text();
    EXPECT_TRUE(std::regex_match(first, shape)) << first;
    EXPECT_NE(first, access_token_service::new_token_text());
    EXPECT_EQ(access_token_service::hash_token("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(access_token_service::hash_token(""), "e3b021cf675f0899c37facfd21ee4521f41936ef885fcc8988be15649731e707");
}

TEST(AccessTokenExpiry, AddsWholeDaysAndFollowsDaylightSavingTime)
{
    // The rule is spelled out, so no zone database is needed: one hour ahead of UTC, two in
    // summer, from the last Sunday of March to the last Sunday of October.
    ScopedTimeZone const rome("CET-1CEST,M3.5.0,M10.5.0/3");
    auto const created = std::chrono::system_clock::from_time_t(1711612800); // 2024-03-28 09:00 CET
    EXPECT_EQ(access_token_service::expiry_after_days(1, created).value(),
              std::optional<std::string>("2024-03-29 09:00:00"));
    // Three days are 259,200 seconds, leading from 08:00 UTC on 28 March to 08:00 UTC on 31 March.
    // Summer time began that morning, so the local clock shows 10:00 and not 09:00.
    EXPECT_EQ(access_token_service::expiry_after_days(3, created).value(),
              std::optional<std::string>("2024-03-31 10:00:00"))
        << "86,400 s per day across the change to summer time";
    // Zero days is a valid request that succeeds with no expiry, unlike the negative values below,
    // which are errors.
    EXPECT_EQ(access_token_service::expiry_after_days(0, created).value(), std::nullopt);
    for (auto const days : { std::int64_t { -5 }, std::numeric_limits<std::int64_t>::min() }) {
        auto const refused = access_token_service::expiry_after_days(days, created);
        ASSERT_FALSE(refused) << days << " would make a token that never expires";
        EXPECT_EQ(error_message(refused.error()), "La durata del token in giorni non può essere negativa");
    }
    // Ten million days lie some 27,000 years ahead, yet their seconds still fit in 64 bits. The
    // largest value overflows as soon as it is multiplied by 86,400. Both must end in the same
    // refusal.
    for (auto const days : { std::int64_t { 10'000'000 }, std::numeric_limits<std::int64_t>::max() }) {
        auto const refused = access_token_service::expiry_after_days(days, created);
        ASSERT_FALSE(refused) << days;
        EXPECT_EQ(error_message(refused.error()), "Durata del token troppo lunga");
    }
}

TEST(AccessTokenValidity, DependsOnActiveAndOnTheExpiryComparedAsText)
{
    struct Case {
        std::int64_t active;
        std::optional<std::string> expires_at;
        bool usable;
        bool owner_active { true };
    };
    std::string const now = "2025-06-10 12:00:00";
    // The expiry second itself still counts as usable. A bare date is compared as text too:
    // "2025-06-10" is a prefix of `now`, so it sorts before it and has expired, while "2025-06-11"
    // is greater at its last digit. An inactive token is refused whatever its expiry, and so is an
    // active one whose owner is inactive.
    std::vector<Case> const cases {
        { 1, std::nullopt, true },          { 1, "", true },
        { 1, "2025-06-10 12:00:00", true }, { 1, "2025-06-10 11:59:59", false },
        { 1, "2025-06-10", false },         { 1, "2025-06-11", true },
        { 0, std::nullopt, false },         { 0, "2099-01-01 00:00:00", false },
        { 1, std::nullopt, false, false },
    };
    // The binding follows the order of the fields in `Case`, so reordering them would silently
    // change what each name means. Rows with three values leave the owner active.
    for (auto const& [active, expires_at, usable, owner_active] : cases) {
        AccessToken const token { .id = 1,
                                  .user_id = 1,
                                  .token_hash = "",
                                  .name = {},
                                  .expires_at = expires_at,
                                  .active = active,
                                  .owner_active = owner_active };
        EXPECT_EQ(access_token_service::is_usable(token, now), usable)
            << active << " " << expires_at.value_or("null") << " " << owner_active;
    }
}

TEST_F(AccessTokenTest, CreateAnswersTheTokenOnceAndStoresItsHash)
{
    auto const token = create({ { "userId", 1 }, { "name", "Tablet" }, { "daysValid", 30 } });
    ASSERT_TRUE(token.is_object()) << token.dump();
    // The answer holds the id and the token and nothing else, so an added field would fail here.
    EXPECT_EQ(token.size(), 2U);
    auto const id = token["id"].get<std::int64_t>();
    auto const text = token["token"].get<std::string>();
    EXPECT_EQ(stored("token_hash", id), access_token_service::hash_token(text));
    EXPECT_EQ(stored("name", id), std::optional<std::string>("Tablet"));
    EXPECT_EQ(stored("active", id), std::optional<std::string>("1"));
    // The plain token must not reach the log either, since only its hash is kept.
    EXPECT_EQ(log_text().find(text), std::string::npos);

    // With no name and zero days, both columns are stored as NULL.
    auto const other = create({ { "userId", 1 }, { "daysValid", 0 } });
    EXPECT_NE(other["id"], token["id"]);
    EXPECT_NE(other["token"], token["token"]);
    EXPECT_EQ(stored("name", other["id"].get<std::int64_t>()), std::nullopt);
    EXPECT_EQ(stored("expires_at", other["id"].get<std::int64_t>()), std::nullopt);
}

TEST_F(AccessTokenTest, ListShowsEveryTokenNewestFirstWithoutSecrets)
{
    EXPECT_EQ(call("lan_access_tokens_list"), Json::array());
    auto const older = create({ { "userId", 1 }, { "name", "" }, { "daysValid", 0 } });
    auto const newer = create({ { "userId", 1 }, { "name", nullptr }, { "daysValid", 1 } });
    {
        SQLite::Database db(database_path().string(), SQLite::OPEN_READWRITE);
        // A fixed, old creation time makes the order certain even if both tokens were made within
        // the same second, and lets the whole row be compared below. The block closes this
        // connection before the next command writes.
        db.exec("UPDATE access_tokens SET created_at = '2020-01-01 00:00:00' WHERE id = " + older["id"].dump());
    }
    ASSERT_TRUE(call("lan_access_token_revoke", { { "id", older["id"] } }));

    auto const listed = call("lan_access_tokens_list");
    ASSERT_TRUE(listed) << listed.error().dump();
    ASSERT_EQ(listed->size(), 2U);
    auto const& first = (*listed)[0];
    auto const& second = (*listed)[1];
    EXPECT_EQ(first["id"], newer["id"]);
    EXPECT_EQ(first["user_name"], Json(testing::kOwnerNick));
    EXPECT_TRUE(first["name"].is_null());
    EXPECT_TRUE(first["expires_at"].is_string());
    EXPECT_EQ(first["active"], Json(1));
    // Comparing the whole object also proves that no other key is present, so neither the token
    // nor its hash is listed. The revoked token still appears, with `active` 0, and its empty name
    // stays distinct from null.
    EXPECT_EQ(second,
              (Json { { "id", older["id"] },
                      { "user_id", 1 },
                      { "user_name", testing::kOwnerNick },
                      { "name", "" },
                      { "created_at", "2020-01-01 00:00:00" },
                      { "expires_at", nullptr },
                      { "active", 0 } }));
}

TEST_F(AccessTokenTest, RevokeIsPermanentAndRefusesUnknownIds)
{
    auto const token = create({ { "userId", 1 }, { "daysValid", 30 } });
    EXPECT_EQ(call("lan_access_token_revoke", { { "id", token["id"] } }), Json(nullptr));
    // Revoking a second time succeeds just as the first did; only an id without a row is an error.
    EXPECT_EQ(call("lan_access_token_revoke", { { "id", token["id"] } }), Json(nullptr));
    EXPECT_EQ(stored("active", token["id"].get<std::int64_t>()), std::optional<std::string>("0"));
    EXPECT_EQ(call("lan_access_token_revoke", { { "id", 999 } }).error(), Json("Record non trovato"));
}

TEST_F(AccessTokenTest, RefusedCreationsStoreNothing)
{
    // An unknown user gives the database's read error, not the "Record non trovato" that revoking
    // an unknown id gives.
    EXPECT_EQ(create({ { "userId", 999 }, { "daysValid", 30 } }),
              Json("Si è verificato un errore di lettura nella base di dati"));
    EXPECT_EQ(create({ { "userId", 1 }, { "daysValid", -1 } }),
              Json("La durata del token in giorni non può essere negativa"));
    // A number sent as a string is refused, not converted, and the message names the argument and
    // the command.
    EXPECT_EQ(create({ { "userId", 1 }, { "daysValid", "30" } }),
              Json("invalid args `daysValid` for command `lan_access_token_create`: invalid type: string \"30\", "
                   "expected i64"));
    EXPECT_EQ(
        create({ { "userId", 1 }, { "name", 5 }, { "daysValid", 1 } }),
        Json(
            "invalid args `name` for command `lan_access_token_create`: invalid type: integer `5`, expected a string"));
    // One count after all four refusals shows that none of them left a row behind.
    EXPECT_EQ(token_rows(), 0);
}

} // namespace
} // namespace quorbel
