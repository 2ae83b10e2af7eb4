#pragma once

#include "records/json_record.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quorbel {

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

} // namespace quorbel
