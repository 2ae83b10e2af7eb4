#include "repositories/production_batch_repository.hpp"

#include "db/row_reading.hpp"
#include "db/search_functions.hpp"
#include "db/window_count.hpp"
#include "repositories/food_repository.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace quorbel::production_batch_repository {

namespace {

constexpr char const* kBatchColumns = R"(
    SELECT pb.id AS batch_id, pb.batch_code, pb.output_lot_id, l.number AS output_lot_number, pb.production_date,
           f.id AS food_id, f.name AS food_name, f.gtin AS food_gtin, im.quantity AS output_quantity,
           l.expiration_date AS output_expiration_date, um.symbol AS um_symbol, pb.notes, pb.created_at
)";
constexpr char const* kBatchJoins = R"(
    FROM production_batches pb
    JOIN lots l ON l.id = pb.output_lot_id
    JOIN foods f ON f.id = l.food_id
    LEFT JOIN inventory_movements im ON im.lot_id = l.id AND im.movement_type = 'production_output'
    LEFT JOIN units_of_measure um ON um.id = l.unit_of_measure_id
)";

// The batch `batch`'s output quantity as shown contains the search (?1), for
// a search made of what a shown number is written with (escaped "%" and "_"
// leave a backslash): a test the same for every row, which SQLite tests once.
std::string shown_quantity_test(std::string_view batch)
{
    return fmt::format("NOT trim(?1, '%') GLOB '*[^0-9,.-]*' AND EXISTS (SELECT 1 FROM inventory_movements im "
                       "WHERE im.lot_id = {}.output_lot_id AND im.movement_type = 'production_output' "
                       "AND shown_number_like(?1, im.quantity))",
                       batch);
}

// How a batch's lot number and food are tested: the lots the text search
// index finds (for a search with index trigrams) and the foods found, each
// looked up once as a set; every batch's lot read, the foods still found as
// a set; or, for the few batches a share of matches is judged on, each
// batch's lot and food read, where finding every food would cost more.
enum class LotTexts { kIndexed, kRead, kReadWithFood };

std::string lot_texts_test(LotTexts lot_texts)
{
    if (lot_texts == LotTexts::kReadWithFood)
        return "EXISTS (SELECT 1 FROM lots l JOIN foods f ON f.id = l.food_id WHERE l.id = pb.output_lot_id "
               "AND (l.number LIKE ?1 ESCAPE '\\' OR f.name LIKE ?1 ESCAPE '\\'))";
    bool const indexed = lot_texts == LotTexts::kIndexed;
    std::string const found_lot = indexed
        ? "pb.output_lot_id IN (" + db::rows_with_text(true, "lot_number_search", "lots", "number") + ") AND "
        : "";
    auto const foods_found = food_repository::foods_found_sql(indexed, food_repository::FoodTexts::kName);
    return "(" + found_lot
        + "EXISTS (SELECT 1 FROM lots l WHERE l.id = pb.output_lot_id AND l.number LIKE ?1 ESCAPE '\\')) "
          "OR (EXISTS ("
        + foods_found + ") AND EXISTS (SELECT 1 FROM lots l WHERE l.id = pb.output_lot_id AND l.food_id IN ("
        + foods_found + ")))";
}

// The units whose symbol contains the search (?1); a batch shows its lot's.
constexpr char const* kUnitsFound = "SELECT s.id FROM units_of_measure s WHERE s.symbol LIKE ?1 ESCAPE '\\'";
std::string const kLotOfUnitFound = std::string("EXISTS (") + kUnitsFound
    + ") AND EXISTS (SELECT 1 FROM lots l WHERE l.id = pb.output_lot_id AND l.unit_of_measure_id IN (" + kUnitsFound
    + "))";

// The listed batches that match the search (?1; none matches all). The keys
// hold every batch's output lot and that lot's food, so the batches alone
// are the list, and a batch's own texts are tested first. Its lot is read
// only for a search the lot's texts may hold: its number and food as
// `lot_texts` says, its expiry for a search a date may hold or while some
// lot's expiry is a text that is no date, its quantity for a search made of
// what a shown number is written with. Each gate is the same for every row,
// which SQLite tests once.
std::string matching_batches(LotTexts lot_texts)
{
    return "FROM production_batches pb WHERE (?1 IS NULL OR pb.batch_code LIKE ?1 ESCAPE '\\' "
           "OR pb.notes LIKE ?1 ESCAPE '\\' OR "
        + db::shown_date_test_of("production_batches", "pb.production_date")
        + " OR (may_be_in_date(?1) AND EXISTS (SELECT 1 FROM lots l WHERE l.id = pb.output_lot_id AND "
        + db::stored_date_test("l.expiration_date") + ")) OR (" + db::holds_undated_text("lots", "expiration_date")
        + " AND EXISTS (SELECT 1 FROM lots l WHERE l.id = pb.output_lot_id AND "
        + db::undated_text_test("l.expiration_date") + ")) OR " + lot_texts_test(lot_texts) + " OR ("
        + shown_quantity_test("pb") + ") OR (" + kLotOfUnitFound + ")) ";
}

