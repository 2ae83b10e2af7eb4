#pragma once

#include "db/sqlite_connection.hpp"

#include <cstdint>
#include <string>

namespace quorbel::db {

namespace detail {
class WriteFrame;
}

// The connection of a write transaction that `with_write_transaction` holds
// open, lent to the work it runs. Only that frame makes one, and every write
// takes one, so a write on a pooled connection in autocommit, outside the
// write queue, does not compile. Reads take the `Connection&` it converts
// to, and see the transaction's own writes on it; the writes' statements run
// through `execute`. The tables that triggers rewrite inside the same
// transaction, and from which writes, are listed in `db/kept_tables.hpp`.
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

    std::int64_t last_insert_id() const { return m_connection.last_insert_id(); }

private:
    friend class detail::WriteFrame;

    explicit WriteTransaction(Connection& connection)
        : m_connection(connection)
    {
    }

    Connection& m_connection;
};

} // namespace quorbel::db
