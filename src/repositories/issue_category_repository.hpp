#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/issue_category_records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::issue_category_repository {

// Every category, active or not, by name.
Result<std::vector<IssueCategory>> get_all(db::Connection& connection);
// A missing category is a database error.
Result<IssueCategory> get_by_id(db::Connection& connection, std::int64_t id);
Result<std::optional<IssueCategory>> get_by_code(db::Connection& connection, std::string_view code);

// Creates an active category; answers its id.
Result<std::int64_t> insert(db::WriteTransaction& transaction, std::string_view code, std::string_view name,
                            std::optional<std::string> const& description, std::int64_t user_id);
// Both answer the number of rows changed. The update stores the code and
// name it is given, not those of the record.
Result<int> update(db::WriteTransaction& transaction, UpdateIssueCategory const& category, std::string_view code,
                   std::string_view name, std::int64_t user_id);
Result<int> deactivate(db::WriteTransaction& transaction, std::int32_t id);

} // namespace quorbel::issue_category_repository
