// Times the refused log-ins on the program's empty database: an unknown nick,
// an inactive user and a wrong password, in turn so that each sees the same
// load, and prints the median and 95th percentile of each and the ratio of
// each to the wrong password. A refusal should not tell by its time whether
// the nick names a user. Each attempt has a throttle of its own, so the
// delay after repeated failures does not enter the times.
//   quorbel_login_timing_bench

#include "bench_support.hpp"
#include "scratch_database.hpp"
#include "services/user_service.hpp"

#include <SQLiteCpp/Database.h>

namespace {

using namespace quorbel;
using namespace quorbel::bench;

constexpr int kRuns = 41;

} // namespace

int main()
{
    auto const scratch = scratch_database("quorbel-login-timing-bench", nullptr, [](std::filesystem::path const& file) {
        SQLite::Database(file.string(), SQLite::OPEN_READWRITE)
            .exec("INSERT INTO users (nick_name, password_hash, first_name, last_name, active) "
                  "SELECT 'idle', password_hash, 'Ida', 'Rossi', 0 FROM users WHERE nick_name = 'owner'");
    });
    auto const pool = open_pool(scratch.file);
    struct Case {
        char const* what;
        char const* nick;
        std::vector<double> times;
    };
    std::vector<Case> cases { { "unknown nick", "nessuno", {} },
                              { "inactive user", "idle", {} },
                              { "wrong password", "owner", {} } };
    for (int run = 0; run <= kRuns; ++run) {
        for (auto& refused : cases) {
            AttemptThrottle attempts;
            auto const time = elapsed_ms(
                [&] { (void)user_service::login(*pool, attempts, refused.nick, "sbagliata"); });
            if (run > 0)
                refused.times.push_back(time);
        }
    }
    auto const wrong_password = spread(cases.back().times).median;
    for (auto const& refused : cases) {
        auto const timing = spread(refused.times);
        fmt::print("{:<16} median {:>8.2f} ms  p95 {:>8.2f} ms  ratio to a wrong password {:.3f}\n", refused.what,
                   timing.median, timing.p95, timing.median / wrong_password);
    }
    std::filesystem::remove_all(scratch.folder);
}
