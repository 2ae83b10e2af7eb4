#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/company_records.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorbel::company_repository {

// Inserts the record's fields with `updated_at` now; answers the new id. The
// record's `id`, `created_at` and `updated_at` are not used.
Result<std::int64_t> insert_company(db::WriteTransaction& transaction, DbCompany const& company);

// Every company, or those of one type (compared unchanged), by legal name.
Result<std::vector<DbCompany>> get_companies(db::Connection& connection);
Result<bool> company_exists(db::Connection& connection, std::int64_t id);
Result<std::vector<DbCompany>> get_companies_by_type(db::Connection& connection, std::string_view company_type);

// Rewrites every field but the author and the creation time, with
// `updated_at` now; answers the number of changed rows (0 when the id names
// no company).
Result<int> update_company(db::WriteTransaction& transaction, DtoCompany const& company);
Result<void> delete_company(db::WriteTransaction& transaction, std::int64_t id);

// How many lots, rejected lots, deliveries (as sender or carrier), sales and
// foods name the company.
Result<std::int64_t> count_company_references(db::Connection& connection, std::int64_t id);

Result<std::int64_t> count_by_vat_number(db::Connection& connection, std::string_view vat_number);

// The company the setting `company_id` names, with the settings `gs1_prefix`
// ("" when missing) and `company_category` ("4" when missing); none when the
// setting or the row is missing.
Result<std::optional<OwnerDtoCompany>> get_owner_company(db::Connection& connection);

// The name of the internal company with the lowest id among those with a
// name; none when there is none.
Result<std::optional<std::string>> get_internal_company_name(db::Connection& connection);

} // namespace quorbel::company_repository
