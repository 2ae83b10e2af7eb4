#pragma once

#include "db/pool.hpp"
#include "records/delivery_records.hpp"

#include <vector>

namespace quorbel::delivery_document_service {

// Every delivery document, also those without lines or control, by date.
Result<std::vector<DeliveryDocument>> list_delivery_documents(db::Pool& pool);

} // namespace quorbel::delivery_document_service
