/*
 * Lists, inserts, updates, deletes and imports companies, and keeps the owner company. Each write
 * runs inside `db::with_write_transaction`, and a check that depends on stored rows shares the
 * transaction of the write it guards. The owner company is a company row plus a few settings,
 * written together. Errors leave early through TRY, so a success text is answered only once the
 * transaction has gone through.
 */
#include "services/company_service.hpp"

#include "db/changed_rows.hpp"
#include "ground/logging.hpp"
#include "ground/text.hpp"
#include "repositories/company_repository.hpp"
#include "repositories/configuration_repository.hpp"
#include "services/service_support.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>

namespace quorbel::company_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::company_service";
constexpr std::size_t kShortestVatNumber = 11;

// Why a company of an import is left out, or nothing when it can be stored.
Result<std::optional<std::string>> import_skip_reason(db::Connection& transaction, DbCompany const& company)
{
    // A missing VAT number is treated as empty text, so the length check below turns it away too.
    auto const vat = company.vat_number.value_or("");
    if (text::character_count(vat) < kShortestVatNumber) {
        return fmt::format("VAT non valido per '{}': deve essere di almeno 11 caratteri alfanumerici.",
                           company.legal_name);
    }
    // The count runs on the import's own transaction and so sees the rows inserted earlier in the
    // same list: of two valid entries sharing a new VAT number, the first is stored and the second
    // is skipped.
    if (TRY(company_repository::count_by_vat_number(transaction, vat)) > 0)
        return fmt::format("VAT duplicato per '{}': {}.", company.legal_name, vat);
    return std::nullopt;
}

// The kinds of company the pages and the owner company's row use; any other
// text would put the company in no list at all.
constexpr std::array<std::string_view, 5> kCompanyTypes { "supplier", "customer", "manufacturer", "carrier",
                                                          "internal" };

// The match is exact: "supplier" passes, while "Supplier" or an empty text is refused.
Result<void> check_company_type(std::string_view company_type)
{
    if (std::ranges::find(kCompanyTypes, company_type) == kCompanyTypes.end())
        return refused("Tipo di azienda non valido");
    return {};
}

// With 2 stored and 1 skipped, the text opens with "Importati 2 RECORD con successo." and ends
// with the one reason on its own line. With none skipped it is that first sentence alone, and no
// warning is logged.
std::string import_report(int inserted, std::vector<std::string> const& skipped)
{
    auto report = fmt::format("Importati {} RECORD con successo.", inserted);
    if (!skipped.empty()) {
        auto const lines = fmt::format("{}", fmt::join(skipped, "\n"));
        logging::warn(kTarget, "import_producers() Errori parziali:\n" + lines);
        report += "\nErrori su alcuni RECORD (saltati):\n" + lines;
    }
    return report;
}

} // namespace

Result<std::vector<DbCompany>> get_companies(db::Pool& pool)
{
    return service_support::read_pooled(pool, company_repository::get_companies);
}

Result<std::vector<DbCompany>> get_companies_by_type(db::Pool& pool, std::string_view company_type)
{
    auto connection = TRY(pool.acquire());
    return company_repository::get_companies_by_type(*connection, company_type);
}

Result<std::string> insert_company(db::Pool& pool, DbCompany const& company)
{
    // Tested before the transaction opens, so an unknown type never takes the write lock.
    TRY(check_company_type(company.company_type));
    auto const id = TRY(db::with_write_transaction(pool, [&company](db::WriteTransaction& transaction) {
        return company_repository::insert_company(transaction, company);
    }));
    return std::to_string(id);
}

Result<std::string> update_company(db::Pool& pool, DtoCompany const& company)
{
    TRY(check_company_type(company.company_type));
    TRY(db::with_write_transaction(pool, [&company](db::WriteTransaction& transaction) {
        // An update that changes no row becomes an error here, so the success text below means
        // that a row was written.
        return db::require_changed_row(company_repository::update_company(transaction, company));
    }));
    return std::string("Dati salvati correttamente");
}

Result<std::string> delete_company(db::Pool& pool, std::int64_t id)
{
    TRY(db::with_write_transaction(pool, [id](db::WriteTransaction& transaction) -> Result<void> {
        // Counting and deleting in one write transaction keeps another writer from adding a
        // reference between the two steps.
        if (TRY(company_repository::count_company_references(transaction, id)) > 0)
            return refused(std::string(kCompanyInUse));
        return company_repository::delete_company(transaction, id);
    }));
    return std::string("I dati sono stati cancellati");
}

Result<std::string> import_producers(db::Pool& pool, std::vector<DbCompany> const& companies)
{
    // Both are filled inside the transaction and read only after it succeeds. A skipped company
    // lets the loop go on, whereas a database error leaves through TRY and fails the whole import,
    // rows already inserted included.
    int inserted = 0;
    std::vector<std::string> skipped;
    TRY(db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) -> Result<void> {
        for (auto const& company : companies) {
            if (auto reason = TRY(import_skip_reason(transaction, company))) {
                skipped.push_back(std::move(*reason));
                continue;
            }
            TRY(company_repository::insert_company(transaction, company));
            ++inserted;
        }
        return {};
    }));
    auto report = import_report(inserted, skipped);
    logging::info(kTarget, report);
    return report;
}

Result<std::optional<OwnerDtoCompany>> get_owner_company(db::Pool& pool)
{
    return service_support::read_pooled(pool, company_repository::get_owner_company);
}

Result<OwnerDtoCompany> insert_owner_company(db::Pool& pool, OwnerDtoCompany company)
{
    auto row = copy_company_fields<DbCompany>(company);
    row.created_by = company.created_by;
    // The new id exists only after the insert, and `company_id` is set to it in the same
    // transaction, so the setting cannot name a row that was rolled back. `company` is a by-value
    // copy, which is why it can take the id and be returned.
    company.id = TRY(db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
        auto const id = TRY(company_repository::insert_company(transaction, row));
        TRY(configuration_repository::set_integer(transaction, "company_id", std::to_string(id)));
        // An empty prefix leaves the one stored before, if any.
        if (company.gs1_prefix && !company.gs1_prefix->empty())
            TRY(configuration_repository::set_integer(transaction, "gs1_prefix", *company.gs1_prefix));
        TRY(configuration_repository::set_integer(transaction, "company_category", company.company_category));
        return id;
    }));
    return company;
}

Result<std::string> update_owner_company(db::Pool& pool, OwnerDtoCompany const& company)
{
    auto row = copy_company_fields<DtoCompany>(company);
    row.id = company.id;
    TRY(db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) -> Result<void> {
        // The row comes first: if the id names no company, the error returns before either setting
        // is written.
        TRY(db::require_changed_row(company_repository::update_company(transaction, row)));
        // A missing prefix is passed on as empty text here, whereas `insert_owner_company` skips
        // the setting and leaves the old one.
        TRY(configuration_repository::set_integer(transaction, "gs1_prefix", company.gs1_prefix.value_or("")));
        TRY(configuration_repository::set_integer(transaction, "company_category", company.company_category));
        return {};
    }));
    return std::string("Dati inseriti correttamente");
}

} // namespace quorbel::company_service
