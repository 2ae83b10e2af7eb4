#pragma once

#include "db/list_search_index.hpp"
#include "db/list_search_making.hpp"
#include "db/pool.hpp"

// The lists searched through a kept index of their rows' shown texts
// (db/list_search_index.hpp).
namespace quorbel::list_search_service {

// Makes each list's kept texts where the file lacks them, or (`stale`)
// also where they were made otherwise or in another desktop language than
// the one in force; in one go.
Result<void> keep_search_indexes(db::Pool& pool, db::KeptWhen when);

// The same with the texts written in the background: each list's making
// begins at once (its triggers and tables), and the lists answer meanwhile
// (db/list_search_making.hpp).
Result<void> begin_keeping_search_indexes(db::Pool& pool, db::ListSearchMaking& making, db::KeptWhen when);

} // namespace quorbel::list_search_service
