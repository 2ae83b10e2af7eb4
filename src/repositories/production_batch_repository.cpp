#include "repositories/production_batch_repository.hpp"

#include "db/row_reading.hpp"
#include "db/window_count.hpp"

namespace quorbel::production_batch_repository {

namespace {

constexpr char const* kBatchColumns = R"(
    SELECT pb.id AS batch_id, pb.batch_code, pb.output_lot_id, l.number AS output_lot_number, pb.production_date,
           f.id AS food_id, f.name AS food_name, f.gtin AS food_gtin, im.quantity AS output_quantity,
           l.expiration_date AS output_expiration_date, um.symbol AS um_symbol, pb.notes, pb.created_at
    FROM production_batches pb
    JOIN lots l ON l.id = pb.output_lot_id
    JOIN foods f ON f.id = l.food_id
    LEFT JOIN inventory_movements im ON im.lot_id = l.id AND im.movement_type = 'production_output'
    LEFT JOIN units_of_measure um ON um.id = l.unit_of_measure_id
)";

// The listed batches (with their output lot and its food) that match the
// search (?1; none matches all).
constexpr char const* kMatchingBatches
    = "FROM production_batches pb JOIN lots l ON l.id = pb.output_lot_id JOIN foods f ON f.id = l.food_id "
      "WHERE ?1 IS NULL OR pb.batch_code LIKE ?1 ESCAPE '\\' OR pb.production_date LIKE ?1 ESCAPE '\\' "
      "OR shown_date_like(?1, pb.production_date) OR shown_date_like(?1, l.expiration_date) "
      "OR EXISTS (SELECT 1 FROM inventory_movements im WHERE im.lot_id = l.id "
      "AND im.movement_type = 'production_output' AND shown_number_like(?1, im.quantity)) "
      "OR pb.notes LIKE ?1 ESCAPE '\\' OR l.number LIKE ?1 ESCAPE '\\' OR f.name LIKE ?1 ESCAPE '\\' "
      "OR f.gtin LIKE ?1 ESCAPE '\\' ";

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
    static std::string const sql = std::string(kBatchColumns) + "ORDER BY pb.created_at DESC, pb.id DESC";
    return connection.for_each_row(sql, [&](db::Row const& row) { visit(db::read<ProductionBatch>(row)); });
}

namespace {

// The batches (?3 of them) that follow the one the key names (?1 when it
// was recorded, ?2 its id) in the whole list's order, as
// for_each_production_batch lists them; the first window has no key (?1 and
// ?2 are bound but unused).
std::string batches_after_sql(bool keyed)
{
    return std::string("WITH window_batches AS (SELECT pb.id FROM production_batches pb "
                       "JOIN lots l ON l.id = pb.output_lot_id JOIN foods f ON f.id = l.food_id ")
        + (keyed ? "WHERE pb.created_at <= ?1 AND (pb.created_at < ?1 OR pb.id < ?2) " : "")
        + "ORDER BY pb.created_at DESC, pb.id DESC LIMIT ?3) " + kBatchColumns
        + " JOIN window_batches w ON w.id = pb.id ORDER BY pb.created_at DESC, pb.id DESC";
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

Result<std::vector<ProductionBatch>> list_production_batch_window(db::Connection& connection, ListWindow const& window)
{
    static std::string const sql = std::string("WITH window_batches AS (SELECT pb.id ") + kMatchingBatches
        + "ORDER BY pb.created_at DESC, pb.id DESC LIMIT ?2 OFFSET ?3) " + kBatchColumns
        + " JOIN window_batches w ON w.id = pb.id ORDER BY pb.created_at DESC, pb.id DESC";
    return connection.query<ProductionBatch>(sql, db::read<ProductionBatch>, window.search_pattern(), window.limit,
                                             window.offset);
}

Result<WindowCount> count_production_batches(db::Connection& connection, ListWindow const& window, std::size_t rows)
{
    static std::string const sql = std::string("SELECT 1 ") + kMatchingBatches;
    return db::count_window(connection, sql, window, rows, window.search_pattern());
}

Result<ProductionBatch> get_production_batch(db::Connection& connection, std::int64_t batch_id)
{
    return db::query_one<ProductionBatch>(connection, std::string(kBatchColumns) + "WHERE pb.id = ?",
                                          db::read<ProductionBatch>, batch_id);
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
