#pragma once

// The database file a writing benchmark works on: a copy of the one named on
// the command line, or, without one, of the program's empty database filled
// with a synthetic dataset. It stands in a folder of its own under the
// temporary folder, which the benchmark removes when it is done.
// Needs QUORBEL_BUILD_RESOURCE_DIR, where the empty database is built.

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <string_view>
#include <unistd.h>

namespace quorbel::bench {

struct ScratchDatabase {
    std::filesystem::path folder;
    std::filesystem::path file;
};

inline ScratchDatabase scratch_database(std::string_view bench_name, char const* source,
                                        std::function<void(std::filesystem::path const&)> const& fill_synthetic)
{
    namespace fs = std::filesystem;
    auto const folder = fs::temp_directory_path() / fmt::format("{}-{}", bench_name, ::getpid());
    fs::create_directories(folder);
    auto const file = folder / "quorbel.db";
    if (source) {
        fs::copy_file(source, file);
    } else {
        fs::copy_file(fs::path(QUORBEL_BUILD_RESOURCE_DIR) / "src/db/quorbel-empty-db.sqlite3", file);
        fill_synthetic(file);
    }
    return { .folder = folder, .file = file };
}

} // namespace quorbel::bench
