/*
 * Compiles the companies' JSON code: DtoCompany and CompanyPayload are only read, the other two
 * also written.
 */
#include "records/company_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(DbCompany, DtoCompany, CompanyPayload, OwnerDtoCompany)
QUORBEL_JSON_WRITTEN_HERE(DbCompany, OwnerDtoCompany)

} // namespace quorbel
