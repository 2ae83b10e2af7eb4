#include "repositories/document_repository.hpp"

#include "db/row_reading.hpp"
#include "db/search_functions.hpp"
#include "db/window_count.hpp"
#include "ground/local_time.hpp"
#include "repositories/document_reference_repository.hpp"

#include <fmt/format.h>

namespace quorbel::document_repository {

namespace {

// The columns of a DocumentRow, with the category name and the reference
// label where the statement joins them in (NULL where it does not). Whether
// the file exists is left for the service, which looks at the disk.
std::string document_columns(std::string_view category_name = "NULL", std::string_view reference_label = "NULL")
{
    return "SELECT d.id, d.document_code, d.category_id, " + std::string(category_name)
        + " AS category_name, d.title, d.description, d.file_name, d.file_path, d.file_size, d.mime_type, "
          "d.issue_date, d.expiry_date, d.issuer_name, d.reference_table, d.reference_id, "
        + std::string(reference_label)
        + " AS reference_label, 0 AS file_exists, d.active, d.created_at, d.created_by, d.path_set_at_desktop, "
          "d.desktop_file_path";
}

constexpr char const* kListed = " FROM documents d LEFT JOIN document_categories c ON c.id = d.category_id "
                                "WHERE d.active = 1";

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
std::string const& shown_reference_sql()
{
    static std::string const sql = fmt::format(
        "CASE WHEN ifnull(d.reference_table, '') = '' OR ifnull(d.reference_id, 0) = 0 THEN NULL "
        "ELSE {0} || ifnull(': ' || {1}, ' #' || d.reference_id) END",
        reference_kind_sql("d.reference_table"), reference_label_sql());
    return sql;
}

// Whether the search (?1) may lie in a reference cell beyond its label: in
// a kind's name, or across the mark after it.
std::string const& may_name_reference_kind_sql()
{
    static std::string const sql = "(?1 GLOB '*[#:]*' OR EXISTS (SELECT 1 FROM (SELECT DISTINCT reference_table AS t "
                                   "FROM documents WHERE ifnull(reference_table, '') <> '') k WHERE "
        + reference_kind_sql("k.t") + " LIKE ?1 ESCAPE '\\'))";
    return sql;
}

// The documents whose shown texts contain the search (?1; none matches all):
// title, category, path, reference; not their dates, description or issuer,
// which the row does not show.
std::string const& matching_sql()
{
    static std::string const sql = std::string(kListed)
        + " AND (?1 IS NULL OR d.title LIKE ?1 ESCAPE '\\' OR c.name LIKE ?1 ESCAPE '\\' "
          "OR d.file_name LIKE ?1 ESCAPE '\\' OR d.file_path LIKE ?1 ESCAPE '\\' OR "
        + shown_reference_sql() + " LIKE ?1 ESCAPE '\\')";
    return sql;
}

// Every document a search that has index trigrams may match, found without
// testing each document: its own texts through their text search index, its
// category among the few categories, its reference's label through the
// labelled records' (document_reference_repository), and only for a search
// that may name a reference's kind every referring document. The search
// itself then picks among these.
std::string const& candidates_sql()
{
    static std::string const sql = db::rows_found_by("document_text_search")
        + " UNION ALL SELECT k.id FROM documents k WHERE k.category_id IN "
          "(SELECT g.id FROM document_categories g WHERE g.name LIKE ?1 ESCAPE '\\') UNION ALL "
        + document_reference_repository::documents_possibly_labelled_sql() + " UNION ALL SELECT r.id FROM "
        + db::gated(may_name_reference_kind_sql(), "documents r") + " WHERE ifnull(r.reference_table, '') <> ''";
    return sql;
}

std::string matching_documents(bool from_candidates)
{
    return from_candidates ? matching_sql() + " AND d.id IN (" + candidates_sql() + ")" : matching_sql();
}

constexpr char const* kLatestFirst = " ORDER BY d.created_at DESC, d.id DESC";

// A window read from the candidates, which are few: sorted from those
// documents, not walked in the index's order, which would read every
// document before the few were found; counted in the same pass, and
// labelled only for the window's rows.
std::string const& candidates_window_sql()
{
    static std::string const sql = "WITH window_documents AS (SELECT d.id, COUNT(*) OVER () AS "
        + std::string(db::kMatchingRowsColumn) + matching_documents(true)
        + " ORDER BY +d.created_at DESC, +d.id DESC LIMIT ?2 OFFSET ?3) "
        + document_columns("c.name", reference_label_sql()) + ", w." + db::kMatchingRowsColumn
        + " FROM window_documents w JOIN documents d ON d.id = w.id "
          "LEFT JOIN document_categories c ON c.id = d.category_id ORDER BY +d.created_at DESC, +d.id DESC";
    return sql;
}

std::string const& found_among_latest_sql()
{
    static std::string const sql = db::found_among_latest_sql(
        matching_sql(), "d.id", std::string("SELECT d.id FROM documents d WHERE d.active = 1") + kLatestFirst);
    return sql;
}

// Whether a window is read from the search's candidates rather than by
// testing the documents latest first.
Result<bool> reads_candidates(db::Connection& connection, ListWindow const& window)
{
    return db::reads_candidates_of(connection, window, candidates_sql(), found_among_latest_sql(), "documents",
                                   window.search_pattern());
}

std::int64_t set_at_desktop(PathSetBy path_set_by) { return path_set_by == PathSetBy::Desktop ? 1 : 0; }

std::string const& by_id_sql()
{
    static std::string const sql = document_columns() + " FROM documents d WHERE d.id = ?";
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
    return connection.query<DocumentRow>(
        document_columns("c.name") + kListed + " ORDER BY d.created_at DESC, d.id DESC", db::read<DocumentRow>);
}

Result<DocumentWindowRows> get_window(db::Connection& connection, ListWindow const& window)
{
    auto const pattern = window.search_pattern();
    DocumentWindowRows answer;
    auto const keep = [&](db::Row const& row) { answer.rows.push_back(db::read<DocumentRow>(row)); };
    if (TRY(reads_candidates(connection, window))) {
        answer.count = TRY(db::for_each_candidate_row(connection, candidates_window_sql(),
                                                      "SELECT 1" + matching_documents(true), keep, window));
        return answer;
    }
    TRY(connection.for_each_row(document_columns("c.name", reference_label_sql()) + matching_sql() + kLatestFirst
                                    + " LIMIT ?2 OFFSET ?3",
                                keep, pattern, window.limit, window.offset));
    // Without a search every active document counts, its category unread.
    answer.count = TRY(
        pattern ? db::count_window(connection, "SELECT 1" + matching_sql(), window, answer.rows.size(), pattern)
                : db::count_window(connection, "SELECT 1 FROM documents WHERE active = 1", window, answer.rows.size()));
    return answer;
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
