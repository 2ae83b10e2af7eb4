#pragma once

#include "records/record.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quorbel {

// The upper level of the non-conformity vocabulary. A timestamp or author
// that was never written reads as the empty text or 0.
struct IssueCategory {
    std::int32_t id {};
    std::string code;
    std::string name;
    std::optional<std::string> description;
    std::int32_t active {};
    std::string created_at;
    std::int64_t created_by {};
    std::string updated_at;
    std::int64_t updated_by {};
};
QUORBEL_RECORD(IssueCategory, (id, code, name, description, active, created_at, created_by, updated_at, updated_by))

struct CreateIssueCategory {
    std::string code;
    std::string name;
    std::optional<std::string> description;
};
QUORBEL_RECORD(CreateIssueCategory, (code, name, description))

struct UpdateIssueCategory {
    std::int32_t id {};
    std::string code;
    std::string name;
    std::optional<std::string> description;
    std::int32_t active {};
};
QUORBEL_RECORD(UpdateIssueCategory, (id, code, name, description, active))

// Their JSON is read and written by code compiled once, in issue_category_records.cpp.
#define QUORBEL_ISSUE_CATEGORY_RECORDS IssueCategory, CreateIssueCategory, UpdateIssueCategory
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_ISSUE_CATEGORY_RECORDS)

} // namespace quorbel
