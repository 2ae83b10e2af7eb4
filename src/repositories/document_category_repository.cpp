/*
 * Reads and writes the document categories and counts the documents filed under one. The category
 * reads extend a common SELECT prefix with their own filter or order, and the writes take the
 * caller's transaction. Deactivating a category leaves its row in place, so documents that point
 * to it keep a valid category id.
 */
#include "repositories/document_category_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::document_category_repository {

namespace {

std::string select_categories()
{
    // Taking the columns from DocumentCategory keeps the selected list tied to the type that
    // db::read fills.
    return "SELECT " + db::columns_of<DocumentCategory>() + " FROM document_categories ";
}

} // namespace

Result<std::vector<DocumentCategory>> get_all(db::Connection& connection)
{
    // The name decides only between equal sort orders: (1, "B"), (2, "A"), (2, "C") come in that
    // order.
    return connection.query<DocumentCategory>(select_categories() + "ORDER BY sort_order, name",
                                              db::read<DocumentCategory>);
}

Result<std::vector<DocumentCategory>> get_active(db::Connection& connection)
{
    return connection.query<DocumentCategory>(select_categories() + "WHERE active = 1 ORDER BY sort_order, name",
                                              db::read<DocumentCategory>);
}

Result<std::optional<DocumentCategory>> get_by_code(db::Connection& connection, std::string_view code)
{
    return connection.query_optional<DocumentCategory>(select_categories() + "WHERE code = ?",
                                                       db::read<DocumentCategory>, code);
}

Result<DocumentCategory> get_by_id(db::Connection& connection, std::int64_t id)
{
    return db::query_one<DocumentCategory>(connection, select_categories() + "WHERE id = ?", db::read<DocumentCategory>,
                                           id);
}

Result<std::int64_t> insert(db::WriteTransaction& transaction, std::string_view code, std::string_view name,
                            std::optional<std::string> const& description, std::int64_t sort_order)
{
    TRY(transaction.execute("INSERT INTO document_categories (code, name, description, active, sort_order) "
                            "VALUES (?, ?, ?, 1, ?)",
                            code, name, description, sort_order));
    // Reached only when the insert succeeded; otherwise this would give the id of an earlier
    // insert.
    return transaction.last_insert_id();
}

Result<int> update(db::WriteTransaction& transaction, DocumentCategory const& category)
{
    // The record's id picks the row and its other fields replace the stored values, so a caller
    // changing one field must fill in the rest with their current values.
    return transaction.execute("UPDATE document_categories SET code = ?, name = ?, description = ?, active = ?, "
                               "sort_order = ? WHERE id = ?",
                               category.code, category.name, category.description, category.active, category.sort_order,
                               category.id);
}

Result<int> deactivate(db::WriteTransaction& transaction, std::int64_t id)
{
    return transaction.execute("UPDATE document_categories SET active = 0 WHERE id = ?", id);
}

Result<std::int64_t> count_documents(db::Connection& connection, std::int64_t id)
{
    // COUNT(*) yields one row even when nothing matches, so an unused or unknown category id gives
    // 0, not a missing-row error.
    return db::query_one<std::int64_t>(connection, "SELECT COUNT(*) AS cnt FROM documents WHERE category_id = ?",
                                       db::read<std::int64_t>, id);
}

} // namespace quorbel::document_category_repository
