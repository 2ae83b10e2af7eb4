#pragma once

#include "records/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

struct StorageType {
    std::int64_t id {};
    std::string name;
};
QUORBEL_RECORD(StorageType, (id, name))

// One row of `storage_units` as the unit queries read it.
struct StorageUnitRow {
    std::int64_t id {};
    std::string code;
    std::string name;
    std::optional<std::string> room_location;
    std::optional<double> min_temperature;
    std::optional<double> max_temperature;
    std::int64_t active {};
    std::int64_t created_by {};
};
QUORBEL_RECORD(StorageUnitRow, (id, code, name, room_location, min_temperature, max_temperature, active, created_by))

// One link of a unit to a type, with the type's name.
struct StorageUnitTypeLink {
    std::int64_t storage_id {};
    StorageType type;
};
QUORBEL_RECORD(StorageUnitTypeLink, (storage_id, type))

struct StorageUnit {
    std::int64_t id {};
    std::string code;
    std::string name;
    std::optional<std::string> room_location;
    std::optional<double> min_temperature;
    std::optional<double> max_temperature;
    std::vector<StorageType> storage_types;
    std::int64_t created_by {};
};
QUORBEL_RECORD(StorageUnit,
               (id, code, name, room_location, min_temperature, max_temperature, storage_types, created_by))

// The body with which LAN clients save a unit; the path and the token give
// the rest. A missing `storage_types` means no types; null is refused.
struct StorageUnitPayload {
    std::string code;
    std::string name;
    std::optional<std::string> room_location;
    std::optional<double> min_temperature;
    std::optional<double> max_temperature;
    records::DefaultWhenMissing<std::vector<std::int64_t>> storage_types;
};
QUORBEL_RECORD(StorageUnitPayload, (code, name, room_location, min_temperature, max_temperature, storage_types))

// What the save operation works on: `id` 0 creates a unit, any other id
// changes that unit; `created_by` is the acting user.
struct StorageUnitFromFEDto {
    std::int64_t id {};
    std::string code;
    std::string name;
    std::optional<std::string> room_location;
    std::optional<double> min_temperature;
    std::optional<double> max_temperature;
    std::vector<std::int64_t> storage_types;
    std::int64_t created_by {};
};
QUORBEL_RECORD(StorageUnitFromFEDto,
               (id, code, name, room_location, min_temperature, max_temperature, storage_types, created_by))

struct CreateStorageTypeDto {
    std::string name;
};
QUORBEL_RECORD(CreateStorageTypeDto, (name))

struct UpdateStorageTypeDto {
    std::int64_t id {};
    std::string name;
};
QUORBEL_RECORD(UpdateStorageTypeDto, (id, name))

// Their JSON is read and written by code compiled once, in storage_unit_records.cpp.
#define QUORBEL_STORAGE_UNIT_RECORDS                                                                                   \
    StorageType, StorageUnitRow, StorageUnitTypeLink, StorageUnit, StorageUnitPayload, StorageUnitFromFEDto,           \
        CreateStorageTypeDto, UpdateStorageTypeDto
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_STORAGE_UNIT_RECORDS)

} // namespace quorbel
