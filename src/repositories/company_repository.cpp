/*
 * Keeps the companies table and answers the questions asked around it, such as who refers to a
 * company and which one is the owner. Reads of whole companies start from one shared SELECT built
 * from the record's columns. Writes run on the caller's transaction. Deleting does not count
 * references itself, so a caller that cares asks count_company_references first.
 */
#include "repositories/company_repository.hpp"

#include "db/row_reading.hpp"
#include "ground/local_time.hpp"

namespace quorbel::company_repository {

namespace {

// Stops before FROM so that get_owner_company can append two settings as further columns.
std::string select_companies() { return "SELECT " + db::columns_of<DbCompany>(); }

} // namespace

Result<std::int64_t> insert_company(db::WriteTransaction& transaction, DbCompany const& company)
{
    // Values are bound by position: the fifteen columns, marks and arguments must keep one order.
    TRY(transaction.execute("INSERT INTO companies (company_type, legal_name, vat_number, tax_code, address, province, "
                            "city, postal_code, country, phone, email, pec, notes, created_by, updated_at) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            company.company_type, company.legal_name, company.vat_number, company.tax_code,
                            company.address, company.province, company.city, company.postal_code, company.country,
                            company.phone, company.email, company.pec, company.notes, company.created_by,
                            local_time::timestamp()));
    return transaction.last_insert_id();
}

Result<std::vector<DbCompany>> get_companies(db::Connection& connection)
{
    return connection.query<DbCompany>(select_companies() + " FROM companies ORDER BY legal_name", db::read<DbCompany>);
}

Result<std::vector<DbCompany>> get_companies_by_type(db::Connection& connection, std::string_view company_type)
{
    return connection.query<DbCompany>(select_companies()
                                           + " FROM companies WHERE company_type = ? ORDER BY legal_name",
                                       db::read<DbCompany>, company_type);
}

Result<int> update_company(db::WriteTransaction& transaction, DtoCompany const& company)
{
    // The id is bound last, for the WHERE clause, after the timestamp; a field added to SET needs
    // its value at the same position.
    return transaction.execute("UPDATE companies SET company_type = ?, legal_name = ?, vat_number = ?, tax_code = ?, "
                               "address = ?, province = ?, city = ?, postal_code = ?, country = ?, phone = ?, "
                               "email = ?, pec = ?, notes = ?, updated_at = ? WHERE id = ?",
                               company.company_type, company.legal_name, company.vat_number, company.tax_code,
                               company.address, company.province, company.city, company.postal_code, company.country,
                               company.phone, company.email, company.pec, company.notes, local_time::timestamp(),
                               company.id);
}

Result<void> delete_company(db::WriteTransaction& transaction, std::int64_t id)
{
    TRY(transaction.execute("DELETE FROM companies WHERE id = ?", id));
    // The count of deleted rows is dropped, so an unknown id succeeds too.
    return {};
}

Result<std::int64_t> count_company_references(db::Connection& connection, std::int64_t id)
{
    // `?1` reuses the one bound id throughout. A delivery with the company as both sender and
    // carrier is one row and counts once: with two lots besides, the total is 3.
    return db::query_one<std::int64_t>(
        connection,
        "SELECT (SELECT COUNT(*) FROM lots WHERE supplier_id = ?1)"
        " + (SELECT COUNT(*) FROM lots_rejected WHERE supplier_id = ?1)"
        " + (SELECT COUNT(*) FROM delivery_documents WHERE sender_id = ?1 OR carrier_id = ?1)"
        " + (SELECT COUNT(*) FROM sales WHERE customer_id = ?1)"
        " + (SELECT COUNT(*) FROM foods WHERE producer_id = ?1) AS total",
        db::read<std::int64_t>, id);
}

Result<std::int64_t> count_by_vat_number(db::Connection& connection, std::string_view vat_number)
{
    // The count takes in every company with this number, so an existing company checked against
    // its own stored number finds at least 1.
    return db::query_one<std::int64_t>(connection, "SELECT COUNT(*) AS total FROM companies WHERE vat_number = ?",
                                       db::read<std::int64_t>, vat_number);
}

Result<std::optional<OwnerDtoCompany>> get_owner_company(db::Connection& connection)
{
    // A subquery without a row gives NULL. COALESCE turns that into the default, while comparing
    // `id` with NULL matches nothing, so a missing `company_id` gives no company. An empty stored
    // category stays empty, as only NULL is replaced.
    return connection.query_optional<OwnerDtoCompany>(
        select_companies()
            + ", COALESCE((SELECT value FROM configurations WHERE key = 'gs1_prefix'), '') as gs1_prefix"
              ", COALESCE((SELECT value FROM configurations WHERE key = 'company_category'), '4') as company_category"
              " FROM companies WHERE id = (SELECT value FROM configurations WHERE key='company_id') LIMIT 1",
        db::read<OwnerDtoCompany>);
}

Result<bool> company_exists(db::Connection& connection, std::int64_t id)
{
    return db::exists(connection, "SELECT EXISTS (SELECT 1 FROM companies WHERE id = ?) AS found", id);
}

Result<std::optional<std::string>> get_internal_company_name(db::Connection& connection)
{
    // Names are tested before LIMIT applies: if company 3 has an empty name and company 7 a real
    // one, the name of 7 is returned.
    return connection.query_optional<std::string>(
        "SELECT legal_name FROM companies WHERE company_type = 'internal' AND legal_name IS NOT NULL "
        "AND legal_name <> '' ORDER BY id LIMIT 1",
        db::read<std::string>);
}

} // namespace quorbel::company_repository
