#pragma once

#include "records/record.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quorbel {

// A unit as pages and LAN clients see it: without its creation time.
struct UnitOfMeasure {
    std::int64_t id {};
    std::string code;
    std::string name;
    std::string symbol;
    std::string unit_type;
    std::optional<std::int64_t> base_unit_id;
    std::optional<double> conversion_factor;
    std::int64_t decimal_places {};
    std::int64_t active {};
};
QUORBEL_RECORD(UnitOfMeasure,
               (id, code, name, symbol, unit_type, base_unit_id, conversion_factor, decimal_places, active))

// One row of `units_of_measure`.
struct UnitOfMeasureRow : UnitOfMeasure {
    std::string created_at;

    UnitOfMeasure unit() const { return *this; }
};
QUORBEL_RECORD_EXTENDING(UnitOfMeasureRow, (UnitOfMeasure), (created_at))

// `code` must be sent although a new unit always gets a generated one.
struct CreateUnitOfMeasure {
    std::string code;
    std::string name;
    std::string symbol;
    std::string unit_type;
    std::optional<std::int64_t> base_unit_id;
    std::optional<double> conversion_factor;
    std::optional<std::int64_t> decimal_places;
};
QUORBEL_RECORD(CreateUnitOfMeasure, (code, name, symbol, unit_type, base_unit_id, conversion_factor, decimal_places))

struct UpdateUnitOfMeasure {
    std::int64_t id {};
    std::string code;
    std::string name;
    std::string symbol;
    std::string unit_type;
    std::optional<std::int64_t> base_unit_id;
    std::optional<double> conversion_factor;
    std::optional<std::int64_t> decimal_places;
    std::int64_t active {};
};
QUORBEL_RECORD(UpdateUnitOfMeasure,
               (id, code, name, symbol, unit_type, base_unit_id, conversion_factor, decimal_places, active))

// Their JSON is read and written by code compiled once, in unit_of_measure_records.cpp.
#define QUORBEL_UNIT_OF_MEASURE_RECORDS UnitOfMeasure, UnitOfMeasureRow, CreateUnitOfMeasure, UpdateUnitOfMeasure
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_UNIT_OF_MEASURE_RECORDS)

} // namespace quorbel
