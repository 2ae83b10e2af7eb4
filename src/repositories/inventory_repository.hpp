#pragma once

#include "db/list_description.hpp"
#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/list_window.hpp"
#include "records/warehouse_records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The stock ledger: `inventory_movements`, one row per quantity of a lot
// brought in or taken out. A lot's balance is never stored; it is the signed
// sum of its movements. An operation is undone by deleting the movements it
// wrote; nothing edits a movement in place.
//
// Signs: "incoming", "production_output", "return" and "adjustment" count
// positive, "sale", "production_input" and "waste" negative, any other type 0.
// "return" and "adjustment" are counted but never written. Quantities are
// always written as positive magnitudes.
//
// Origins. Every movement names what caused it by two columns: `origin_id`
// and `origin_kind`, the table that id belongs to. The ids of different
// tables overlap (a recall, a quality-control lot row and a temperature
// incident all write "waste"), so an undo always
// matches the kind together with the id, and never deletes another
// operation's movements:
//
//   type                                  kind                    origin_id
//   "incoming"                            delivery_document       the delivery document
//   "production_input", "production_output" production_batch      the production batch
//   "sale"                                sale                    the sale
//   "waste" of a recalled lot             recall                  the recall
//   "waste" of a quality control          quality_control_lot     the quality_control_lots row
//   "waste" of a temperature incident     temperature_incident    the incident
//
// A later domain that writes movements uses the writer of its row below (or
// `insert_movement` with its own kind added to this list and to the CHECK of
// the column) and undoes them with `delete_movements` and the same origin.
//
// Per-lot totals: `lot_movement_totals` holds, for each lot and movement
// type, the sum and count of its movements, kept by triggers in the same
// transaction as every change of a movement. Reads that sum many lots use it
// with `signed_quantity_sql`; each total is exactly the sum of its movements.
//
// Every function runs on the connection it is given and opens no transaction
// and writes no audit row: writers run inside the calling service's
// transaction. The writers do not validate quantities or units; callers do.
namespace quorbel::inventory_repository {

enum class MovementType {
    Incoming,
    ProductionOutput,
    Return,
    Adjustment,
    Sale,
    ProductionInput,
    Waste,
};

enum class OriginKind {
    DeliveryDocument,
    ProductionBatch,
    Sale,
    Recall,
    QualityControlLot,
    TemperatureIncident,
};

// The texts stored in `movement_type` and `origin_kind`.
std::string_view code(MovementType type);
std::string_view code(OriginKind kind);

struct Origin {
    OriginKind kind;
    std::int64_t id {};
};

inline constexpr std::string_view kRecallWasteNotes = "Quantità rimossa per richiamo (ritiro)";
inline constexpr std::string_view kQualityControlWasteNotes = "Decurtazione controllo qualità";
inline constexpr std::string_view kTemperatureWasteNotes = "Eliminazione per anomalia temperatura";

struct NewMovement {
    std::int64_t lot_id {};
    MovementType type {};
    double quantity {};
    // No value only for a sale item that names no unit.
    std::optional<std::int64_t> unit_of_measure_id;
    // "%Y-%m-%d %H:%M:%S"; also stored as `updated_at`.
    std::string movement_date;
    Origin origin;
    std::optional<std::string> notes;
    // Stored as both `created_by` and `updated_by`.
    std::int64_t user_id {};
};

// The one insert behind every writer; answers the new movement's id.
Result<std::int64_t> insert_movement(db::WriteTransaction& transaction, NewMovement const& movement);

// Writers dated "now" take the local time once per movement.
//
// A line's accepted quantity entering stock from a delivery; writes nothing
// when the quantity is not above 0.
Result<void> create_incoming_movement(db::WriteTransaction& transaction, std::int64_t lot_id, double accepted_quantity,
                                      std::int64_t unit_of_measure_id, std::int64_t delivery_document_id,
                                      std::int64_t user_id);
Result<std::int64_t> create_sale_movement(db::WriteTransaction& transaction, std::int64_t lot_id, double quantity,
                                          std::optional<std::int64_t> unit_of_measure_id, std::int64_t sale_id,
                                          std::int64_t user_id);
// Dated with the production run's time, shared by all movements of the run.
Result<std::int64_t> create_production_input_movement(db::WriteTransaction& transaction, std::int64_t lot_id,
                                                      double quantity, std::int64_t unit_of_measure_id,
                                                      std::string const& movement_date, std::int64_t batch_id,
                                                      std::int64_t user_id);
Result<std::int64_t> create_production_output_movement(db::WriteTransaction& transaction, std::int64_t lot_id,
                                                       double quantity, std::int64_t unit_of_measure_id,
                                                       std::string const& movement_date, std::int64_t batch_id,
                                                       std::int64_t user_id);
Result<std::int64_t> create_recall_waste_movement(db::WriteTransaction& transaction, std::int64_t lot_id,
                                                  double quantity, std::int64_t unit_of_measure_id,
                                                  std::int64_t recall_id, std::int64_t user_id);
// The recall writer for many lots at once: each of `lot_ids` (repeats count
// once) whose balance is above 0 loses all of it, in the lot's unit. Answers
// the quantity removed in all.
Result<double> create_recall_waste_movements(db::WriteTransaction& transaction,
                                             std::vector<std::int64_t> const& lot_ids, std::int64_t recall_id,
                                             std::int64_t user_id);
Result<std::int64_t> create_quality_control_waste_movement(db::WriteTransaction& transaction, std::int64_t lot_id,
                                                           double quantity, std::int64_t unit_of_measure_id,
                                                           std::int64_t quality_control_lot_id, std::int64_t user_id);
// Dated with the incident's detection time as the client sent it.
Result<std::int64_t> create_temperature_waste_movement(db::WriteTransaction& transaction, std::int64_t lot_id,
                                                       double quantity, std::int64_t unit_of_measure_id,
                                                       std::string const& detected_at, std::int64_t incident_id,
                                                       std::int64_t user_id);

// Undo. Each succeeds when nothing matches.
//
// A sale's movements of every lot.
Result<void> delete_sale_movements(db::WriteTransaction& transaction, std::int64_t sale_id);
inline constexpr char const* kDeleteSaleMovements
    = "DELETE FROM inventory_movements WHERE origin_id = ? AND movement_type = 'sale' AND origin_kind = 'sale'";
// A lot's incoming movement from one delivery document.
Result<void> delete_incoming_movement(db::WriteTransaction& transaction, std::int64_t lot_id,
                                      std::int64_t delivery_document_id);
// A lot's movements of one type written by one operation.
Result<void> delete_movements(db::WriteTransaction& transaction, std::int64_t lot_id, MovementType type, Origin origin);
inline constexpr char const* kDeleteMovements
    = "DELETE FROM inventory_movements WHERE lot_id = ? AND movement_type = ? AND origin_id = ? AND origin_kind = ?";
// The same for each of `lot_ids`, in one statement.
Result<void> delete_movements(db::WriteTransaction& transaction, std::vector<std::int64_t> const& lot_ids,
                              MovementType type, Origin origin);
// The lot's movements of one type, whatever their origin.
Result<std::int64_t> count_movements(db::Connection& connection, std::int64_t lot_id, MovementType type);
// The lot's incoming movements from any delivery.
Result<std::int64_t> count_incoming_movements(db::Connection& connection, std::int64_t lot_id);

// The lot's balance; 0.0 for a lot without movements or an unknown id. Not
// rounded, and negative when more went out than came in.
Result<double> get_lot_balance(db::Connection& connection, std::int64_t lot_id);
std::string const& lot_balance_statement();

// What came into the lot, whatever has gone out since: its incoming
// movements (a bought lot, from every delivery) plus its production output
// (a lot made here). 0.0 for a lot without either or an unknown id.
Result<double> get_lot_entered_quantity(db::Connection& connection, std::int64_t lot_id);

// The warehouse of purchased foods: only movements of lots of type
// "incoming" count. These views sum with sign rules of their own, not the
// balance's: see WarehouseSituationRow.
//
// One row per food whose producer exists, by food name; with a supplier,
// only the foods that have a bought lot received from a company of exactly
// that name (each row still sums every lot of its food).
Result<std::vector<WarehouseSituationRow>> get_warehouse_situation(db::Connection& connection,
                                                                   std::optional<std::string> const& supplier);
// The foods the summary would list, narrowed by a search (barcode, name or
// producer) and an exact producer name: one window of their rows by name,
// and the count of every match.
// The summary's description: its cells, what its search looks at, its
// filters (the producer, then the supplier) and its order.
extern db::ListDescription const warehouse_list;
struct WarehouseFilter {
    std::optional<std::string> supplier;
    std::optional<std::string> producer;
};
Result<std::vector<WarehouseSituationRow>> list_warehouse_window(db::Connection& connection,
                                                                 WarehouseFilter const& filter,
                                                                 ListWindow const& window);
Result<std::int64_t> count_warehouse_foods(db::Connection& connection, WarehouseFilter const& filter,
                                           ListWindow const& window);
// The detail's description: the cells a movement's row shows, its filter
// (the GTIN) and its order.
extern db::ListDescription const warehouse_detail_list;
// Every movement of the incoming lots of the foods whose GTIN is exactly
// `gtin`, newest first; lots whose supplier does not exist are left out.
Result<std::vector<WarehouseMovementRow>> get_movements_by_gtin(db::Connection& connection, std::string_view gtin);

// The SQL expression of one row's signed quantity under the signs above, for
// readers that sum movements or totals themselves.
std::string signed_quantity_sql(std::string_view type_column, std::string_view quantity_column);

} // namespace quorbel::inventory_repository
