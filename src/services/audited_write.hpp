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
// with the audit rows of the records it changes, so a failed audit row or
// read-back keeps nothing of the change either. `create`, `update` and
// `remove` are aimed at one record and journal it; the work given to them
// may check, refuse and write more rows on the same transaction. Rows of
// other records that the work itself creates or removes (a control's lots, a
// lot that a delivery brings in) are journalled by it through an
// `audit_log_repository::Journal`, since it alone knows them; so are all the
// rows of a write aimed at no one record (`journalled_steps`).
namespace quorbel::audited_write {

// What a removal answers when no row was there to remove.
enum class WhenAbsent {
    NotFound,
    // A success that journals nothing: the record is gone either way.
    Succeed,
};

template <class ReadBack>
using ReadResult = std::invoke_result_t<ReadBack&, db::WriteTransaction&, std::int64_t>;

namespace detail {

inline Result<std::int64_t> the_id(db::Connection&, std::int64_t id) { return id; }

inline Result<void> nothing(db::Connection&, std::int64_t) { return {}; }

} // namespace detail

// `insert(transaction)` answers the new row's id; the answer is
// `read_back(transaction, id)`.
template <class Insert, class ReadBack>
ReadResult<ReadBack> create(db::Pool& pool, audit_log_repository::Journal journal, Insert insert, ReadBack read_back)
{
    return db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) -> ReadResult<ReadBack> {
        auto const id = TRY(insert(transaction));
        TRY(journal.record(transaction, id, audit_log_repository::kInsert));
        return read_back(transaction, id);
    });
}

// As above, answering the new row's id.
template <class Insert>
Result<std::int64_t> create(db::Pool& pool, audit_log_repository::Journal journal, Insert insert)
{
    return create(pool, journal, std::move(insert), detail::the_id);
}

// `change(transaction)` answers the rows it changed of the record `id`; none
// is NotFound. The answer is `read_back(transaction, id)`.
template <class Change, class ReadBack>
ReadResult<ReadBack> update(db::Pool& pool, audit_log_repository::Journal journal, std::int64_t id, Change change,
                            ReadBack read_back)
{
    return db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) -> ReadResult<ReadBack> {
        TRY(db::require_changed_row(change(transaction)));
        TRY(journal.record(transaction, id, audit_log_repository::kUpdate));
        return read_back(transaction, id);
    });
}

template <class Change>
Result<void> update(db::Pool& pool, audit_log_repository::Journal journal, std::int64_t id, Change change)
{
    return update(pool, journal, id, std::move(change), detail::nothing);
}

// A deletion or a deactivation, both journalled as deletions;
// `removal(transaction)` answers the rows it removed of the record `id`.
template <class Remove>
Result<void> remove(db::Pool& pool, audit_log_repository::Journal journal, std::int64_t id, Remove removal,
                    WhenAbsent when_absent = WhenAbsent::NotFound)
{
    return db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) -> Result<void> {
        auto const removed = TRY(removal(transaction));
        if (removed == 0 && when_absent == WhenAbsent::Succeed)
            return {};
        TRY(db::require_changed_row(removed));
        TRY(journal.record(transaction, id, audit_log_repository::kDelete));
        return {};
    });
}

// A write aimed at no one record (lots reopened with their descendants, a
// delivery's lines rewritten, a lot taken out of its delivery): `work`
// journals each record it creates, changes or removes, at the step that
// writes it, so the journal keeps the order of the steps; the rows are
// stored with the change or not at all.
template <class Work>
auto journalled_steps(db::Pool& pool, Work work) -> std::invoke_result_t<Work&, db::WriteTransaction&>
{
    return db::with_write_transaction(pool, work);
}

} // namespace quorbel::audited_write
