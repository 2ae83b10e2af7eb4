#pragma once

#include "records/record.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quorbel {

// The lower level of the non-conformity vocabulary: a kind of problem within
// one category. A timestamp or author that was never written reads as the
// empty text or 0.
struct IssueType {
    std::int32_t id {};
    std::int64_t issue_category_id {};
    std::string code;
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> severity_default;
    std::int32_t active {};
    std::string created_at;
    std::int64_t created_by {};
    std::string updated_at;
    std::int64_t updated_by {};
};
QUORBEL_RECORD(IssueType,
               (id, issue_category_id, code, name, description, severity_default, active, created_at, created_by,
                updated_at, updated_by))

struct CreateIssueType {
    std::int64_t issue_category_id {};
    std::string code;
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> severity_default;
};
QUORBEL_RECORD(CreateIssueType, (issue_category_id, code, name, description, severity_default))

struct UpdateIssueType {
    std::int32_t id {};
    std::int64_t issue_category_id {};
    std::string code;
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> severity_default;
    std::int32_t active {};
};
QUORBEL_RECORD(UpdateIssueType, (id, issue_category_id, code, name, description, severity_default, active))

// Their JSON is read and written by code compiled once, in issue_type_records.cpp.
#define QUORBEL_ISSUE_TYPE_RECORDS IssueType, CreateIssueType, UpdateIssueType
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_ISSUE_TYPE_RECORDS)

} // namespace quorbel
