#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/document_category_records.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorbel::document_category_repository {

// Both by sort order, then name.
Result<std::vector<DocumentCategory>> get_all(db::Connection& connection);
Result<std::vector<DocumentCategory>> get_active(db::Connection& connection);
// The category holding exactly this code, deactivated ones included.
Result<std::optional<DocumentCategory>> get_by_code(db::Connection& connection, std::string_view code);
// A missing category is a database error.
Result<DocumentCategory> get_by_id(db::Connection& connection, std::int64_t id);

// Creates an active category; answers its id.
Result<std::int64_t> insert(db::WriteTransaction& transaction, std::string_view code, std::string_view name,
                            std::optional<std::string> const& description, std::int64_t sort_order);
// These answer the number of rows changed.
Result<int> update(db::WriteTransaction& transaction, DocumentCategory const& category);
Result<int> deactivate(db::WriteTransaction& transaction, std::int64_t id);

// Every document filed under the category, withdrawn ones included.
Result<std::int64_t> count_documents(db::Connection& connection, std::int64_t id);

} // namespace quorbel::document_category_repository
