/*
 * Compiles JSON reading for unit and type requests, and writing for StorageType and StorageUnit.
 */
#include "records/storage_unit_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(StorageUnitPayload, StorageUnitFromFEDto, CreateStorageTypeDto, UpdateStorageTypeDto)
QUORBEL_JSON_WRITTEN_HERE(StorageType, StorageUnit)

} // namespace quorbel
