#pragma once

#include "db/list_description.hpp"
#include "db/list_window_read.hpp"
#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/list_window.hpp"
#include "records/lot_records.hpp"
#include "records/own_food_records.hpp"
#include "records/recall_records.hpp"
#include "records/row_stream.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The lot layer that receiving, own production, sales, quality controls and
// recalls and temperature monitoring share.
//
// Every function runs one statement on the connection it is given: a pooled
// connection for reads, the caller's open transaction for writes. None of
// them opens a transaction or writes an audit row; the calling service does
// both, so that its whole operation commits or rolls back as one.
//
// Lot status: new lots start with status id 1 ("active"). A status changes
// only through `change_lot_status`, which writes the status and its history
// row together; callers resolve the wanted code with `get_status_id_by_code`
// first and refuse with their own message when it is unknown.
//
// The stock of a lot is not kept here: see inventory_repository.hpp.
namespace quorbel::lot_repository {

inline constexpr std::int64_t kActiveStatusId = 1;
inline constexpr std::string_view kIncomingLot = "incoming";
inline constexpr std::string_view kInternalLot = "internal";

// A missing lot is a database error (row not found), never an empty result.
Result<Lot> get_lot_by_id(db::Connection& connection, std::int64_t lot_id);
// The lot of this food, supplier and number (exact text), whatever its type
// and status; the first row found when there are several.
Result<std::optional<Lot>> find_lot(db::Connection& connection, std::int64_t food_id, std::int64_t supplier_id,
                                    std::string_view number);

// Inserts an active lot with a new random UUID; answers its id.
Result<std::int64_t> create_lot(db::WriteTransaction& transaction, NewLot const& lot);
// Rewrites what a delivery says of a lot; its food, notes, type and status stay.
Result<void> update_lot_from_delivery(db::WriteTransaction& transaction, std::int64_t lot_id,
                                      LotDeliveryValues const& values);

// The id of a `lot_status` code, none when the code is not seeded.
Result<std::optional<std::int64_t>> get_status_id_by_code(db::Connection& connection, std::string_view code);
// The two halves of a status change; use `change_lot_status`, which pairs them.
Result<void> update_lot_status(db::WriteTransaction& transaction, std::int64_t lot_id, std::int64_t status_id);
Result<void> insert_status_history(db::WriteTransaction& transaction, std::int64_t lot_id, std::int64_t old_status_id,
                                   std::int64_t new_status_id, std::int64_t user_id,
                                   std::optional<std::string> const& reason);
// Reads the lot's current status, sets the new one and journals the change
// with the acting user and reason; answers the old status id. A missing lot
// is a database error.
Result<std::int64_t> change_lot_status(db::WriteTransaction& transaction, std::int64_t lot_id,
                                       std::int64_t new_status_id, std::int64_t user_id,
                                       std::optional<std::string> const& reason);

// The same for many lots in one pass, for recalls that reach thousands of
// them. `lot_ids` may repeat a lot: each occurrence writes its own history
// row, the later ones recording the new status as the old. Fails as a missing
// row, changing nothing, when any id is not a lot.
Result<void> change_lots_status(db::WriteTransaction& transaction, std::vector<std::int64_t> const& lot_ids,
                                std::int64_t new_status_id, std::int64_t user_id, std::string const& reason);
// Those of `lot_ids` whose status is one of `status_ids`, in the given order.
Result<std::vector<std::int64_t>> filter_lots_by_status(db::Connection& connection,
                                                        std::vector<std::int64_t> const& lot_ids,
                                                        std::vector<std::int64_t> const& status_ids);
// Every row of `lot_status`, by id.
Result<std::vector<LotStatus>> get_lot_statuses(db::Connection& connection);

// The lots of a delivery document's lines, leaving out lines without a lot,
// in the database's order.
Result<std::vector<std::int64_t>> get_lot_ids_by_delivery_document(db::Connection& connection,
                                                                   std::int64_t delivery_document_id);
// How many production ingredient rows consumed the lot.
Result<std::int64_t> count_production_usage(db::Connection& connection, std::int64_t lot_id);
// How many quality controls and recalls list the lot.
Result<std::int64_t> count_quality_controls_of_lot(db::Connection& connection, std::int64_t lot_id);
Result<std::int64_t> count_recalls_of_lot(db::Connection& connection, std::int64_t lot_id);
// Every storage row of the lot, open and closed.
Result<std::int64_t> count_lot_storage(db::Connection& connection, std::int64_t lot_id);

// Both succeed when nothing matches. Delete a lot only once its movements,
// placements and other uses are gone: the schema refuses it otherwise.
Result<void> delete_lot(db::WriteTransaction& transaction, std::int64_t lot_id);
Result<void> delete_lot_storage(db::WriteTransaction& transaction, std::int64_t lot_id);

// The active lots of a food whose balance is above 0, earliest expiry first
// (a lot without expiry before all), then by lot number as text. Expired lots
// are included.
Result<std::vector<SaleableLot>> get_available_lots_for_food(db::Connection& connection, std::int64_t food_id);
std::string const& available_lots_statement();
// Every active lot with its balance, of any sign, in no particular order: for
// readers that sum the stock of many foods at once.
Result<std::vector<LotBalance>> get_active_lot_balances(db::Connection& connection);
// The same for the lots of the given foods only.
Result<std::vector<LotBalance>> get_active_lot_balances_of(db::Connection& connection,
                                                           std::vector<std::int64_t> const& food_ids);

// The internal lots of a food, earliest expiry first (lots without one
// last), then by number as text.
Result<std::vector<ProductionQcLot>> get_production_qc_lots(db::Connection& connection, std::int64_t food_id);

// Whether any lot, of any food or supplier, has exactly this number.
Result<bool> lot_number_in_use(db::Connection& connection, std::string_view number);

// The received lots with their received and allocated totals, one row per
// open placement (one row with null placement fields for a lot without any):
// earliest expiry first, then food name, lot number and unit name. The
// received total adds every incoming movement of the lot, so a lot received
// in several deliveries is listed once per placement, not once per delivery.
Result<void> for_each_lot_to_allocate(db::Connection& connection, records::RowVisitor<LotStorageOverview> const& visit);
// The same rows of these lots only.
Result<std::vector<LotStorageOverview>> get_lots_to_allocate_of(db::Connection& connection,
                                                                std::vector<std::int64_t> const& lot_ids);
// The storage tab's lot groups (the lots of one food, supplier and number):
// every group that received anything, and those with a lot awaiting
// storage. Their cells, search and order.
extern db::ListDescription const lot_storage_list;
extern db::ListDescription const lots_to_allocate_list;
// The same rows for one window of those groups that match the search, in
// the groups' order, group by group, and how many groups match.
using LotGroupWindowRows = db::WindowRead<std::vector<LotStorageOverview>>;
Result<LotGroupWindowRows> list_lot_group_window(db::Connection& connection, ListWindow const& window, bool awaiting);
// Its statements: the rows of a window (bound as the search, the limit and
// the offset) and the count of the groups that match (the search).
std::string const& lot_group_window_statement(bool awaiting);
std::string const& lot_group_count_statement(bool awaiting);
// The same rows restricted to the open placements in one storage unit; the
// totals still cover the lot's placements in every unit.
Result<std::vector<LotStorageOverview>> list_lots_in_storage_unit(db::Connection& connection,
                                                                  std::int64_t storage_unit_id);

} // namespace quorbel::lot_repository
