// A service handed a `Connection&` can read through it, never write.
#include "db/sqlite_connection.hpp"

namespace quorbel {

Result<void> rename_unit(db::Connection& connection)
{
#ifdef QUORBEL_WRITE_OUTSIDE_THE_FRAME
    TRY(connection.execute("INSERT INTO units_of_measure (name, symbol) VALUES ('x', 'x')"));
#else
    TRY(connection.query<std::int64_t>("SELECT count(*) AS units FROM units_of_measure",
                                       [](db::Row const& row) { return row.integer("units"); }));
#endif
    return {};
}

} // namespace quorbel
