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
// with the audit row of the record it is aimed at, so a failed audit row or
// read-back keeps nothing of the change either. The work a frame is given may
// check, refuse and write more rows on the same transaction; rows of other
// records that the work itself creates or removes (a control's lots, a lot
// that a delivery brings in) are journalled by it through
// `audit_log_repository`, since it alone knows them.
namespace quorbel::audited_write {

// The table a write changes and the user it is journalled under.
struct Journal {
    std::string_view table;
    std::int64_t user_id {};
};

// What a removal answers when no row was there to remove.
enum class WhenAbsent {
    NotFound,
    // A success that journals nothing: the record is gone either way.
    Succeed,
};

template <class ReadBack>
using ReadResult = std::invoke_result_t<ReadBack&, db::Connection&, std::int64_t>;

namespace detail {

inline Result<std::int64_t> the_id(db::Connection&, std::int64_t id) { return id; }

inline Result<void> nothing(db::Connection&, std::int64_t) { return {}; }

} // namespace detail

// `insert(transaction)` answers the new row's id; the answer is
// `read_back(transaction, id)`.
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

// As above, answering the new row's id.
template <class Insert>
Result<std::int64_t> create(db::Pool& pool, Journal journal, Insert insert)
{
    return create(pool, journal, std::move(insert), detail::the_id);
}

// `change(transaction)` answers the rows it changed of the record `id`; none
// is NotFound. The answer is `read_back(transaction, id)`.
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

template <class Change>
Result<void> update(db::Pool& pool, Journal journal, std::int64_t id, Change change)
{
    return update(pool, journal, id, std::move(change), detail::nothing);
}

// A deletion or a deactivation, both journalled as deletions;
// `removal(transaction)` answers the rows it removed of the record `id`.
template <class Remove>
Result<void> remove(db::Pool& pool, Journal journal, std::int64_t id, Remove removal,
                    WhenAbsent when_absent = WhenAbsent::NotFound)
{
    return db::with_write_transaction(pool, [&](db::Connection& transaction) -> Result<void> {
        auto const removed = TRY(removal(transaction));
        if (removed == 0 && when_absent == WhenAbsent::Succeed)
            return {};
        TRY(db::require_changed_row(removed));
        TRY(audit_log_repository::insert(transaction, journal.table, id, audit_log_repository::kDelete,
                                         journal.user_id));
        return {};
    });
}

} // namespace quorbel::audited_write
