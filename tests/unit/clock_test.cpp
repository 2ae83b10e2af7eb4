/*
 * Checks that the local_time texts and dates follow a clock that a FixedClock can pin and move,
 * and that Clock::now() gives the system time again once that object has left its scope.
 */
#include "ground/local_time.hpp"
#include "support/mock_clock.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace quorbel {
namespace {

using namespace std::chrono_literals;
using std::chrono::December;
using std::chrono::January;

TEST(ClockTest, AFixedClockDecidesTodayAndTheStoredTimestampUntilItIsRemoved)
{
    {
        // The local texts below equal this UTC moment only while the process runs in UTC, so the
        // test needs that zone.
        testing::FixedClock fixed { testing::utc_moment(2026y / December / 31, 23h + 59min + 30s) };
        EXPECT_EQ(local_time::timestamp(), "2026-12-31 23:59:30");
        EXPECT_EQ(local_time::today(), 2026y / December / 31);
        // Moved on past midnight, the date turns with it.
        fixed.clock().advance(45s);
        // 23:59:30 plus 45 seconds is 15 seconds past midnight, which turns day, month and year at
        // once.
        EXPECT_EQ(local_time::timestamp(), "2027-01-01 00:00:15");
        EXPECT_EQ(local_time::date_text(local_time::today()), "2027-01-01");
    }
    // The inner scope has ended and removed the fixed clock. Two system readings around now show
    // that real time is back without relying on an exact value.
    auto const before = std::chrono::system_clock::now();
    auto const now = Clock::now();
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::chrono::system_clock::now());
}

// The few update stamps kept in UTC follow the clock as well, whatever the
// machine's time zone.
TEST(ClockTest, TheUtcStampIsTheClocksMomentInUtc)
{
    testing::FixedClock fixed { testing::utc_moment(2026y / December / 31, 23h + 59min + 30s) };
    ::setenv("TZ", "Europe/Rome", 1);
    ::tzset();
    // Both stamps are read while Rome is the zone, and the zone is put back before the checks.
    auto const local = local_time::timestamp();
    auto const utc = local_time::utc_timestamp();
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // Rome is one hour ahead of UTC in December, so the same moment already falls in the next year
    // there.
    EXPECT_EQ(local, "2027-01-01 00:59:30");
    EXPECT_EQ(utc, "2026-12-31 23:59:30");
    EXPECT_EQ(local_time::utc_timestamp(testing::utc_moment(2027y / January / 1)), "2027-01-01 00:00:00");
}

} // namespace
} // namespace quorbel
