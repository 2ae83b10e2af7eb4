/*
 * Issue types are written as JSON; only their two request records are read.
 */
#include "records/issue_type_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(CreateIssueType, UpdateIssueType)
QUORBEL_JSON_WRITTEN_HERE(IssueType)

} // namespace quorbel
