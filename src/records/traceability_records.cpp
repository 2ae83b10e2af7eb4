/*
 * Compiles JSON reading for TraceLotParams and LotPickQuery, and writing for the trace results.
 */
#include "records/traceability_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(TraceLotParams, LotPickQuery)
QUORBEL_JSON_WRITTEN_HERE(TraceSale, TraceNode, TraceLot, SupplierOption)

} // namespace quorbel
