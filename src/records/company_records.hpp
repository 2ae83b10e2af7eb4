#pragma once

#include "records/record.hpp"

#include <boost/preprocessor/seq/enum.hpp>
#include <boost/preprocessor/seq/for_each.hpp>
#include <boost/preprocessor/seq/transform.hpp>
#include <boost/preprocessor/tuple/elem.hpp>

#include <cstdint>
#include <optional>
#include <string>

// The fields every company record carries, as (type, name) in the order of
// their JSON keys: the one list the records below declare and describe.
#define QUORBEL_COMPANY_FIELDS                                                                                         \
    ((std::string, company_type))((std::string, legal_name))((std::optional<std::string>, vat_number))(                \
        (std::optional<std::string>, tax_code))((std::optional<std::string>, address))(                                \
        (std::optional<std::string>, postal_code))((std::optional<std::string>, city))(                                \
        (std::optional<std::string>, province))((std::optional<std::string>, country))(                                \
        (std::optional<std::string>, phone))((std::optional<std::string>, email))((std::optional<std::string>, pec))(  \
        (std::optional<std::string>, notes))
#define QUORBEL_COMPANY_FIELD_MEMBER(r, data, field) BOOST_PP_TUPLE_ELEM(2, 0, field) BOOST_PP_TUPLE_ELEM(2, 1, field);
#define QUORBEL_COMPANY_FIELD_NAME(s, data, field) BOOST_PP_TUPLE_ELEM(2, 1, field)
#define QUORBEL_COMPANY_FIELD_MEMBERS BOOST_PP_SEQ_FOR_EACH(QUORBEL_COMPANY_FIELD_MEMBER, _, QUORBEL_COMPANY_FIELDS)
#define QUORBEL_COMPANY_FIELD_NAMES                                                                                    \
    BOOST_PP_SEQ_ENUM(BOOST_PP_SEQ_TRANSFORM(QUORBEL_COMPANY_FIELD_NAME, _, QUORBEL_COMPANY_FIELDS))

namespace quorbel {

// A stored company, as the lists answer it and as the inserts take it (their
// `id`, `created_at` and `updated_at` are ignored).
struct DbCompany {
    std::int64_t id {};
    QUORBEL_COMPANY_FIELD_MEMBERS
    std::int64_t created_by {};
    std::string created_at;
    std::optional<std::string> updated_at;
};
QUORBEL_RECORD(DbCompany, (id, QUORBEL_COMPANY_FIELD_NAMES, created_by, created_at, updated_at))

// The change of a company at the desktop; `created_by` is required but never
// stored.
struct DtoCompany {
    std::int64_t id {};
    QUORBEL_COMPANY_FIELD_MEMBERS
    std::int64_t created_by {};
};
QUORBEL_RECORD(DtoCompany, (id, QUORBEL_COMPANY_FIELD_NAMES, created_by))

// The body of POST and PUT /api/companies; the id and the author come from
// the path and the token.
struct CompanyPayload {
    QUORBEL_COMPANY_FIELD_MEMBERS
};
QUORBEL_RECORD(CompanyPayload, (QUORBEL_COMPANY_FIELD_NAMES))

// The query of GET /api/companies: without `type`, every company.
struct CompanyListQuery {
    std::optional<std::string> type;
};
QUORBEL_RECORD(CompanyListQuery, (type))

// The owner company: its `companies` row joined with the settings
// `gs1_prefix` and `company_category`.
struct OwnerDtoCompany {
    std::int64_t id {};
    QUORBEL_COMPANY_FIELD_MEMBERS
    std::int64_t created_by {};
    std::string created_at;
    std::optional<std::string> updated_at;
    std::optional<std::string> gs1_prefix;
    std::string company_category;
};
QUORBEL_RECORD(OwnerDtoCompany,
               (id, QUORBEL_COMPANY_FIELD_NAMES, created_by, created_at, updated_at, gs1_prefix, company_category))

// Copies the fields two company records share, by name. The fields only the
// target has keep the values it already holds.
template <class To, class From>
To copy_company_fields(From const& from, To to = {})
{
#define QUORBEL_COPY_COMPANY_FIELD(r, data, field)                                                                     \
    to.BOOST_PP_TUPLE_ELEM(2, 1, field) = from.BOOST_PP_TUPLE_ELEM(2, 1, field);
    BOOST_PP_SEQ_FOR_EACH(QUORBEL_COPY_COMPANY_FIELD, _, QUORBEL_COMPANY_FIELDS)
#undef QUORBEL_COPY_COMPANY_FIELD
    return to;
}

// Their JSON is read and written by code compiled once, in company_records.cpp.
#define QUORBEL_COMPANY_RECORDS DbCompany, DtoCompany, CompanyPayload, CompanyListQuery, OwnerDtoCompany
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_COMPANY_RECORDS)

} // namespace quorbel
