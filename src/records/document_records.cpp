/*
 * Queries and create or update requests are read from JSON; documents, windows, uploads and
 * reference options are written.
 */
#include "records/document_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(DocumentListQuery, CreateDocument, UpdateDocument, ReferenceOptionQuery)
QUORBEL_JSON_WRITTEN_HERE(Document, DocumentWindow, UploadedFile, ReferenceOption, DocumentReferenceOptions)

} // namespace quorbel
