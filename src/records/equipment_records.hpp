/*
 * Carries equipment between its stored rows, the JSON sent to callers and the requests that create
 * or change it. A query fills an EquipmentRow, whose inner Equipment is the part that callers
 * receive. The two request records repeat the editable fields, so a new editable field has to be
 * added to Equipment and to both requests, each time in the struct and in its QUORBEL_RECORD list.
 */
#pragma once

#include "records/record.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quorbel {

struct Equipment {
    std::int64_t id {};
    std::string code;
    std::string name;
    std::string equipment_type;
    std::optional<std::int64_t> department_id;
    // Output only: the create and update requests name a department by its id alone.
    std::optional<std::string> department_name;
    std::optional<std::string> brand;
    std::optional<std::string> model;
    std::optional<std::string> serial_number;
    std::optional<std::string> location;
    std::optional<std::string> purchase_date;
    std::optional<std::int64_t> maintenance_interval_days;
    std::optional<std::string> notes;
    std::int64_t active {};
    std::string created_at;
};
// Lists the members in declaration order; keep the list and the struct in step.
QUORBEL_RECORD(Equipment,
               (id, code, name, equipment_type, department_id, department_name, brand, model, serial_number, location,
                purchase_date, maintenance_interval_days, notes, active, created_at))

// Every equipment query reads these; callers only ever see the `Equipment`.
struct EquipmentRow {
    // Held as a member, not a base as in DepartmentRow, so its fields are reached through
    // `equipment`.
    Equipment equipment;
    std::int64_t created_by {};
    // Optional, unlike `created_at`, so a row can lack an update time and author.
    std::optional<std::string> updated_at;
    std::optional<std::int64_t> updated_by;
};
QUORBEL_RECORD(EquipmentRow, (equipment, created_by, updated_at, updated_by))

struct CreateEquipment {
    // Creation takes no `id`, `active` or `created_at`.
    std::string code;
    std::string name;
    std::string equipment_type;
    std::optional<std::int64_t> department_id;
    std::optional<std::string> brand;
    std::optional<std::string> model;
    std::optional<std::string> serial_number;
    std::optional<std::string> location;
    std::optional<std::string> purchase_date;
    std::optional<std::int64_t> maintenance_interval_days;
    std::optional<std::string> notes;
};
QUORBEL_RECORD(CreateEquipment,
               (code, name, equipment_type, department_id, brand, model, serial_number, location, purchase_date,
                maintenance_interval_days, notes))

struct UpdateEquipment {
    std::int64_t id {};
    std::string code;
    std::string name;
    std::string equipment_type;
    std::optional<std::int64_t> department_id;
    std::optional<std::string> brand;
    std::optional<std::string> model;
    std::optional<std::string> serial_number;
    std::optional<std::string> location;
    std::optional<std::string> purchase_date;
    std::optional<std::int64_t> maintenance_interval_days;
    std::optional<std::string> notes;
    // Not optional, so an update holds a definite value here, 0 unless one is set.
    std::int64_t active {};
};
QUORBEL_RECORD(UpdateEquipment,
               (id, code, name, equipment_type, department_id, brand, model, serial_number, location, purchase_date,
                maintenance_interval_days, notes, active))

// Their JSON is read and written by code compiled once, in equipment_records.cpp.
#define QUORBEL_EQUIPMENT_RECORDS Equipment, EquipmentRow, CreateEquipment, UpdateEquipment
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_EQUIPMENT_RECORDS)

} // namespace quorbel
