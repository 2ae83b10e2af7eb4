#pragma once

#include "db/changed_rows.hpp"
#include "db/pool.hpp"
#include "ground/errors.hpp"
#include "repositories/audit_log_repository.hpp"

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

// The frames of the journalled writes: each runs in one write transaction
// with its audit row, so a failed audit row or read-back keeps nothing of the
// change either.
namespace quorbel::audited_write {

// The table a write changes and the user it is journalled under.
struct Journal {
    std::string_view table;
    std::int64_t user_id {};
};

template <class ReadBack>
using ReadResult = std::invoke_result_t<ReadBack&, db::Connection&, std::int64_t>;

// `insert(transaction)` answers the new row's id; the answer is the row as
// `read_back(transaction, id)` finds it.
template <class Insert, class ReadBack>
ReadResult<ReadBack> create(db::Pool& pool, Journal journal, Insert insert, ReadBack read_back)
{
    return db::with_write_transaction(pool, [&](db::Connection& transaction) -> ReadResult<ReadBack> {
        auto const id = TRY(insert(transaction));
        TRY(audit_log_repository::insert(transaction, journal.table, id, audit_log_repository::kInsert,
                                         journal.user_id));
        return read_back(transaction, id);
    });
}

// `change(transaction)` answers the rows it changed; none is NotFound.
template <class Change, class ReadBack>
ReadResult<ReadBack> update(db::Pool& pool, Journal journal, std::int64_t id, Change change, ReadBack read_back)
{
    return db::with_write_transaction(pool, [&](db::Connection& transaction) -> ReadResult<ReadBack> {
        TRY(db::require_changed_row(change(transaction)));
        TRY(audit_log_repository::insert(transaction, journal.table, id, audit_log_repository::kUpdate,
                                         journal.user_id));
        return read_back(transaction, id);
    });
}

// A deletion or a deactivation, both journalled as deletions;
// `removal(transaction)` answers the rows it touched, none is NotFound.
template <class Remove>
Result<void> remove(db::Pool& pool, Journal journal, std::int64_t id, Remove removal)
{
    return db::with_write_transaction(pool, [&](db::Connection& transaction) -> Result<void> {
        TRY(db::require_changed_row(removal(transaction)));
        TRY(audit_log_repository::insert(transaction, journal.table, id, audit_log_repository::kDelete,
                                         journal.user_id));
        return {};
    });
}

} // namespace quorbel::audited_write
