// Times the long LAN lists as a tablet meets them: HTTPS requests of each
// route (the five long lists, the quality controls and the descendants of
// the ingredient lot used most), answered by the program's LAN server on
// loopback and read whole by curl on one kept-alive connection, beside the
// best single SQL statement for the same rows drained on the same file. For
// each route it prints the size of the answer, the median time of both, how
// far the server's resident memory rose above where it stood before the
// requests, and where it stands 10 s after the last answer. Run by hand on a
// copy of a large database (the program migrates the file and records a
// token in it):
//   quorbel_lan_lists_bench <database copy> [runs, default 5] [only the routes containing this text]

#include "bench_support.hpp"
#include "list_statements.hpp"
#include "loopback_program.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ranges>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace quorbel;
using namespace quorbel::bench;
using namespace std::chrono_literals;

constexpr std::uint16_t kPort = 18789;

double resident_mib()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The highest resident size seen while `work` runs, sampled every 2 ms.
double peak_during(std::function<void()> const& work)
{
    std::atomic<bool> done { false };
    double peak = resident_mib();
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak, resident_mib());
            std::this_thread::sleep_for(2ms);
        }
    });
    work();
    done = true;
    sampler.join();
    return std::max(peak, resident_mib());
}

struct ListRoute {
    std::string route;
    char const* statement;
    // A POST with this JSON body when set, else a GET.
    std::string body {};
    // Bound to the statement's first parameter when set.
    std::int64_t bound {};
};

struct Transfer {
    double ms;
    double mib;
};

// The route asked `count` times by one curl process on one kept-alive
// connection, each answer read whole: the time and size of each transfer,
// the TLS handshake and curl's start left out.
std::vector<Transfer> fetch(ListRoute const& list, std::string const& token, int count)
{
    auto const post = list.body.empty() ? std::string()
                                        : fmt::format("-H 'Content-Type: application/json' -d '{}' ", list.body);
    std::string urls;
    for (int index = 0; index < count; ++index)
        urls += fmt::format(" -o /dev/null https://127.0.0.1:{}{}", kPort, list.route);
    auto const command = fmt::format("curl -sk --fail -w '%{{time_total}} %{{size_download}}\\n' "
                                     "-H 'Authorization: Bearer {}' {}{}",
                                     token, post, urls);
    std::vector<Transfer> transfers;
    auto* pipe = popen(command.c_str(), "r");
    if (pipe) {
        double seconds = 0;
        double bytes = 0;
        while (std::fscanf(pipe, "%lf %lf", &seconds, &bytes) == 2)
            transfers.push_back({ .ms = seconds * 1000.0, .mib = bytes / (1024.0 * 1024.0) });
        if (pclose(pipe) != 0)
            transfers.clear();
    }
    if (transfers.size() != static_cast<std::size_t>(count)) {
        std::fprintf(stderr, "%s failed\n", list.route.c_str());
        std::exit(1);
    }
    return transfers;
}

// The statement read whole, with `bound` as its one parameter when set.
std::size_t drain_list(SQLite::Statement& statement, std::int64_t bound)
{
    return bound != 0 ? drain(statement, bound) : drain(statement);
}

void measure(ListRoute const& list, std::string const& token, SQLite::Database& db, int runs)
{
    double const start_mib = resident_mib();
    std::vector<Transfer> transfers;
    // One transfer more than the runs: the first warms the caches up.
    double const peak_mib = peak_during([&] { transfers = fetch(list, token, runs + 1); });
    std::vector<double> transfer_times;
    for (auto const& transfer : transfers | std::views::drop(1))
        transfer_times.push_back(transfer.ms);
    SQLite::Statement statement(db, list.statement);
    (void)drain_list(statement, list.bound);
    std::vector<double> statement_times;
    for (int run = 0; run < runs; ++run)
        statement_times.push_back(elapsed_ms([&] { (void)drain_list(statement, list.bound); }));
    std::this_thread::sleep_for(10s);
    double const settled_mib = resident_mib();
    double const size_mib = transfers.back().mib;
    auto const ours = spread(transfer_times).median;
    auto const best = spread(statement_times).median;
    auto const name = list.route + (list.bound ? fmt::format(" ({})", list.bound) : std::string());
    fmt::print(
        "{:<44} {:>7.2f} MiB  median {:>8.1f} ms  statement {:>8.1f} ms  ratio {:>5.2f}   RSS start {:>5.0f} MiB  "
        "peak +{:>4.0f} MiB ({:.2f}x answer)  after 10 s {:>5.0f} MiB ({:+.0f})\n",
        name, size_mib, ours, best, ours / best, start_mib, peak_mib - start_mib, (peak_mib - start_mib) / size_mib,
        settled_mib, settled_mib - start_mib);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorbel_lan_lists_bench <database copy> [runs] [route text]\n");
        return 2;
    }
    auto const database = std::filesystem::absolute(argv[1]);
    int const runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::string const only = argc > 3 ? argv[3] : "";
    auto const data_home = std::filesystem::temp_directory_path() / fmt::format("quorbel-lan-lists-{}", getpid());
    std::filesystem::create_directories(data_home / "it.dalvenor.quorbel");
    std::filesystem::create_symlink(database, data_home / "it.dalvenor.quorbel" / "quorbel.db");
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);

    bench::LoopbackProgram program;
    auto const access = bench::start_lan_server(program, kPort);
    SQLite::Database db(database.string(), SQLite::OPEN_READONLY);
    std::int64_t const most_used = db.execAndGet("SELECT source_lot_id FROM production_batch_ingredients "
                                                 "GROUP BY source_lot_id ORDER BY COUNT(*) DESC, source_lot_id LIMIT 1")
                                       .getInt64();
    for (auto const& list :
         std::vector<ListRoute> { ListRoute { "/api/deliveries", bench::kDeliveryListSql },
                                  ListRoute { "/api/sales", bench::kSalesStatement },
                                  ListRoute { "/api/own-foods/productions", bench::kProductionHistorySql },
                                  ListRoute { "/api/lot-storage", bench::kLotsToAllocateSql },
                                  ListRoute { "/api/traceability/internal-lots", bench::kInternalLotsSql },
                                  ListRoute { "/api/own-foods/qcs", bench::kQualityControlsSql },
                                  ListRoute { "/api/traceability/descendants-preview", bench::kDescendantsSql,
                                              fmt::format(R"({{"lot_id":{}}})", most_used), most_used } }) {
        if (list.route.find(only) != std::string::npos)
            measure(list, access.token, db, runs);
    }
    std::filesystem::remove_all(data_home);
    std::_Exit(0);
}
