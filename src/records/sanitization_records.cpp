/*
 * Compiles the JSON reading of incoming sanitization records and the JSON writing of outgoing
 * ones.
 */
#include "records/sanitization_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(SanitizationPlanDto, SanitizationIssueDto, SanitizationLogDto, SanitizationLogQuery)
QUORBEL_JSON_WRITTEN_HERE(SanitizationPlan, SanitizationIssue, SanitizationLog, SanitizationLogWindow)

} // namespace quorbel
