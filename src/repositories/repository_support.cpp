/*
 * Builds the error, tagged RowNotFound for debugging, that exactly_one answers when a query yields
 * no row.
 */
#include "repositories/repository_support.hpp"

namespace quorbel::repository_support {

AppError row_not_found()
{
    return AppError::from_db_error({ .description = "no rows returned by a query that expected to return at least one row",
                                     .debug = "RowNotFound" });
}

} // namespace quorbel::repository_support
