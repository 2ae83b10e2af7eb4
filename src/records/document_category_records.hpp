#pragma once

#include "records/record.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quorbel {

struct DocumentCategory {
    std::int64_t id {};
    std::string code;
    std::string name;
    std::optional<std::string> description;
    std::int64_t active {};
    std::int64_t sort_order {};
};
QUORBEL_RECORD(DocumentCategory, (id, code, name, description, active, sort_order))

struct CreateDocumentCategory {
    std::string code;
    std::string name;
    std::optional<std::string> description;
    std::optional<std::int64_t> sort_order;
};
QUORBEL_RECORD(CreateDocumentCategory, (code, name, description, sort_order))

// The complete new state of a category; `active` is written as sent.
struct UpdateDocumentCategory {
    std::int64_t id {};
    std::string code;
    std::string name;
    std::optional<std::string> description;
    std::int64_t active {};
    std::optional<std::int64_t> sort_order;
};
QUORBEL_RECORD(UpdateDocumentCategory, (id, code, name, description, active, sort_order))

// Their JSON is read and written by code compiled once, in document_category_records.cpp.
#define QUORBEL_DOCUMENT_CATEGORY_RECORDS DocumentCategory, CreateDocumentCategory, UpdateDocumentCategory
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_DOCUMENT_CATEGORY_RECORDS)

} // namespace quorbel
