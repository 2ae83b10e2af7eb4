#pragma once

#include "db/sqlite_connection.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::db {

namespace detail {
struct WriteFrame;
}

// The connection of a write transaction that `with_write_transaction` holds
// open, lent to the work it runs. Only that frame makes one, and every write
// takes one, so a write on a pooled connection in autocommit, outside the
// write queue, does not compile. Reads take the `Connection&` it converts
// to, and see the transaction's own writes on it.
class WriteTransaction {
public:
    WriteTransaction(WriteTransaction const&) = delete;
    WriteTransaction& operator=(WriteTransaction const&) = delete;

    operator Connection&() const { return m_connection; }

    template <class... Args>
    Result<int> execute(std::string const& sql, Args const&... args) const
    {
        return m_connection.execute(sql, args...);
    }

    template <class T, class... Args>
    Result<std::vector<T>> query(std::string const& sql, std::function<T(Row const&)> const& map,
                                 Args const&... args) const
    {
        return m_connection.query<T>(sql, map, args...);
    }

    template <class T, class... Args>
    Result<std::optional<T>> query_optional(std::string const& sql, std::function<T(Row const&)> const& map,
                                            Args const&... args) const
    {
        return m_connection.query_optional<T>(sql, map, args...);
    }

    std::int64_t last_insert_id() const { return m_connection.last_insert_id(); }

private:
    friend struct detail::WriteFrame;

    explicit WriteTransaction(Connection& connection)
        : m_connection(connection)
    {
    }

    Connection& m_connection;
};

} // namespace quorbel::db
