#pragma once

#include "ground/errors.hpp"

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

} // namespace quorbel::db