// Every batch a search that has index trigrams may match, found from the few
// rows whose own text contains it instead of by testing each batch: its code
// or notes through their text search index, its date through the dates'
// indexes, its output lot by the lot's number (through its text search
// index), by an expiry stored as sent (through its partial index) or by the
// lot's food or unit. Only a search a date may hold reads every batch's expiry, and
// only one made of what a number is written with every batch's quantity.
// The search itself then picks among these.
std::string const kSearchCandidates = "AND pb.id IN ("
    + db::rows_with_text(true, "batch_text_search", "production_batches", "batch_code") + " UNION ALL "
    + db::rows_with_shown_date("SELECT d.id FROM production_batches d", "d.production_date")
    + " UNION ALL SELECT o.id FROM production_batches o WHERE o.output_lot_id IN ("
    + db::rows_with_text(true, "lot_number_search", "lots", "number") + " UNION ALL SELECT u.id FROM lots u WHERE "
    + db::undated_text_test("u.expiration_date") + " UNION ALL SELECT fl.id FROM lots fl WHERE fl.food_id IN ("
    + food_repository::foods_found_sql(true, food_repository::FoodTexts::kName) + ") UNION ALL SELECT w.id FROM "
    + db::gated(std::string("EXISTS (") + kUnitsFound + ")", "lots w") + " WHERE w.unit_of_measure_id IN ("
    + kUnitsFound
    + ")) UNION ALL SELECT e.id FROM production_batches e JOIN lots l ON l.id = e.output_lot_id "
      "WHERE may_be_in_date(?1) AND "
    + db::stored_date_test("l.expiration_date") + " UNION ALL SELECT q.id FROM production_batches q WHERE "
    + shown_quantity_test("q") + ") ";

constexpr char const* kLatestFirst = "ORDER BY pb.created_at DESC, pb.id DESC";

// The listed columns of the batches `window_batches` (a query of their ids)
// names, in the list's order. That order is sorted from those few rows:
// read in the time index's order, every batch would be joined before the
// few were found.
std::string batches_named_by(std::string const& window_batches)
{
    return "WITH window_batches AS (" + window_batches + ") " + kBatchColumns + kBatchJoins
        + " JOIN window_batches w ON w.id = pb.id ORDER BY +pb.created_at DESC, +pb.id DESC";
}

// The latest batches, by id.
constexpr char const* kLatestBatches = "SELECT id FROM production_batches pb ORDER BY pb.created_at DESC, pb.id DESC";

// A window's statements, by whether its search has index trigrams.
struct WindowStatements {
    // Whether the search matches a quarter of the latest 200 batches (50 of
    // 200 fill a window there), and at least kDenseShare % of a sample of the
    // latest batches. So few rows each read their own lot: the text index's
    // matches of a common text cost more to gather.
    std::string often_among_latest;
    std::string dense_among_latest;
    // The window's rows (?2 of them from ?3), walked latest first.
    std::string walked_rows;
    // The same for a search found seldom among the latest batches: every
    // batch it may match (kSearchCandidates for a search with index
    // trigrams, else every batch) is tested once, in the table's order, and
    // the matches are sorted, each row carrying how many batches match; and
    // those matches alone.
    std::string scanned_rows;
    std::string scanned_matches;
    // The matches, and those after the batch ?2 names by when it was
    // recorded and ?3 by its id, to be counted in no order.
    std::string matches;
    std::string matches_after;
};

