#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/configuration_records.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::configuration_repository {

Result<std::vector<Configuration>> get_all(db::Connection& connection);
Result<std::optional<std::string>> get_value(db::Connection& connection, std::string_view key);
// Insert-or-replace with data_type "integer"; updated_at takes the column default.
Result<std::string> set_integer(db::WriteTransaction& transaction, std::string_view key, std::string_view value);
// Insert-or-replace with data_type "string" and updated_at the local time now.
Result<void> set_string(db::WriteTransaction& transaction, std::string_view key, std::string_view value);

} // namespace quorbel::configuration_repository
