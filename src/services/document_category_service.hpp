#pragma once

#include "db/pool.hpp"
#include "records/document_category_records.hpp"

#include <cstdint>
#include <vector>

// Every document is filed under a category. A category is never removed:
// deleting it deactivates it, and only while no document (withdrawn ones
// included) is filed under it; its code stays taken. Category changes are not
// audited and need no logged-in user.
namespace quorbel::document_category_service {

// By sort order, then name; deactivated ones included.
Result<std::vector<DocumentCategory>> get_document_categories(db::Pool& pool);
Result<std::vector<DocumentCategory>> get_active_document_categories(db::Pool& pool);

// Both answer the category as stored.
Result<DocumentCategory> create_document_category(db::Pool& pool, CreateDocumentCategory const& category);
Result<DocumentCategory> update_document_category(db::Pool& pool, UpdateDocumentCategory const& category);
Result<void> delete_document_category(db::Pool& pool, std::int64_t id);

} // namespace quorbel::document_category_service
