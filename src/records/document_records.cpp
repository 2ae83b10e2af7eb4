#include "records/document_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_COMPILED_HERE(QUORBEL_DOCUMENT_RECORDS)

} // namespace quorbel
