/*
 * Splits the department records by direction: create and update requests are read from JSON,
 * Department is written.
 */
#include "records/department_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(CreateDepartment, UpdateDepartment)
QUORBEL_JSON_WRITTEN_HERE(Department)

} // namespace quorbel
