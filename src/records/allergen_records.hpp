#pragma once

#include "records/record.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quorbel {

// One allergen of the reference list.
struct AllergenDto {
    std::int64_t id {};
    std::string name;
    std::string category;
    std::optional<std::string> note;
};
QUORBEL_RECORD(AllergenDto, (id, name, category, note))

// One link of a food to an allergen, with the allergen's data.
struct FoodAllergenRow {
    std::int64_t food_id {};
    std::int64_t allergen_id {};
    std::string name;
    std::string category;
    std::optional<std::string> note;

    AllergenDto allergen() const { return { .id = allergen_id, .name = name, .category = category, .note = note }; }
};
QUORBEL_RECORD(FoodAllergenRow, (food_id, allergen_id, name, category, note))

// Their JSON is read and written by code compiled once, in allergen_records.cpp.
#define QUORBEL_ALLERGEN_RECORDS AllergenDto, FoodAllergenRow
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_ALLERGEN_RECORDS)

} // namespace quorbel
