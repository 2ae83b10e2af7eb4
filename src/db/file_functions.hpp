#pragma once

#include <sqlite3.h>

// The SQL functions that look at the disk, added to every connection:
//  - `reaches_regular_file(path, as_stored, within)`: 1 when the stored path
//    is reached (as stored when `as_stored` is true, else only inside the
//    resolved folder `within`, never when it is NULL) and names a regular
//    file, 0 otherwise (ground/reachable_file.hpp). A list's statement asks
//    it for the rows it shows and the rows its search tests, so that a badge
//    is matched as it is shown.
// They are direct only: no schema, view or trigger may call them.
namespace quorbel::db {

void add_file_functions(sqlite3* handle);

} // namespace quorbel::db
