#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/issue_type_records.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorbel::issue_type_repository {

// Every type, active or not, of every category, by name.
Result<std::vector<IssueType>> get_all(db::Connection& connection);
// Active or not; a missing type is a database error, so a caller's
// transaction sees a failure rather than an empty result.
Result<IssueType> get_by_id(db::Connection& connection, std::int64_t id);
Result<std::optional<IssueType>> get_by_code(db::Connection& connection, std::string_view code);

// Creates an active type from the request, with the code and name given;
// answers its id.
Result<std::int64_t> insert(db::WriteTransaction& transaction, CreateIssueType const& type, std::string_view code,
                            std::string_view name, std::int64_t user_id);
// Both answer the number of rows changed. The update stores the code and
// name it is given, not those of the record.
Result<int> update(db::WriteTransaction& transaction, UpdateIssueType const& type, std::string_view code,
                   std::string_view name, std::int64_t user_id);
Result<int> deactivate(db::WriteTransaction& transaction, std::int32_t id);

} // namespace quorbel::issue_type_repository
