#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/label_records.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace quorbel::label_repository {

Result<std::int64_t> count_templates(db::Connection& connection);
// The standard 60x40 mm food label, active, written by `user_id`.
Result<void> insert_default_template(db::WriteTransaction& transaction, std::int64_t user_id);
// The active formats by name.
Result<std::vector<LabelTemplate>> get_active_templates(db::Connection& connection);
// The code of a lot status; a status id that names none is NotFound.
Result<std::string> get_status_code(db::Connection& connection, std::int64_t status_id);

} // namespace quorbel::label_repository
