#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/list_window.hpp"
#include "records/maintenance_log_records.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorbel::maintenance_log_repository {

// Every log, latest `performed_at` first (text order), ties by id descending.
Result<std::vector<MaintenanceLogRow>> get_all(db::Connection& connection);
// One window of the logs whose target, description, performer, date, parts
// or notes contain the search, in the same order; and the count of every
// such log.
Result<std::vector<MaintenanceLogRow>> get_window(db::Connection& connection, ListWindow const& window);
Result<WindowCount> count_matching(db::Connection& connection, ListWindow const& window, std::size_t rows);
// A missing row is a database error.
Result<MaintenanceLogRow> get_by_id(db::Connection& transaction, std::int64_t id);
// `description` is stored as given: the service trims it. Answers the new id.
Result<std::int64_t> insert(db::WriteTransaction& transaction, CreateMaintenanceLog const& log, std::int64_t user_id);
// Overwrites every column but the creation ones; answers the rows changed.
Result<int> update(db::WriteTransaction& transaction, UpdateMaintenanceLog const& log);
Result<int> remove(db::WriteTransaction& transaction, std::int64_t id);
// The logs whose next due date is set and falls on or before `date`, by
// text comparison (dates written year-month-day compare as days do), and
// that no later log of the same target and type has taken over: a log stands
// for its work until the work is done again.
Result<std::int64_t> count_due(db::Connection& connection, std::string_view date);

} // namespace quorbel::maintenance_log_repository
