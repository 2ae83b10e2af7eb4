/*
 * Requests to create or update a category are only read from JSON, and DocumentCategory is only
 * written.
 */
#include "records/document_category_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(CreateDocumentCategory, UpdateDocumentCategory)
QUORBEL_JSON_WRITTEN_HERE(DocumentCategory)

} // namespace quorbel
