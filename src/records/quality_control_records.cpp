/*
 * Compiles the JSON reading of quality control requests and the writing of the controls sent back.
 */
#include "records/quality_control_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(InternalQcIssueDto, InternalQcLotDto, InternalQcDto, QualityControlListQuery)
QUORBEL_JSON_WRITTEN_HERE(QualityControlIssue, QualityControlLot, QualityControl, QualityControlWindow)

} // namespace quorbel
