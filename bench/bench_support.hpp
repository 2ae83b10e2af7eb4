#pragma once

// What every benchmark needs around the work it times: the clock, the
// median and 95th percentile of a series, a call that must succeed, a
// database opened or the program stopped, and a statement read whole.

#include "db/pool.hpp"
#include "ground/errors.hpp"
#include "records/row_stream.hpp"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/VariadicBind.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorbel::bench {

struct Timing {
    double median {};
    double p95 {};
};

inline Timing spread(std::vector<double> times)
{
    std::ranges::sort(times);
    auto const at = [&](std::size_t percent) {
        return times[std::min(times.size() - 1, times.size() * percent / 100)];
    };
    return { .median = at(50), .p95 = at(95) };
}

inline double elapsed_ms(std::function<void()> const& work)
{
    auto const start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The value of a call the benchmark cannot go on without; a failure stops
// the program with its text.
template <class T>
T must(Result<T> result, char const* what)
{
    if (!result) {
        fmt::print(stderr, "{} failed: {}\n", what, result.error().debug());
        std::exit(1);
    }
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Reads a list that comes row by row to its end, keeping none of its rows;
// a failure stops the program.
template <class T>
void read_rows(records::RowStream<T> const& rows, char const* what)
{
    must(rows.each([](T const&) {}), what);
}

inline std::shared_ptr<db::Pool> open_pool(std::filesystem::path const& database)
{
    auto pool = db::Pool::create(database);
    if (!pool) {
        fmt::print(stderr, "cannot open {}: {}\n", database.string(), pool.error().description);
        std::exit(1);
    }
    return std::move(*pool);
}

// Steps through every row and reads every column, as a caller would.
template <class... Args>
std::size_t drain(SQLite::Statement& statement, Args const&... args)
{
    statement.reset();
    statement.clearBindings();
    if constexpr (sizeof...(Args) > 0)
        SQLite::bind(statement, args...);
    std::size_t rows = 0;
    while (statement.executeStep()) {
        for (int index = 0; index < statement.getColumnCount(); ++index) {
            auto const column = statement.getColumn(index);
            if (column.isInteger())
                (void)column.getInt64();
            else if (column.isFloat())
                (void)column.getDouble();
            else if (column.isText())
                (void)std::string(column.getText());
        }
        ++rows;
    }
    return rows;
}

} // namespace quorbel::bench
