#include "repositories/company_repository.hpp"

#include "db/row_reading.hpp"
#include "ground/local_time.hpp"

namespace quorbel::company_repository {

namespace {

constexpr char const* kCompanyColumns = "SELECT id, company_type, legal_name, vat_number, tax_code, address, city, "
                                        "postal_code, province, country, phone, email, pec, notes, created_by, "
                                        "created_at, updated_at";

template <class Company>
Company map_company_columns(db::Row const& row)
{
    Company company;
    company.id = row.integer("id");
    company.company_type = row.text("company_type");
    company.legal_name = row.text("legal_name");
    company.vat_number = row.optional_text("vat_number");
    company.tax_code = row.optional_text("tax_code");
    company.address = row.optional_text("address");
    company.postal_code = row.optional_text("postal_code");
    company.city = row.optional_text("city");
    company.province = row.optional_text("province");
    company.country = row.optional_text("country");
    company.phone = row.optional_text("phone");
    company.email = row.optional_text("email");
    company.pec = row.optional_text("pec");
    company.notes = row.optional_text("notes");
    company.created_by = row.integer("created_by");
    company.created_at = row.text("created_at");
    company.updated_at = row.optional_text("updated_at");
    return company;
}

DbCompany map_company(db::Row const& row) { return map_company_columns<DbCompany>(row); }

OwnerDtoCompany map_owner_company(db::Row const& row)
{
    auto company = map_company_columns<OwnerDtoCompany>(row);
    company.gs1_prefix = row.text("gs1_prefix");
    company.company_category = row.text("company_category");
    return company;
}

} // namespace

Result<std::int64_t> insert_company(db::Connection& connection, DbCompany const& company)
{
    TRY(connection.execute("INSERT INTO companies (company_type, legal_name, vat_number, tax_code, address, province, "
                           "city, postal_code, country, phone, email, pec, notes, created_by, updated_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           company.company_type, company.legal_name, company.vat_number, company.tax_code,
                           company.address, company.province, company.city, company.postal_code, company.country,
                           company.phone, company.email, company.pec, company.notes, company.created_by,
                           local_time::timestamp()));
    return connection.last_insert_id();
}

Result<std::vector<DbCompany>> get_companies(db::Connection& connection)
{
    return connection.query<DbCompany>(std::string(kCompanyColumns) + " FROM companies ORDER BY legal_name",
                                       map_company);
}

Result<std::vector<DbCompany>> get_companies_by_type(db::Connection& connection, std::string_view company_type)
{
    return connection.query<DbCompany>(
        std::string(kCompanyColumns) + " FROM companies WHERE company_type = ? ORDER BY legal_name", map_company,
        company_type);
}

Result<int> update_company(db::Connection& connection, DtoCompany const& company)
{
    return connection.execute("UPDATE companies SET company_type = ?, legal_name = ?, vat_number = ?, tax_code = ?, "
                              "address = ?, province = ?, city = ?, postal_code = ?, country = ?, phone = ?, "
                              "email = ?, pec = ?, notes = ?, updated_at = ? WHERE id = ?",
                              company.company_type, company.legal_name, company.vat_number, company.tax_code,
                              company.address, company.province, company.city, company.postal_code, company.country,
                              company.phone, company.email, company.pec, company.notes, local_time::timestamp(),
                              company.id);
}

Result<void> delete_company(db::Connection& connection, std::int64_t id)
{
    TRY(connection.execute("DELETE FROM companies WHERE id = ?", id));
    return {};
}

Result<std::int64_t> count_company_references(db::Connection& connection, std::int64_t id)
{
    return db::query_one<std::int64_t>(
        connection,
        "SELECT (SELECT COUNT(*) FROM lots WHERE supplier_id = ?1)"
        " + (SELECT COUNT(*) FROM lots_rejected WHERE supplier_id = ?1)"
        " + (SELECT COUNT(*) FROM delivery_documents WHERE sender_id = ?1 OR carrier_id = ?1)"
        " + (SELECT COUNT(*) FROM sales WHERE customer_id = ?1)"
        " + (SELECT COUNT(*) FROM foods WHERE producer_id = ?1) AS total",
        [](db::Row const& row) { return row.integer("total"); }, id);
}

Result<std::int64_t> count_by_vat_number(db::Connection& connection, std::string_view vat_number)
{
    return db::query_one<std::int64_t>(
        connection, "SELECT COUNT(*) AS total FROM companies WHERE vat_number = ?",
        [](db::Row const& row) { return row.integer("total"); }, vat_number);
}

Result<std::optional<OwnerDtoCompany>> get_owner_company(db::Connection& connection)
{
    return connection.query_optional<OwnerDtoCompany>(
        std::string(kCompanyColumns)
            + ", COALESCE((SELECT value FROM configurations WHERE key = 'gs1_prefix'), '') as gs1_prefix"
              ", COALESCE((SELECT value FROM configurations WHERE key = 'company_category'), '4') as company_category"
              " FROM companies WHERE id = (SELECT value FROM configurations WHERE key='company_id') LIMIT 1",
        map_owner_company);
}

Result<bool> company_exists(db::Connection& connection, std::int64_t id)
{
    return db::exists(connection, "SELECT EXISTS (SELECT 1 FROM companies WHERE id = ?) AS found", id);
}

Result<std::optional<std::string>> get_internal_company_name(db::Connection& connection)
{
    return connection.query_optional<std::string>(
        "SELECT legal_name FROM companies WHERE company_type = 'internal' AND legal_name IS NOT NULL "
        "AND legal_name <> '' ORDER BY id LIMIT 1",
        [](db::Row const& row) { return row.text("legal_name"); });
}

} // namespace quorbel::company_repository
