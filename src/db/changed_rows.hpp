#pragma once

#include "ground/errors.hpp"

#include <optional>
#include <utility>

namespace quorbel::db {

// What a row that is not there answers; the one place of that rule. A write
// aimed at one record, and the few reads of the record a command is about
// that say so, answer NotFound ("Record non trovato"). Every other read that
// expects its row fails, as a broken read does, with the database failure
// "RowNotFound", which the pages show as the database text.
enum class WhenMissing {
    ReadFails,
    NotFound,
};

inline AppError missing_row(WhenMissing answer)
{
    if (answer == WhenMissing::NotFound)
        return AppError::not_found();
    return AppError::from_db_error(
        { .description = "no rows returned by a query that expected to return at least one row",
          .debug = "RowNotFound" });
}

// A write aimed at one stored record must change its row: when none changed,
// the record is gone (another client removed it), and answering "saved" would
// silently lose the write.
inline Result<void> require_changed_row(Result<int> changed_rows)
{
    if (!changed_rows)
        return std::unexpected(std::move(changed_rows).error());
    if (*changed_rows == 0)
        return std::unexpected(missing_row(WhenMissing::NotFound));
    return {};
}

// The row a read by its id expects, or the answer `when_missing` names.
template <class T>
Result<T> require_found(Result<std::optional<T>> record, WhenMissing when_missing)
{
    auto found = TRY(std::move(record));
    if (!found)
        return std::unexpected(missing_row(when_missing));
    return std::move(*found);
}

// Runs `rest` (the rows that hang on a record: its lines, its links) only
// when the record's own row changed, so that nothing is written beside a
// record that is gone; answers the record's changed rows for
// `require_changed_row`.
template <class Rest>
Result<int> if_changed(Result<int> changed_rows, Rest rest)
{
    auto const changed = TRY(std::move(changed_rows));
    if (changed > 0)
        TRY(rest());
    return changed;
}

} // namespace quorbel::db
