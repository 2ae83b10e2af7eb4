#include "repositories/document_category_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::document_category_repository {

namespace {

constexpr char const* kColumns = "SELECT id, code, name, description, active, sort_order FROM document_categories ";

DocumentCategory map_category(db::Row const& row)
{
    return DocumentCategory {
        .id = row.integer("id"),
        .code = row.text("code"),
        .name = row.text("name"),
        .description = row.optional_text("description"),
        .active = row.integer("active"),
        .sort_order = row.integer("sort_order"),
    };
}

} // namespace

Result<std::vector<DocumentCategory>> get_all(db::Connection& connection)
{
    return connection.query<DocumentCategory>(std::string(kColumns) + "ORDER BY sort_order, name", map_category);
}

Result<std::vector<DocumentCategory>> get_active(db::Connection& connection)
{
    return connection.query<DocumentCategory>(std::string(kColumns) + "WHERE active = 1 ORDER BY sort_order, name",
                                              map_category);
}

Result<std::optional<DocumentCategory>> get_by_code(db::Connection& connection, std::string_view code)
{
    return connection.query_optional<DocumentCategory>(std::string(kColumns) + "WHERE code = ?", map_category, code);
}

Result<DocumentCategory> get_by_id(db::Connection& connection, std::int64_t id)
{
    return db::query_one<DocumentCategory>(connection, std::string(kColumns) + "WHERE id = ?", map_category, id);
}

Result<std::int64_t> insert(db::Connection& connection, std::string_view code, std::string_view name,
                            std::optional<std::string> const& description, std::int64_t sort_order)
{
    TRY(connection.execute("INSERT INTO document_categories (code, name, description, active, sort_order) "
                           "VALUES (?, ?, ?, 1, ?)",
                           code, name, description, sort_order));
    return connection.last_insert_id();
}

Result<int> update(db::Connection& connection, DocumentCategory const& category)
{
    return connection.execute("UPDATE document_categories SET code = ?, name = ?, description = ?, active = ?, "
                              "sort_order = ? WHERE id = ?",
                              category.code, category.name, category.description, category.active,
                              category.sort_order, category.id);
}

Result<int> deactivate(db::Connection& connection, std::int64_t id)
{
    return connection.execute("UPDATE document_categories SET active = 0 WHERE id = ?", id);
}

Result<std::int64_t> count_documents(db::Connection& connection, std::int64_t id)
{
    return db::query_one<std::int64_t>(connection, "SELECT COUNT(*) AS cnt FROM documents WHERE category_id = ?",
                                       [](db::Row const& row) { return row.integer("cnt"); }, id);
}

} // namespace quorbel::document_category_repository
