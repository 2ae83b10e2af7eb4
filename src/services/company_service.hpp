#pragma once

#include "db/pool.hpp"
#include "records/company_records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::company_service {

inline constexpr std::string_view kCompanyInUse
    = "Impossibile eliminare questa azienda: risulta utilizzata in lotti, consegne, vendite o alimenti. "
      "Rimuovi prima i relativi riferimenti.";

// Every company, or those of one type, by legal name.
Result<std::vector<DbCompany>> get_companies(db::Pool& pool);
Result<std::vector<DbCompany>> get_companies_by_type(db::Pool& pool, std::string_view company_type);

// Stores the fields as given, with the author the caller sets; answers the
// new id in decimal.
Result<std::string> insert_company(db::Pool& pool, DbCompany const& company);
// "Dati salvati correttamente", also for an id that names no company.
Result<std::string> update_company(db::Pool& pool, DtoCompany const& company);
// "I dati sono stati cancellati", also for an id that names no company. A
// company that lots, deliveries, sales or foods still name is refused with
// kCompanyInUse: those records would otherwise lose their partner.
Result<std::string> delete_company(db::Pool& pool, std::int64_t id);

// Adds the companies in list order in one transaction, skipping a VAT number
// shorter than 11 characters or already stored; answers the report text.
Result<std::string> import_producers(db::Pool& pool, std::vector<DbCompany> const& companies);

// None until the setting `company_id` names an existing company.
Result<std::optional<OwnerDtoCompany>> get_owner_company(db::Pool& pool);
// Records the owner company and its settings together; answers the company
// as sent, with its new id.
Result<OwnerDtoCompany> insert_owner_company(db::Pool& pool, OwnerDtoCompany company);
// Rewrites the row the record's id names and both settings together;
// answers "Dati inseriti correttamente".
Result<std::string> update_owner_company(db::Pool& pool, OwnerDtoCompany const& company);

} // namespace quorbel::company_service
