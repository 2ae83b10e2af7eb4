#pragma once

#include "records/record.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quorbel {

// A department as pages and LAN clients see it: without its author.
struct Department {
    std::int64_t id {};
    std::string code;
    std::string name;
    std::optional<std::string> description;
    std::optional<std::int64_t> active;
    std::string created_at;
};
QUORBEL_RECORD(Department, (id, code, name, description, active, created_at))

// One row of `departments` as the repository reads it.
struct DepartmentRow : Department {
    std::int64_t created_by {};

    Department department() const { return *this; }
};
QUORBEL_RECORD_EXTENDING(DepartmentRow, (Department), (created_by))

struct CreateDepartment {
    std::string code;
    std::string name;
    std::optional<std::string> description;
};
QUORBEL_RECORD(CreateDepartment, (code, name, description))

struct UpdateDepartment {
    std::int64_t id {};
    std::string code;
    std::string name;
    std::optional<std::string> description;
    std::int64_t active {};
};
QUORBEL_RECORD(UpdateDepartment, (id, code, name, description, active))

// Their JSON is read and written by code compiled once, in department_records.cpp.
#define QUORBEL_DEPARTMENT_RECORDS Department, DepartmentRow, CreateDepartment, UpdateDepartment
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_DEPARTMENT_RECORDS)

} // namespace quorbel
