#pragma once

#include "ground/errors.hpp"

#include <optional>
#include <utility>

namespace quorbel::db {

// A write aimed at one stored record must change its row: when none changed,
// the record is gone (another client removed it), and answering "saved" would
// silently lose the write.
inline Result<void> require_changed_row(Result<int> changed_rows)
{
    if (!changed_rows)
        return std::unexpected(std::move(changed_rows).error());
    if (*changed_rows == 0)
        return std::unexpected(AppError::not_found());
    return {};
}

// A record read by its id that is not there is gone (never stored, or
// removed by another client): NotFound, as for a write that changed no row.
template <class T>
Result<T> require_found(Result<std::optional<T>> record)
{
    auto found = TRY(std::move(record));
    if (!found)
        return std::unexpected(AppError::not_found());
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
