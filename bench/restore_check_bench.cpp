// Times what a restore runs on the picked file before it may take the
// database's place: the private copy with its journal or log, SQLite's full
// integrity check, the schema check and the switch to the write-ahead log
// (`stage_restore`), and apart SQLite's integrity check alone on a copy;
// prints the median and the 95th percentile of each over a few rounds.
//
//   quorbel_restore_check_bench <picked database> [rounds]
//
// The copy is staged in a folder beside the picked file, as the restore
// stages it beside the database: the same disk.

#include "bench_support.hpp"
#include "db/connection.hpp"
#include "repositories/database_repository.hpp"
#include "services/database_backup_service.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace quorbel;
using namespace quorbel::bench;
namespace fs = std::filesystem;

void print(char const* what, std::vector<double> const& times)
{
    auto const timing = spread(times);
    fmt::print("{:<40} median {:8.0f} ms   p95 {:8.0f} ms\n", what, timing.median, timing.p95);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fmt::print(stderr, "usage: {} <picked database> [rounds]\n", argv[0]);
        return 2;
    }
    fs::path const picked = argv[1];
    int const rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    auto const template_path = fs::path(QUORBEL_BUILD_RESOURCE_DIR) / db::connection::kTemplateResource;
    auto const folder = picked.parent_path() / "restore-check-bench";
    fs::create_directories(folder);
    auto const database = folder / db::connection::kDatabaseFileName;
    fmt::print("{}: {} MB\n", picked.string(), fs::file_size(picked) / (1024 * 1024));

    std::vector<double> staged;
    std::vector<double> integrity;
    for (int round = 0; round < rounds; ++round) {
        staged.push_back(elapsed_ms([&] {
            auto const checked = database_backup_service::stage_restore(picked, database, template_path);
            if (!checked) {
                fmt::print(stderr, "stage_restore failed: {}\n", checked.error());
                std::exit(1);
            }
        }));
        fs::copy_file(picked, database, fs::copy_options::overwrite_existing);
        auto const connection = db::Connection::open(database);
        if (!connection) {
            fmt::print(stderr, "cannot open {}: {}\n", database.string(), connection.error().description);
            return 1;
        }
        integrity.push_back(elapsed_ms([&] { must(database_repository::integrity_problems(**connection), "check"); }));
        fs::remove(database);
    }
    fs::remove_all(folder);
    print("copy, integrity and schema check, WAL", staged);
    print("integrity_check alone", integrity);
    return 0;
}
