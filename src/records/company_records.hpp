#pragma once

#include "records/json_record.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quorbel {

// A stored company, as the lists answer it and as the inserts take it (their
// `id`, `created_at` and `updated_at` are ignored).
struct DbCompany {
    std::int64_t id {};
    std::string company_type;
    std::string legal_name;
    std::optional<std::string> vat_number;
    std::optional<std::string> tax_code;
    std::optional<std::string> address;
    std::optional<std::string> postal_code;
    std::optional<std::string> city;
    std::optional<std::string> province;
    std::optional<std::string> country;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<std::string> pec;
    std::optional<std::string> notes;
    std::int64_t created_by {};
    std::string created_at;
    std::optional<std::string> updated_at;
};
QUORBEL_RECORD(DbCompany, (id, company_type, legal_name, vat_number, tax_code, address, postal_code, city, province,
                           country, phone, email, pec, notes, created_by, created_at, updated_at))

// The change of a company at the desktop; `created_by` is required but never
// stored.
struct DtoCompany {
    std::int64_t id {};
    std::string company_type;
    std::string legal_name;
    std::optional<std::string> vat_number;
    std::optional<std::string> tax_code;
    std::optional<std::string> address;
    std::optional<std::string> postal_code;
    std::optional<std::string> city;
    std::optional<std::string> province;
    std::optional<std::string> country;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<std::string> pec;
    std::optional<std::string> notes;
    std::int64_t created_by {};
};
QUORBEL_RECORD(DtoCompany, (id, company_type, legal_name, vat_number, tax_code, address, postal_code, city, province,
                            country, phone, email, pec, notes, created_by))

// The body of POST and PUT /api/companies; the id and the author come from
// the path and the token.
struct CompanyPayload {
    std::string company_type;
    std::string legal_name;
    std::optional<std::string> vat_number;
    std::optional<std::string> tax_code;
    std::optional<std::string> address;
    std::optional<std::string> postal_code;
    std::optional<std::string> city;
    std::optional<std::string> province;
    std::optional<std::string> country;
    std::optional<std::string> email;
    std::optional<std::string> pec;
    std::optional<std::string> phone;
    std::optional<std::string> notes;
};
QUORBEL_RECORD(CompanyPayload, (company_type, legal_name, vat_number, tax_code, address, postal_code, city, province,
                                country, email, pec, phone, notes))

// The query of GET /api/companies: without `type`, every company.
struct CompanyListQuery {
    std::optional<std::string> type;
};
QUORBEL_RECORD(CompanyListQuery, (type))

// The owner company: its `companies` row joined with the settings
// `gs1_prefix` and `company_category`.
struct OwnerDtoCompany {
    std::int64_t id {};
    std::string company_type;
    std::string legal_name;
    std::optional<std::string> vat_number;
    std::optional<std::string> tax_code;
    std::optional<std::string> address;
    std::optional<std::string> postal_code;
    std::optional<std::string> city;
    std::optional<std::string> province;
    std::optional<std::string> country;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<std::string> pec;
    std::optional<std::string> notes;
    std::int64_t created_by {};
    std::string created_at;
    std::optional<std::string> updated_at;
    std::optional<std::string> gs1_prefix;
    std::string company_category;
};
QUORBEL_RECORD(OwnerDtoCompany, (id, company_type, legal_name, vat_number, tax_code, address, postal_code, city,
                                 province, country, phone, email, pec, notes, created_by, created_at, updated_at,
                                 gs1_prefix, company_category))

// Copies the fields two company records share, by name. The fields only the
// target has keep the values it already holds.
template <class To, class From>
To copy_company_fields(From const& from, To to = {})
{
    to.company_type = from.company_type;
    to.legal_name = from.legal_name;
    to.vat_number = from.vat_number;
    to.tax_code = from.tax_code;
    to.address = from.address;
    to.postal_code = from.postal_code;
    to.city = from.city;
    to.province = from.province;
    to.country = from.country;
    to.phone = from.phone;
    to.email = from.email;
    to.pec = from.pec;
    to.notes = from.notes;
    return to;
}

} // namespace quorbel
