#include "repositories/document_repository.hpp"

#include "db/list_window_read.hpp"
#include "db/row_reading.hpp"
#include "db/search_functions.hpp"
#include "ground/local_time.hpp"
#include "repositories/document_reference_repository.hpp"

#include <fmt/format.h>

#include <array>

namespace quorbel::document_repository {

namespace {

// The columns of a DocumentRow, with the category name, the reference
// label and whether the file exists where the statement gives them (NULL,
// 0 where it does not).
std::string document_record(std::string_view category_name = "NULL", std::string_view reference_label = "NULL",
                            std::string_view file_exists = "0")
{
    return fmt::format("d.id, d.document_code, d.category_id, {} AS category_name, d.title, d.description, "
                       "d.file_name, d.file_path, d.file_size, d.mime_type, d.issue_date, d.expiry_date, "
                       "d.issuer_name, d.reference_table, d.reference_id, {} AS reference_label, {} AS file_exists, "
                       "d.active, d.created_at, d.created_by, d.path_set_at_desktop, d.desktop_file_path",
                       category_name, reference_label, file_exists);
}

std::string const& reference_label_sql()
{
    static std::string const sql = document_reference_repository::label_sql("d.reference_table", "d.reference_id");
    return sql;
}

// The kind of record a document refers to, as its reference cell names it:
// the reference choice's own kinds by a fixed prefix, those set over the LAN
// by their name in the desktop language, another table by its name.
std::string reference_kind_sql(std::string_view table)
{
    return fmt::format("CASE {0} WHEN 'delivery_control_issues' THEN 'NC' WHEN 'lots' THEN 'Lotto' "
                       "WHEN 'temperature_incidents' THEN 'Anomalia' "
                       "WHEN 'delivery_documents' THEN shown_word('documents-ref-delivery-documents') "
                       "WHEN 'companies' THEN shown_word('documents-ref-companies') "
                       "WHEN 'foods' THEN shown_word('documents-ref-foods') ELSE {0} END",
                       table);
}

// The reference cell: the kind and the record's label ("Lotto: Mozzarella -
// L240312"), or the kind and the id of a record that is gone ("DDT #12");
// nothing without a reference.
std::string const shown_reference = fmt::format(
    "CASE WHEN ifnull(d.reference_table, '') = '' OR ifnull(d.reference_id, 0) = 0 THEN NULL "
    "ELSE {0} || ifnull(': ' || {1}, ' #' || d.reference_id) END",
    reference_kind_sql("d.reference_table"), reference_label_sql());

// The path cell: the path, and "\" and the file name after it unless its
// last name (after the last "\" or "/", trailing ones dropped) is the file
// name already. `rtrim` by every character of the path but the separators
// leaves what comes before its last name.
std::string const shown_path = fmt::format(
    R"(CASE WHEN ifnull(d.file_name, '') = '' THEN ifnull(d.file_path, '') )"
    R"(WHEN ifnull(d.file_path, '') = '' THEN d.file_name )"
    R"(WHEN substr({0}, length(rtrim({0}, replace(replace({0}, '\', ''), '/', ''))) + 1) = d.file_name THEN {0} )"
    R"(ELSE {0} || '\' || d.file_name END)",
    R"(rtrim(d.file_path, '\/'))");

// Whether the document's file is there, looked at on the disk when asked:
// a LAN client's path only inside the archive folder, bound as ?2.
constexpr std::string_view kFilePresent = "reaches_regular_file(d.file_path, d.path_set_at_desktop, ?2)";

// The columns of the documents' table; the badge is looked at on the disk
// only for a search that lies in "OK" or "MANCANTE" alone, and last, for
// the rows no other cell holds it for. No write to the file changes it, so
// the kept texts hold the other cells alone.
std::array const kDocumentColumns {
    db::ListColumn { .heading = "titolo-2", .kind = db::CellKind::text, .source = "d.title" },
    db::ListColumn { .heading = "categoria-2", .kind = db::CellKind::text, .source = "c.name" },
    db::ListColumn { .heading = "file-2", .kind = db::CellKind::composite, .source = shown_path },
    db::ListColumn { .heading = "riferimento", .kind = db::CellKind::composite, .source = shown_reference },
    db::ListColumn { .heading = "file-3",
                     .kind = db::CellKind::two_words,
                     .source = kFilePresent,
                     .when_true = "OK",
                     .when_false = "MANCANTE",
                     .kept = false },
};

// The writes that change what a document's row shows: the document, its
// category, and every record its reference label is made from (the
// reference choice's, document_reference_repository.cpp), or whose loss
// shows it by its id.
constexpr std::array kDocumentSources {
    db::KeptSource { .table = "documents", .rows = "SELECT {row}.id" },
    db::KeptSource { .table = "document_categories", .rows = "SELECT id FROM documents WHERE category_id = {row}.id" },
    db::KeptSource { .table = "lots",
                     .rows = "SELECT id FROM documents WHERE reference_table = 'lots' AND reference_id = {row}.id" },
    db::KeptSource { .table = "foods",
                     .rows = "SELECT id FROM documents WHERE reference_table = 'foods' AND reference_id = {row}.id "
                             "UNION SELECT d.id FROM documents d JOIN lots l ON l.id = d.reference_id "
                             "WHERE d.reference_table = 'lots' AND l.food_id = {row}.id" },
    db::KeptSource { .table = "delivery_control_issues",
                     .rows = "SELECT id FROM documents WHERE reference_table = 'delivery_control_issues' "
                             "AND reference_id = {row}.id" },
    db::KeptSource { .table = "delivery_controls",
                     .rows = "SELECT d.id FROM documents d JOIN delivery_control_issues dci "
                             "ON dci.id = d.reference_id WHERE d.reference_table = 'delivery_control_issues' "
                             "AND dci.delivery_control_id = {row}.id" },
    db::KeptSource { .table = "temperature_incidents",
                     .rows = "SELECT id FROM documents WHERE reference_table = 'temperature_incidents' "
                             "AND reference_id = {row}.id" },
    db::KeptSource {
        .table = "companies",
        .rows = "SELECT id FROM documents WHERE reference_table = 'companies' AND reference_id = {row}.id" },
    db::KeptSource { .table = "delivery_documents",
                     .rows = "SELECT id FROM documents WHERE reference_table = 'delivery_documents' "
                             "AND reference_id = {row}.id" },
};

std::string const kWindowRecord = document_record("c.name", reference_label_sql(), kFilePresent);

} // namespace

// The active documents, newest filing first; ?2 the archive folder.
db::ListDescription const document_list {
    .record = kWindowRecord,
    .from = "FROM documents d LEFT JOIN document_categories c ON c.id = d.category_id",
    .columns = kDocumentColumns,
    .filters = "d.active = 1",
    .order = "ORDER BY d.created_at DESC, d.id DESC",
    .next_parameter = 3,
    .index = { .name = "list_search_documents", .id = "d.id", .sources = kDocumentSources },
};

namespace {

std::int64_t set_at_desktop(PathSetBy path_set_by) { return path_set_by == PathSetBy::Desktop ? 1 : 0; }

std::string const& by_id_sql()
{
    static std::string const sql = "SELECT " + document_record() + " FROM documents d WHERE d.id = ?";
    return sql;
}

} // namespace

Result<DocumentRow> get_document_by_id(db::Connection& connection, std::int64_t id)
{
    return db::query_one<DocumentRow>(connection, by_id_sql(), db::read<DocumentRow>, id);
}

Result<std::optional<DocumentRow>> find_document_by_id(db::Connection& connection, std::int64_t id)
{
    return connection.query_optional<DocumentRow>(by_id_sql(), db::read<DocumentRow>, id);
}

Result<bool> holds_only_lan_client_path(db::Connection& connection, std::string const& file_path)
{
    auto const found = TRY(connection.query_optional<std::int64_t>(
        "SELECT 1 AS found FROM documents WHERE file_path = ?1 AND path_set_at_desktop = 0 AND NOT EXISTS "
        "(SELECT 1 FROM documents WHERE file_path = ?1 AND path_set_at_desktop <> 0) LIMIT 1",
        db::read<std::int64_t>, file_path));
    return found.has_value();
}

Result<std::vector<DocumentRow>> list_active(db::Connection& connection)
{
    static std::string const sql = fmt::format("SELECT {} {} WHERE {} {}", document_record("c.name"),
                                               document_list.from, document_list.filters, document_list.order);
    return connection.query<DocumentRow>(sql, db::read<DocumentRow>);
}

Result<DocumentWindowRows> get_window(db::Connection& connection, ListWindow const& window,
                                      std::optional<std::string> const& archive)
{
    static db::IndexedStatements const statements(document_list);
    return db::read_record_window<DocumentRow>(connection, document_list, statements, { .window = window }, archive);
}

Result<std::int64_t> insert(db::WriteTransaction& transaction, CreateDocument const& fields, std::int64_t user_id,
                            PathSetBy path_set_by)
{
    TRY(transaction.execute(
        "INSERT INTO documents (category_id, title, description, file_name, file_path, file_size, mime_type, "
        "issue_date, expiry_date, issuer_name, reference_table, reference_id, active, created_by, path_set_at_desktop, "
        "desktop_file_path) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?)",
        fields.category_id, fields.title, fields.description, fields.file_name, fields.file_path, fields.file_size,
        fields.mime_type, fields.issue_date, fields.expiry_date, fields.issuer_name, fields.reference_table,
        fields.reference_id, user_id, set_at_desktop(path_set_by),
        path_set_by == PathSetBy::Desktop ? std::optional(fields.file_path) : std::nullopt));
    return transaction.last_insert_id();
}

Result<int> update(db::WriteTransaction& transaction, std::int64_t id, CreateDocument const& fields,
                   std::int64_t active, std::int64_t user_id, PathOrigin const& origin)
{
    return transaction.execute(
        "UPDATE documents SET category_id = ?, title = ?, description = ?, file_name = ?, file_path = ?, "
        "file_size = ?, mime_type = ?, issue_date = ?, expiry_date = ?, issuer_name = ?, reference_table = ?, "
        "reference_id = ?, active = ?, updated_at = ?, updated_by = ?, path_set_at_desktop = ?, "
        "desktop_file_path = ? WHERE id = ?",
        fields.category_id, fields.title, fields.description, fields.file_name, fields.file_path, fields.file_size,
        fields.mime_type, fields.issue_date, fields.expiry_date, fields.issuer_name, fields.reference_table,
        fields.reference_id, active, local_time::utc_timestamp(), user_id, set_at_desktop(origin.set_by),
        origin.desktop_file_path, id);
}

Result<int> deactivate(db::WriteTransaction& transaction, std::int64_t id)
{
    return transaction.execute("UPDATE documents SET active = 0 WHERE id = ?", id);
}

} // namespace quorbel::document_repository
