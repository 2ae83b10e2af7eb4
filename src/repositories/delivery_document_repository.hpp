#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/delivery_records.hpp"

#include <cstdint>
#include <vector>

// Delivery documents are never deleted.
namespace quorbel::delivery_document_repository {

// Answers the new document's id; `created_at` is filled by the table.
Result<std::int64_t> create_delivery_document(db::WriteTransaction& transaction, DeliveryDocumentDto const& document);
// Rewrites the document that `document.id` names; answers the rows changed.
Result<int> update_delivery_document(db::WriteTransaction& transaction, DeliveryDocumentDto const& document);
// Every document, by document date.
Result<std::vector<DeliveryDocument>> get_all(db::Connection& connection);

} // namespace quorbel::delivery_document_repository
