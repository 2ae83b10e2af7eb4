#pragma once

#include "records/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

// A label format offered for printing.
struct LabelTemplate {
    std::int64_t id {};
    std::string name;
    std::string code;
    double paper_width_mm {};
    double paper_height_mm {};
    std::string orientation;
    // Comma-separated names of the fields the format shows.
    std::string available_fields;
};
QUORBEL_RECORD(LabelTemplate, (id, name, code, paper_width_mm, paper_height_mm, orientation, available_fields))

// What the label of one lot shows.
struct LabelData {
    std::optional<std::string> company_name;
    std::string food_name;
    std::vector<std::string> allergens;
    std::optional<double> storage_min_temp;
    std::optional<double> storage_max_temp;
    std::string lot_number;
    std::optional<std::string> production_date;
    std::optional<std::string> expiration_date;
    // The lot's status code ("active", "recalled", "blocked", …); an active
    // lot past its expiry date is "expired", so that the print window can
    // ask before labelling food that must not be sold.
    std::string lot_state;
};
QUORBEL_RECORD(LabelData,
               (company_name, food_name, allergens, storage_min_temp, storage_max_temp, lot_number, production_date,
                expiration_date, lot_state))

// Their JSON is read and written by code compiled once, in label_records.cpp.
#define QUORBEL_LABEL_RECORDS LabelTemplate, LabelData
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_LABEL_RECORDS)

} // namespace quorbel
