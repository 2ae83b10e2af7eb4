#include "repositories/lots_rejected_repository.hpp"

#include "db/row_reading.hpp"
#include "db/search_functions.hpp"
#include "db/window_count.hpp"

namespace quorbel::lots_rejected_repository {

namespace {

std::string select_rejected_lots() { return "SELECT " + db::columns_of<RejectedLot>() + " FROM lots_rejected "; }

// The rows whose shown texts contain the search (?1; none matches all). The
// texts come first, the food's name before the others as a search names it
// most often, so that a row found by it is tested no further; the numbers
// only for a search with a digit and the date's texts that are no stored
// date only while some row holds one (tests the same for every row, which
// SQLite makes once).
std::string const kMatchingRejectedLots
    = "WHERE (?1 IS NULL OR supplier_food_name LIKE ?1 ESCAPE '\\' OR description LIKE ?1 ESCAPE '\\' "
      "OR supplier_lot_number LIKE ?1 ESCAPE '\\' OR delivery_document_number LIKE ?1 ESCAPE '\\' "
      "OR supplier_food_barcode LIKE ?1 ESCAPE '\\' OR protocol_number LIKE ?1 ESCAPE '\\' "
      "OR (?1 GLOB '*[0-9]*' AND (shown_number_like(?1, received_quantity) "
      "OR shown_number_like(?1, rejected_quantity))) OR "
    + db::shown_date_test_of("lots_rejected", "delivery_document_date") + ") ";

// Whether the search may lie within a quantity as the list shows it (in any
// language: digits, one decimal mark and two decimals, a minus first): made
// of those characters alone, with no second mark, no third decimal and no
// minus within.
constexpr char const* kMayBeShownQuantity
    = "NOT trim(?1, '%') GLOB '*[^0-9,.-]*' AND NOT trim(?1, '%') GLOB '*[.,]*[.,]*' "
      "AND NOT trim(?1, '%') GLOB '*[.,][0-9][0-9][0-9]*' AND NOT trim(?1, '%') GLOB '?*-*'";

// Every row a search that has index trigrams may match, found without
// testing each row: its texts through their text search index, its date
// through the dates' indexes; only a search that may lie within a shown
// quantity (a test the same for every row, which SQLite tests once) reads
// every row's quantities. The search itself then picks among these.
std::string const kSearchCandidates = "AND id IN (" + db::rows_found_by("rejected_lot_text_search") + " UNION ALL "
    + db::rows_with_shown_date("SELECT d.id FROM lots_rejected d", "d.delivery_document_date")
    + " UNION ALL SELECT q.id FROM lots_rejected q WHERE " + kMayBeShownQuantity
    + " AND (shown_number_like(?1, q.received_quantity) OR shown_number_like(?1, q.rejected_quantity))) ";

constexpr char const* kLatestFirst = "ORDER BY created_at DESC, id DESC ";

std::string const kFoundAmongLatest = db::found_among_latest_sql(
    "FROM lots_rejected " + kMatchingRejectedLots, "id", std::string("SELECT id FROM lots_rejected ") + kLatestFirst);

std::string matching_rows(bool from_candidates)
{
    return from_candidates ? kMatchingRejectedLots + kSearchCandidates : kMatchingRejectedLots;
}

} // namespace

Result<std::int64_t> insert(db::WriteTransaction& transaction, NewRejectedLot const& rejected)
{
    TRY(transaction.execute("INSERT INTO lots_rejected (delivery_document_id, delivery_document_number, "
                            "delivery_document_date, lot_id, supplier_id, supplier_food_barcode, supplier_food_name, "
                            "supplier_lot_number, received_quantity, rejected_quantity, unit_of_measure_id, "
                            "issue_category_id, issue_type_id, description, protocol_number, created_by) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            rejected.delivery_document_id, rejected.delivery_document_number,
                            rejected.delivery_document_date, rejected.lot_id, rejected.supplier_id,
                            rejected.supplier_food_barcode, rejected.supplier_food_name, rejected.supplier_lot_number,
                            rejected.received_quantity, rejected.rejected_quantity, rejected.unit_of_measure_id,
                            rejected.issue_category_id, rejected.issue_type_id, rejected.description,
                            rejected.protocol_number, rejected.created_by));
    return transaction.last_insert_id();
}

Result<std::vector<RejectedLot>> get_by_delivery_document(db::Connection& connection, std::int64_t delivery_document_id)
{
    return connection.query<RejectedLot>(select_rejected_lots() + "WHERE delivery_document_id = ? ORDER BY id",
                                         db::read<RejectedLot>, delivery_document_id);
}

Result<std::vector<RejectedLot>> get_all(db::Connection& connection)
{
    return connection.query<RejectedLot>(select_rejected_lots() + "ORDER BY created_at DESC", db::read<RejectedLot>);
}

Result<RejectedLotWindowRows> get_window(db::Connection& connection, ListWindow const& window)
{
    auto const pattern = window.search_pattern();
    // The candidates are few: sorted from those rows, not walked in the
    // index's order, which would read every row before the few were found.
    auto const from_candidates = TRY(
        db::reads_candidates(connection, window, kFoundAmongLatest, "lots_rejected", pattern));
    auto const order = from_candidates ? "ORDER BY +created_at DESC, +id DESC " : kLatestFirst;
    RejectedLotWindowRows answer;
    answer.rows = TRY(connection.query<RejectedLot>(select_rejected_lots() + matching_rows(from_candidates) + order
                                                        + "LIMIT ?2 OFFSET ?3",
                                                    db::read<RejectedLot>, pattern, window.limit, window.offset));
    answer.count = TRY(db::count_window(connection, "SELECT 1 FROM lots_rejected " + matching_rows(from_candidates),
                                        window, answer.rows.size(), pattern));
    return answer;
}

Result<int> delete_by_id(db::WriteTransaction& transaction, std::int64_t id)
{
    return transaction.execute("DELETE FROM lots_rejected WHERE id = ?", id);
}

} // namespace quorbel::lots_rejected_repository
