/*
 * Compiles JSON reading for DbUser and UpdateUserRequest, but writing for UserInfo alone.
 */
#include "records/user_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(DbUser, UpdateUserRequest)
QUORBEL_JSON_WRITTEN_HERE(UserInfo)

} // namespace quorbel
