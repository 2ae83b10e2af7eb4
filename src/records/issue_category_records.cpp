/*
 * Reads the create and update requests from JSON and writes IssueCategory back out.
 */
#include "records/issue_category_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(CreateIssueCategory, UpdateIssueCategory)
QUORBEL_JSON_WRITTEN_HERE(IssueCategory)

} // namespace quorbel
