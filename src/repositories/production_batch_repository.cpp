#include "repositories/production_batch_repository.hpp"

#include "db/list_window_read.hpp"
#include "db/row_reading.hpp"

#include <fmt/format.h>

#include <array>

namespace quorbel::production_batch_repository {

namespace {

constexpr char const* kBatchRecord
    = "pb.id AS batch_id, pb.batch_code, pb.output_lot_id, l.number AS output_lot_number, pb.production_date, "
      "f.id AS food_id, f.name AS food_name, f.gtin AS food_gtin, im.quantity AS output_quantity, "
      "l.expiration_date AS output_expiration_date, um.symbol AS um_symbol, pb.notes, pb.created_at";
// A batch comes once per "production_output" movement of its lot (a run
// writes one), and once with no quantity when there is none.
constexpr char const* kBatchTables
    = "FROM production_batches pb JOIN lots l ON l.id = pb.output_lot_id JOIN foods f ON f.id = l.food_id "
      "LEFT JOIN inventory_movements im ON im.lot_id = l.id AND im.movement_type = 'production_output' "
      "LEFT JOIN units_of_measure um ON um.id = l.unit_of_measure_id";

// The history tab's cells, each searched as the row shows it: the page
// filters its rows by their whole text. The food's GTIN is read, not shown.
constexpr std::array kHistoryColumns {
    db::ListColumn { .heading = "codice-batch", .kind = db::CellKind::text, .source = "pb.batch_code" },
    db::ListColumn { .heading = "checks-list-date-th", .kind = db::CellKind::date, .source = "pb.production_date" },
    db::ListColumn { .heading = "companies-new-company-name-th", .kind = db::CellKind::text, .source = "f.name" },
    db::ListColumn { .heading = "lotto-prodotto", .kind = db::CellKind::text, .source = "l.number" },
    db::ListColumn { .heading = "quantita", .kind = db::CellKind::quantity, .source = "im.quantity" },
    db::ListColumn { .heading = "lotin-food-in-list-um-th", .kind = db::CellKind::text, .source = "um.symbol" },
    db::ListColumn { .heading = "scadenza", .kind = db::CellKind::date, .source = "l.expiration_date" },
    db::ListColumn { .heading = "note", .kind = db::CellKind::text, .source = "pb.notes" },
};

constexpr char const* kLatestFirst = "ORDER BY pb.created_at DESC, pb.id DESC";

// The writes that change what a batch's row shows: the batch, its output
// lot, the lot's food and unit, and the lot's output movements.
constexpr std::array kHistorySources {
    db::KeptSource { .table = "production_batches", .rows = "SELECT {row}.id" },
    db::KeptSource { .table = "lots", .rows = "SELECT id FROM production_batches WHERE output_lot_id = {row}.id" },
    db::KeptSource { .table = "foods",
                     .rows = "SELECT pb.id FROM production_batches pb JOIN lots l ON l.id = pb.output_lot_id "
                             "WHERE l.food_id = {row}.id" },
    db::KeptSource { .table = "units_of_measure",
                     .rows = "SELECT pb.id FROM production_batches pb JOIN lots l ON l.id = pb.output_lot_id "
                             "WHERE l.unit_of_measure_id = {row}.id" },
    db::KeptSource { .table = "inventory_movements",
                     .rows = "SELECT id FROM production_batches WHERE output_lot_id = {row}.lot_id "
                             "AND {row}.movement_type = 'production_output'" },
};

} // namespace

// The id breaks ties between batches recorded in the same second.
db::ListDescription const history_list {
    .record = kBatchRecord,
    .from = kBatchTables,
    .columns = kHistoryColumns,
    .filters = "1",
    .order = kLatestFirst,
    .next_parameter = 2,
    .index = { .name = "list_search_production_history",
               .id = "pb.id",
               .sources = kHistorySources,
               .several_rows = true,
               .walked_in_order = true },
};

namespace {

std::string batch_select() { return fmt::format("SELECT {} {} ", kBatchRecord, kBatchTables); }

} // namespace

Result<bool> batch_code_in_use(db::Connection& connection, std::string_view batch_code)
{
    return db::query_one<bool>(connection, "SELECT EXISTS (SELECT 1 FROM production_batches WHERE batch_code = ?)",
                               db::read<bool>, batch_code);
}

Result<std::int64_t> insert_production_batch(db::WriteTransaction& transaction, std::string_view batch_code,
                                             std::int64_t output_lot_id, std::string_view production_date,
                                             std::int64_t responsible_user_id)
{
    TRY(transaction.execute("INSERT INTO production_batches (batch_code, output_lot_id, production_date, "
                            "responsible_user_id, notes) VALUES (?, ?, ?, ?, ?)",
                            batch_code, output_lot_id, production_date, responsible_user_id, db::Null {}));
    return transaction.last_insert_id();
}

Result<void> insert_batch_ingredient(db::WriteTransaction& transaction, std::int64_t batch_id,
                                     std::int64_t source_lot_id, double quantity, std::int64_t unit_of_measure_id)
{
    TRY(transaction.execute("INSERT INTO production_batch_ingredients (production_batch_id, source_lot_id, quantity, "
                            "unit_of_measure_id) VALUES (?, ?, ?, ?)",
                            batch_id, source_lot_id, quantity, unit_of_measure_id));
    return {};
}

Result<void> for_each_production_batch(db::Connection& connection, records::RowVisitor<ProductionBatch> const& visit)
{
    // The id breaks ties between batches recorded in the same second.
    static std::string const sql = db::rows_sql(history_list);
    return connection.for_each_row(
        sql, [&](db::Row const& row) { visit(db::read<ProductionBatch>(row)); }, nullptr);
}

namespace {

// The batches (?3 of them, each with all its rows) that follow the one the
// key names (?1 when it was recorded, ?2 its id) in the whole list's order,
// as for_each_production_batch lists them; the first window has no key (?1
// and ?2 are bound but unused). The few rows are sorted, not found by
// walking the whole list in order.
std::string batches_after_sql(bool keyed)
{
    return batch_select() + "WHERE pb.id IN (SELECT k.id FROM production_batches k "
        + (keyed ? "WHERE k.created_at <= ?1 AND (k.created_at < ?1 OR k.id < ?2) " : "")
        + "ORDER BY k.created_at DESC, k.id DESC LIMIT ?3) ORDER BY +pb.created_at DESC, +pb.id DESC";
}

} // namespace

Result<std::vector<ProductionBatch>> get_production_batches_after(db::Connection& connection,
                                                                  std::optional<ProductionBatchKey> const& after,
                                                                  std::int64_t batches)
{
    static std::string const first = batches_after_sql(false);
    static std::string const following = batches_after_sql(true);
    auto const created_at = after ? std::optional(after->created_at) : std::nullopt;
    auto const id = after ? std::optional(after->id) : std::nullopt;
    return connection.query<ProductionBatch>(after ? following : first, db::read<ProductionBatch>, created_at, id,
                                             batches);
}

Result<ProductionHistoryWindow> get_production_batch_window(db::Connection& connection, ListWindow const& window)
{
    static db::IndexedStatements const statements(history_list);
    auto read = TRY(
        db::read_record_window<ProductionBatch>(connection, history_list, statements, { .window = window }));
    return ProductionHistoryWindow { read.count, std::move(read.rows) };
}

Result<ProductionBatch> get_production_batch(db::Connection& connection, std::int64_t batch_id)
{
    return db::query_one<ProductionBatch>(connection, batch_select() + "WHERE pb.id = ?", db::read<ProductionBatch>,
                                          batch_id);
}

Result<std::vector<ProductionIngredient>> get_batch_ingredients(db::Connection& connection, std::int64_t batch_id)
{
    return connection.query<ProductionIngredient>(R"(
        SELECT pbi.source_lot_id, l.number AS lot_number, f.id AS food_id, f.name AS food_name, pbi.quantity,
               COALESCE(um.symbol, '') AS um_symbol
        FROM production_batch_ingredients pbi
        JOIN lots l ON l.id = pbi.source_lot_id
        JOIN foods f ON f.id = l.food_id
        LEFT JOIN units_of_measure um ON um.id = pbi.unit_of_measure_id
        WHERE pbi.production_batch_id = ?
        ORDER BY f.name)",
                                                  db::read<ProductionIngredient>, batch_id);
}

Result<void> delete_batch_ingredients(db::WriteTransaction& transaction, std::int64_t batch_id)
{
    TRY(transaction.execute("DELETE FROM production_batch_ingredients WHERE production_batch_id = ?", batch_id));
    return {};
}

Result<int> delete_production_batch(db::WriteTransaction& transaction, std::int64_t batch_id)
{
    return transaction.execute("DELETE FROM production_batches WHERE id = ?", batch_id);
}

} // namespace quorbel::production_batch_repository
