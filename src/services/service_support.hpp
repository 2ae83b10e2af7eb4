#pragma once

#include "db/pool.hpp"
#include "ground/errors.hpp"
#include "ground/logging.hpp"
#include "records/row_stream.hpp"

#include <fmt/format.h>

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace quorbel::service_support {

// What `read` reads on a connection of the pool, taken for the read alone.
template <class T>
Result<T> read_pooled(db::Pool& pool, Result<T> (*read)(db::Connection&))
{
    auto connection = TRY(pool.acquire());
    return read(*connection);
}

// Lists log their own failure ("Failed to retrieve <entities>: <debug form>")
// under the service's target before passing it on.
template <class T>
Result<T> logged_list(Result<T> list, std::string_view target, std::string_view entities)
{
    if (!list)
        logging::error(target, fmt::format("Failed to retrieve {}: {}", entities, list.error().debug()));
    return list;
}

// The public records of rows that also carry columns callers never see;
// `project` is the row's member or getter that holds the record.
template <class Record, class Row, class Project>
std::vector<Record> records_of(std::vector<Row>&& rows, Project project)
{
    std::vector<Record> records;
    records.reserve(rows.size());
    for (auto& row : rows)
        records.push_back(std::invoke(project, std::move(row)));
    return records;
}

// A whole list that `each` reads row by row on a pooled connection of its
// own, taken when the list is read.
template <class T>
records::RowStream<T> pooled_rows(db::Pool& pool, Result<void> (*each)(db::Connection&, records::RowVisitor<T> const&))
{
    return { [&pool, each](records::RowVisitor<T> const& visit) -> Result<void> {
        auto connection = TRY(pool.acquire());
        return each(*connection, visit);
    } };
}

} // namespace quorbel::service_support
