#pragma once

#include "errors.hpp"

#include <optional>

namespace quorbel::repository_support {

// A query that expects a row and finds none fails like any other database
// error, logged once on its way out.
AppError row_not_found();

template <class T>
Result<T> exactly_one(Result<std::optional<T>> row)
{
    if (!row)
        return std::unexpected(std::move(row).error());
    if (!*row)
        return std::unexpected(row_not_found());
    return std::move(**row);
}

} // namespace quorbel::repository_support
