#pragma once

#include "db/sqlite_connection.hpp"

#include <expected>
#include <map>
#include <string>
#include <vector>

// A database's schema in a form two files can be compared by: the whole
// definition of every table (each column's type, default, collation, keys,
// conflict clauses and checks, and the table's constraints), index, trigger
// and view, as its statement says it whatever its layout. A file is this program's only when its shape is the
// template's once the start has brought both up to date, so a trigger or a table slipped into a backup never reaches
// the records.
namespace quorbel::db::schema_shape {

// "<type> <name>" -> what the object is made of.
using Shape = std::map<std::string, std::string, std::less<>>;

// The shape `source`'s schema takes after the start's migrations and the
// additions the template gained since earlier versions. They run on a copy
// of the schema in memory: `source` is only read. Refuses a schema that does
// not replay, with SQLite's reason.
std::expected<Shape, std::string> upgraded_shape(Connection& source);

// The objects that one shape has and the other lacks or holds otherwise,
// named as in the shape, sorted.
std::vector<std::string> differences(Shape const& expected, Shape const& found);

} // namespace quorbel::db::schema_shape
