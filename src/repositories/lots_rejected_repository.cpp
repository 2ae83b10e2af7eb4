/*
 * Stores refused goods and serves them in two ways: as plain queries that read whole records, and
 * as a searchable tab read one window at a time. The tab is described as data: the column table,
 * the record text and the source table are gathered in one list description, which the window
 * reader turns into its statements. The columns selected come from the record type itself, so the
 * plain queries and the tab read the same fields.
 */
#include "repositories/lots_rejected_repository.hpp"

#include "db/list_window_read.hpp"
#include "db/row_reading.hpp"

#include <array>

namespace quorbel::lots_rejected_repository {

namespace {

// Ends with a space so that callers can append WHERE or ORDER BY directly.
std::string select_rejected_lots() { return "SELECT " + db::columns_of<RejectedLot>() + " FROM lots_rejected "; }

// The tab's row: the document's date and the copied texts, then both
// quantities without their unit. The list is filtered by its rows' whole
// text, so every cell is searched.
constexpr std::array kRejectedLotColumns {
    db::ListColumn {
        .heading = "lotin-list-ddt-date-th", .kind = db::CellKind::date, .source = "delivery_document_date" },
    db::ListColumn {
        .heading = "lotin-rejected-lot-protocol-th", .kind = db::CellKind::text, .source = "protocol_number" },
    db::ListColumn {
        .heading = "lotin-list-ddt-number-th", .kind = db::CellKind::text, .source = "delivery_document_number" },
    db::ListColumn { .heading = "checks-list-lot-num-th", .kind = db::CellKind::text, .source = "supplier_lot_number" },
    db::ListColumn {
        .heading = "lotin-food-list-barcode-th", .kind = db::CellKind::text, .source = "supplier_food_barcode" },
    db::ListColumn { .heading = "checks-check-food-th", .kind = db::CellKind::text, .source = "supplier_food_name" },
    db::ListColumn {
        .heading = "lotin-list-received-qt-th", .kind = db::CellKind::quantity, .source = "received_quantity" },
    db::ListColumn {
        .heading = "lotin-list-rejected-qt-th", .kind = db::CellKind::quantity, .source = "rejected_quantity" },
    db::ListColumn { .heading = "lotin-list-description-th", .kind = db::CellKind::text, .source = "description" },
};

// Must stay above the list description: objects at namespace scope in one source file are
// initialised in the order of their definitions, and the description takes this text while it is
// being built.
std::string const kRejectedLotRecord = db::columns_of<RejectedLot>();

// A rejected lot shows the texts copied into its own row, nothing it reads
// elsewhere.
constexpr std::array kRejectedLotSources {
    db::KeptSource { .table = "lots_rejected", .rows = "SELECT {row}.id" },
};

} // namespace

// The filter "1" is true for each row, so the tab hides nothing by itself. The order adds id
// because rows can share a created_at, and without a tie-break a row could show up in two windows
// or in none. The alias r in the FROM text is the one that the index's id and first_day use, so a
// new alias has to be changed in all three.
db::ListDescription const rejected_lot_list {
    .record = kRejectedLotRecord,
    .from = "FROM lots_rejected r",
    .columns = kRejectedLotColumns,
    .filters = "1",
    .order = "ORDER BY created_at DESC, id DESC",
    .next_parameter = 2,
    .index = { .name = "list_search_rejected_lots",
               .id = "r.id",
               .sources = kRejectedLotSources,
               .first_day = "r.created_at",
               .latest_first = true },
};

// Values are bound by position: sixteen columns, sixteen marks and sixteen arguments in the same
// order. The received and rejected quantities stand side by side, so swapping them would store
// wrong figures without an error. A new column needs a change in all three lists.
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
    // Built on the first call and kept for later ones, as the description does not change while
    // the program runs.
    static db::IndexedStatements const statements(rejected_lot_list);
    return db::read_record_window<RejectedLot>(connection, rejected_lot_list, statements, { .window = window });
}

Result<int> delete_by_id(db::WriteTransaction& transaction, std::int64_t id)
{
    return transaction.execute("DELETE FROM lots_rejected WHERE id = ?", id);
}

} // namespace quorbel::lots_rejected_repository
