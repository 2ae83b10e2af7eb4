#pragma once

#include "db/list_description.hpp"
#include "db/list_window_read.hpp"
#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/list_window.hpp"
#include "records/recall_records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Recalls (`recalls`) and the lots each holds (`recall_lots`, one row per
// pair). A lot may be held by several recalls at once. The statuses and the
// waste that a recall gives its lots belong to the lot layer and the stock
// ledger; the recall service writes them beside these rows.
//
// Functions that take a list of lots run one statement for the whole list.
namespace quorbel::recall_repository {

// One lot of a recall preview, as stored now.
struct PreviewFigures {
    std::int64_t lot_id {};
    std::string lot_number;
    std::string food_name;
    double available {};
    double sold_quantity {};
    std::int64_t sold_customers {};
};
QUORBEL_RECORD(PreviewFigures, (lot_id, lot_number, food_name, available, sold_quantity, sold_customers))

// Answers the new recall's id.
Result<std::int64_t> create_recall(db::WriteTransaction& transaction, std::string const& recall_code,
                                   std::int64_t recall_type_id, std::string const& opened_at, std::string const& reason,
                                   std::int64_t authority_notified, std::optional<std::string> const& notes);
// Links each lot once; a pair already present stays as it was.
Result<void> add_recall_lots(db::WriteTransaction& transaction, std::int64_t recall_id,
                             std::vector<std::int64_t> const& lot_ids);
Result<std::optional<std::int64_t>> get_recall_type_id_by_code(db::Connection& connection, std::string const& code);

// The figures of each lot, in no particular order; a lot or food that does
// not exist is left out.
Result<std::vector<PreviewFigures>> get_preview_figures(db::Connection& connection,
                                                        std::vector<std::int64_t> const& lot_ids);
// The number and food of each lot, in no particular order; a lot or food
// that does not exist is left out.
Result<std::vector<DescendantLot>> get_lot_names(db::Connection& connection, std::vector<std::int64_t> const& lot_ids);
// Customers who bought any of the lots, each once.
Result<std::int64_t> count_customers_of_lots(db::Connection& connection, std::vector<std::int64_t> const& lot_ids);

// Newest opening first, then the higher id; a recall of an unknown type is
// left out. Lots are left empty.
Result<std::vector<Recall>> list_recalls(db::Connection& connection);
// The recalls page's list of list_recalls, each searched by the cells its
// row shows.
extern db::ListDescription const recall_list;
// One window of that list (see list_window.hpp) and its count; lots left
// empty.
Result<db::WindowRead<std::vector<Recall>>> list_recall_window(db::Connection& connection, ListWindow const& window);
// The lots of every recall whose lot and food exist, by recall and lot id.
Result<std::vector<RecallLotRow>> get_all_recall_lots(db::Connection& connection);
// The same for the given recalls only.
Result<std::vector<RecallLotRow>> get_lots_of_recalls(db::Connection& connection,
                                                      std::vector<std::int64_t> const& recall_ids);
// Whoever bought any lot of the recall (and exists), by name as bytes, with
// all they bought of those lots.
Result<std::vector<RecallCustomer>> get_recall_customers(db::Connection& connection, std::int64_t recall_id);

Result<std::vector<std::int64_t>> get_recall_lot_ids(db::Connection& connection, std::int64_t recall_id);
// The recall's lots that no other recall holds and whose status is not
// `status_id`, with those whose lot row is gone.
Result<std::vector<std::int64_t>> get_lots_to_release(db::Connection& transaction, std::int64_t recall_id,
                                                      std::int64_t status_id);
Result<void> delete_recall_lots(db::WriteTransaction& transaction, std::int64_t recall_id);
Result<int> delete_recall(db::WriteTransaction& transaction, std::int64_t recall_id);

// The recalls holding any of the lots, by id.
Result<std::vector<std::int64_t>> get_recall_ids_of_lots(db::Connection& connection,
                                                         std::vector<std::int64_t> const& lot_ids);
Result<void> remove_lots_from_recalls(db::WriteTransaction& transaction, std::vector<std::int64_t> const& lot_ids);
Result<std::int64_t> count_recall_lots(db::Connection& connection, std::int64_t recall_id);

Result<std::vector<BlockedLot>> get_blocked_lots(db::Connection& connection);

} // namespace quorbel::recall_repository