WindowStatements window_statements(bool indexed)
{
    auto const matching = matching_batches(indexed ? LotTexts::kIndexed : LotTexts::kRead);
    auto const sampled = matching_batches(LotTexts::kReadWithFood);
    auto const scanned = indexed ? matching + kSearchCandidates : matching;
    return {
        .often_among_latest = db::matching_share_sql(sampled, "pb.id", std::string(kLatestBatches) + " LIMIT 200", 25),
        .dense_among_latest = db::matching_share_sql(
            sampled, "pb.id", db::counted_rows_sample_by_id("production_batches"), db::kDenseShare),
        .walked_rows = batches_named_by("SELECT pb.id " + matching + kLatestFirst + " LIMIT ?2 OFFSET ?3"),
        .scanned_rows = "WITH window_batches AS (SELECT pb.id, COUNT(*) OVER () AS matching_rows " + scanned
            + "ORDER BY +pb.created_at DESC, +pb.id DESC LIMIT ?2 OFFSET ?3) " + kBatchColumns + ", w.matching_rows "
            + kBatchJoins + " JOIN window_batches w ON w.id = pb.id ORDER BY +pb.created_at DESC, +pb.id DESC",
        .scanned_matches = "SELECT 1 " + scanned,
        .matches = "SELECT 1 " + matching,
        .matches_after = "SELECT 1 " + matching + "AND pb.created_at <= ?2 AND (pb.created_at < ?2 OR pb.id < ?3)",
    };
}

WindowStatements const& statements_of(ListWindow const& window)
{
    static WindowStatements const statements[2] = { window_statements(false), window_statements(true) };
    return statements[window.search_pattern() && db::search_trigrams_of(window.search).has_value()];
}

Result<ProductionHistoryWindow> scanned_window(db::Connection& connection, WindowStatements const& statements,
                                               ListWindow const& window)
{
    auto const pattern = window.search_pattern();
    ProductionHistoryWindow answer;
    auto const count_empty = [&](std::size_t none) {
        return db::count_window(connection, statements.scanned_matches, window, none, pattern);
    };
    static_cast<WindowCount&>(answer) = TRY(db::for_each_counted_row(
        connection, statements.scanned_rows,
        [&](db::Row const& row) { answer.rows.push_back(db::read<ProductionBatch>(row)); }, count_empty, pattern,
        window.limit, window.offset));
    return answer;
}

// Counted among every batch when the search is not dense among the latest,
// else among those past the window (a window deep in the list counts only
// the rows past it).
Result<WindowCount> count_of_walked(db::Connection& connection, WindowStatements const& statements,
                                    ListWindow const& window, std::vector<ProductionBatch> const& rows)
{
    auto const pattern = window.search_pattern();
    if (pattern && TRY(db::count_rows(connection, statements.dense_among_latest, pattern)) == 0)
        return db::count_window(connection, statements.matches, window, rows.size(), pattern);
    auto const last = rows.empty() ? ProductionBatch {} : rows.back();
    return db::count_window_past(connection, statements.matches_after, statements.matches, std::tuple { pattern },
                                 window, rows.size(), pattern, last.created_at, last.batch_id);
}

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
    static std::string const sql = std::string(kBatchColumns) + kBatchJoins + "ORDER BY pb.created_at DESC, pb.id DESC";
    return connection.for_each_row(sql, [&](db::Row const& row) { visit(db::read<ProductionBatch>(row)); });
}

namespace {

// The batches (?3 of them) that follow the one the key names (?1 when it
// was recorded, ?2 its id) in the whole list's order, as
// for_each_production_batch lists them; the first window has no key (?1 and
// ?2 are bound but unused).
std::string batches_after_sql(bool keyed)
{
    return batches_named_by(std::string("SELECT pb.id FROM production_batches pb ")
                            + (keyed ? "WHERE pb.created_at <= ?1 AND (pb.created_at < ?1 OR pb.id < ?2) " : "")
                            + kLatestFirst + " LIMIT ?3");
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
    auto const& statements = statements_of(window);
    auto const pattern = window.search_pattern();
    if (pattern && TRY(db::count_rows(connection, statements.often_among_latest, pattern)) == 0)
        return scanned_window(connection, statements, window);
    auto rows = TRY(connection.query<ProductionBatch>(statements.walked_rows, db::read<ProductionBatch>, pattern,
                                                      window.limit, window.offset));
    auto const count = TRY(count_of_walked(connection, statements, window, rows));
    return ProductionHistoryWindow { count, std::move(rows) };
}

Result<ProductionBatch> get_production_batch(db::Connection& connection, std::int64_t batch_id)
{
    return db::query_one<ProductionBatch>(connection, std::string(kBatchColumns) + kBatchJoins + "WHERE pb.id = ?",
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
