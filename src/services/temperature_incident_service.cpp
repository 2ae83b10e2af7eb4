/*
 * Records a temperature anomaly together with the food it displaced, and can later rewrite that
 * record or undo it. Saving checks the request without the database, resolves every named
 * placement, inserts the incident, then carries out the moves and discards under the new incident
 * id. The links written on the way, marked Closed or Opened, are the state the operations share:
 * deletion follows them to learn what to reopen and what to delete, so they may go only once the
 * undo is done. A failure in any step travels up through TRY and ends the callback given to
 * audited_write. The listings fold joined rows into one entry per incident.
 */
#include "services/temperature_incident_service.hpp"

#include "db/changed_rows.hpp"
#include "ground/local_time.hpp"
#include "ground/logging.hpp"
#include "ground/text.hpp"
#include "repositories/audit_log_repository.hpp"
#include "repositories/inventory_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "repositories/lot_storage_repository.hpp"
#include "repositories/temperature_incident_lot_repository.hpp"
#include "repositories/temperature_incident_repository.hpp"
#include "services/audited_write.hpp"
#include "steps/temperature_checks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace quorbel::temperature_incident_service {

namespace {

namespace incident_lots = temperature_incident_lot_repository;
using incident_lots::PlacementRole;

constexpr std::string_view kTarget = "quorbel_lib::services::temperature_incident_service";
constexpr std::string_view kTable = "temperature_incidents";
// These two action codes are compared by exact text in check_action_matches_stock; any other
// action passes it whatever the stock.
constexpr std::string_view kOtherAction = "other_action";
constexpr std::string_view kTransferAction = "transfer_food_action";
// Absolute slack between a sum of doubles and a stored quantity. Three moves of 0.1 add up to
// slightly more than 0.3 in binary arithmetic and must still count as the whole placement.
constexpr double kQuantityTolerance = 0.001;

void debug(std::string const& message) { logging::debug(kTarget, message); }
void warn(std::string const& message) { logging::warn(kTarget, message); }

// An absent note and an empty one are treated alike: both give a sentence generated from unit,
// temperature and action. Saving and updating share this rule, so an update sent without a note
// replaces the earlier description with generated text.
std::string describe(std::optional<std::string> const& note, std::int64_t storage_unit_id, double temperature,
                     std::string const& action)
{
    if (note && !note->empty())
        return *note;
    return fmt::format("Anomalia temperatura rilevata su storage {}: {}°C. Azione: {}", storage_unit_id,
                       text::plain_number(temperature), action);
}

// The placements the moves draw on, each with the moves that draw on it.
struct MoveGroup {
    // A copy taken before any write, so lot and quantity stay at hand after the placement is
    // closed.
    LotStorage placement;
    // These point into `record.transfers`: the request must outlive the groups, and that vector
    // must not change while they are in use.
    std::vector<TemperatureIncidentTransferDto const*> moves;
};

// Checks that need no database: who records, the values sent, and that no
// placement is both moved and discarded or discarded twice.
Result<void> validate_request(TemperatureIncidentDto const& record, std::int64_t user_id)
{
    // Tested first, so a request recorded under another operator is answered as unauthorized
    // whatever else is wrong with it.
    if (record.operator_id != user_id)
        return std::unexpected(AppError::unauthorized());
    // Repeated ids are allowed among the moves, since one placement may be split over several
    // units; the set merely collapses them for the lookup below.
    std::set<std::int64_t> moved;
    for (auto const& move : record.transfers)
        moved.insert(move.lot_storage_id);
    std::set<std::int64_t> discarded;
    for (auto const& waste : record.wastes) {
        if (moved.contains(waste.lot_storage_id))
            return refused(fmt::format("Il lot_storage_id {} è presente sia in trasferimenti che in eliminazioni. "
                                       "L'operazione è stata annullata!",
                                       waste.lot_storage_id));
        // `second` is false when the id was already in the set: discards of 7, 9, 7 are refused at
        // the third.
        if (!discarded.insert(waste.lot_storage_id).second)
            return refused(fmt::format("Il lot_storage_id {} è presente più volte tra le eliminazioni. "
                                       "L'operazione è stata annullata!",
                                       waste.lot_storage_id));
    }
    TRY(temperature_checks::check_date_time(record.date, "La data e ora dell'anomalia"));
    TRY(temperature_checks::check_temperature(record.detected_temperature));
    // NaN compares false with everything, so `<= 0` alone would let it through, and infinity as
    // well; hence the separate finiteness test.
    for (auto const& move : record.transfers)
        if (!std::isfinite(move.quantity) || move.quantity <= 0)
            return refused(fmt::format("La quantità da trasferire per il lot_storage_id {} deve essere maggiore di "
                                       "zero. L'operazione è stata annullata!",
                                       move.lot_storage_id));
    return {};
}

// A placement the incident acts on must still hold its stock in the
// incident's unit: acting on a closed one would move or discard stock twice.
Result<LotStorage> read_acted_placement(db::Connection& transaction, std::int64_t lot_storage_id,
                                        std::int64_t origin_storage_id)
{
    auto placement = TRY(
        db::require_found(lot_storage_repository::get_by_id(transaction, lot_storage_id), db::WhenMissing::NotFound));
    if (placement.end_date)
        return refused(fmt::format("Il lot_storage_id {} è già chiuso: l'alimento non è più nel dispositivo. "
                                   "L'operazione è stata annullata!",
                                   lot_storage_id));
    if (placement.storage_unit_id != origin_storage_id)
        return refused(fmt::format("Il lot_storage_id {} non si trova nel dispositivo dell'anomalia. "
                                   "L'operazione è stata annullata!",
                                   lot_storage_id));
    return placement;
}

// Reads each moved placement once, however many moves draw on it, and requires the moves to use it
// up. Closing ends the placement as a whole, so a shortfall would lose stock and an excess would
// invent it. A placement of 10 sent out as 6 and 4 passes; 6 and 3 make 9, which is off by 1 and
// refused.
Result<std::map<std::int64_t, MoveGroup>> group_moves(db::Connection& transaction, TemperatureIncidentDto const& record)
{
    std::map<std::int64_t, MoveGroup> groups;
    for (auto const& move : record.transfers) {
        auto group = groups.find(move.lot_storage_id);
        if (group == groups.end()) {
            auto placement = TRY(read_acted_placement(transaction, move.lot_storage_id, record.origin_storage_id));
            group = groups.emplace(move.lot_storage_id, MoveGroup { std::move(placement), {} }).first;
        }
        group->second.moves.push_back(&move);
    }
    // The totals need a second pass because moves of the same placement need not stand next to
    // each other in the request.
    for (auto const& [id, group] : groups) {
        auto total = 0.0;
        for (auto const* move : group.moves)
            total += move->quantity;
        if (std::abs(total - group.placement.quantity) > kQuantityTolerance)
            return refused(fmt::format("La quantità totale trasferita ({}) per il lot_storage_id {} non corrisponde "
                                       "alla quantità originale ({}). L'operazione è stata annullata!",
                                       text::plain_number(total), id, text::plain_number(group.placement.quantity)));
    }
    return groups;
}

// Keeps the order of `record.wastes`. Running it before the incident is inserted means an unusable
// placement is refused while there is still nothing written.
Result<std::vector<LotStorage>> read_discards(db::Connection& transaction, TemperatureIncidentDto const& record)
{
    std::vector<LotStorage> placements;
    for (auto const& waste : record.wastes)
        placements.push_back(TRY(read_acted_placement(transaction, waste.lot_storage_id, record.origin_storage_id)));
    return placements;
}

// Covers the incident's own unit as well as the receiving ones. A unit that receives several moves
// is checked once per move.
Result<void> check_destinations(db::Connection& transaction, TemperatureIncidentDto const& record)
{
    TRY(temperature_checks::check_storage_unit(transaction, record.origin_storage_id));
    for (auto const& move : record.transfers)
        TRY(temperature_checks::check_storage_unit(transaction, move.to_device));
    return {};
}

// The closing steps common to moves and discards: end the placement on the incident's date, link
// it as Closed so that deletion can find it again, and enter the lot with its outcome. `wasted` is
// passed by discards, where even 0 is a recorded amount; for a transfer it stays empty.
Result<void> close_placement(db::WriteTransaction& transaction, std::int64_t incident_id, LotStorage const& placement,
                             std::string const& date, std::string_view evaluation_result,
                             std::optional<double> wasted = std::nullopt)
{
    TRY(lot_storage_repository::close_storage(transaction, date, placement.id));
    TRY(incident_lots::link_placement(transaction, incident_id, placement.id, PlacementRole::Closed, wasted));
    return incident_lots::insert(transaction, incident_id, placement.lot_id, evaluation_result);
}

// Walks the request rather than the groups, so new placements are opened in the order the moves
// were sent. The groups serve to look up the source placement.
Result<void> carry_out_moves(db::WriteTransaction& transaction, std::int64_t incident_id,
                             std::map<std::int64_t, MoveGroup> const& groups, TemperatureIncidentDto const& record)
{
    std::set<std::int64_t> closed;
    for (auto const& move : record.transfers) {
        // `at` finds an entry for every move because group_moves built the groups from this same
        // list.
        auto const& placement = groups.at(move.lot_storage_id).placement;
        // The source is closed at its first move only. With placement 5 split into 6 and 4, the
        // first move closes it and opens 6, and the second just opens 4.
        if (closed.insert(placement.id).second) {
            TRY(close_placement(transaction, incident_id, placement, record.date, incident_lots::kTransferred));
            debug(fmt::format("Closed lot_storage_id={}, lot_id={} (transfer)", placement.id, placement.lot_id));
        }
        // The new placement starts on the date the old one ends, so the lot's whereabouts show no
        // gap.
        auto const opened = TRY(
            lot_storage_repository::insert(transaction, placement.lot_id, move.to_device, move.quantity, record.date));
        // Without this link deletion could not tell the placements this incident opened from
        // others of the same lot.
        TRY(incident_lots::link_placement(transaction, incident_id, opened, PlacementRole::Opened));
        debug(fmt::format("Created new storage: lot_id={}, storage_unit_id={}, quantity={}, date={}", placement.lot_id,
                          move.to_device, text::plain_number(move.quantity), record.date));
    }
    return {};
}

// Placements are not reduced when a lot is used elsewhere, so a placement may
// hold more than the lot has left: the waste takes only what is left, never
// driving the balance below zero.
Result<void> carry_out_discards(db::WriteTransaction& transaction, std::int64_t incident_id,
                                std::vector<LotStorage> const& placements, TemperatureIncidentDto const& record)
{
    for (auto const& placement : placements) {
        auto const lot = TRY(lot_repository::get_lot_by_id(transaction, placement.lot_id));
        // Read afresh for each placement, inside the transaction that already holds the earlier
        // waste movements. When two discarded placements belong to one lot, the second is thus
        // measured against what the first left.
        auto const balance = TRY(inventory_repository::get_lot_balance(transaction, placement.lot_id));
        // A placement of 4 with a balance of 2.5 wastes 2.5; with a balance of 6 it wastes 4; a
        // negative balance is raised to 0 first and wastes nothing.
        auto const quantity = std::min(placement.quantity, std::max(balance, 0.0));
        TRY(close_placement(transaction, incident_id, placement, record.date, incident_lots::kDiscarded, quantity));
        // When nothing is left the placement has still been closed and linked with a waste of 0,
        // but no inventory movement is written.
        if (quantity > 0)
            TRY(inventory_repository::create_temperature_waste_movement(transaction, placement.lot_id, quantity,
                                                                        lot.unit_of_measure_id, record.date,
                                                                        incident_id, record.operator_id));
        debug(fmt::format("Waste: lot_storage_id={}, lot_id={}, quantity={}", placement.id, placement.lot_id,
                          text::plain_number(quantity)));
    }
    return {};
}

// Keeps the stated action in line with the lot entries, which an update leaves alone. With 2
// entries `other_action` is refused, with none `transfer_food_action` is; the opposite pairings
// pass.
Result<void> check_action_matches_stock(std::string const& action, std::int64_t lot_rows)
{
    if (lot_rows > 0 && action == kOtherAction)
        return refused("Non puoi impostare 'Altro...': per questo incidente sono registrati alimenti "
                       "trasferiti/eliminati. Ripristina l'azione correttiva precedente.");
    if (lot_rows == 0 && action == kTransferAction)
        return refused("Non puoi impostare 'Trasferisci o elimina gli alimenti': per questo incidente non è "
                       "registrato alcun trasferimento/eliminazione.");
    return {};
}

// The placement is found through its link to the incident, not by matching dates; `date` only
// feeds the log text.
Result<void> reopen_closed_placement(db::WriteTransaction& transaction, std::int64_t incident_id,
                                     TemperatureIncidentLotRow const& lot_row, std::string const& date)
{
    auto const closed = TRY(
        incident_lots::linked_placements(transaction, incident_id, lot_row.lot_id, PlacementRole::Closed));
    // A lot without a closed link is logged and counted as success, so it does not block the rest
    // of the deletion.
    if (closed.empty()) {
        warn(fmt::format("No closed storage found for lot_id={} with end_date={}. Skipping storage reopen.",
                         lot_row.lot_id, date));
        return {};
    }
    TRY(lot_storage_repository::reopen(transaction, closed.front()));
    debug(fmt::format("Reopened lot_storage id={} for lot_id={}", closed.front(), lot_row.lot_id));
    return {};
}

// Takes back every placement the transfer opened for this lot: a split over two units yields two
// ids, and both are deleted. When there are none, the warning is all that happens and the call
// succeeds.
Result<void> delete_opened_placements(db::WriteTransaction& transaction, std::int64_t incident_id,
                                      TemperatureIncidentLotRow const& lot_row, std::string const& date)
{
    auto const opened = TRY(
        incident_lots::linked_placements(transaction, incident_id, lot_row.lot_id, PlacementRole::Opened));
    if (opened.empty())
        warn(fmt::format("No new storages found for lot_id={} with start_date={}. Nothing to delete.", lot_row.lot_id,
                         date));
    for (auto const id : opened) {
        TRY(lot_storage_repository::delete_by_id(transaction, id));
        debug(fmt::format("Deleted new lot_storage id={} for lot_id={} (transfer reverse)", id, lot_row.lot_id));
    }
    return {};
}

// Reopening applies to both outcomes, so it comes first; the second half depends on the outcome. A
// transfer loses the placements it opened, a discard loses its waste movement.
Result<void> undo_lot(db::WriteTransaction& transaction, std::int64_t incident_id,
                      TemperatureIncidentLotRow const& lot_row, std::string const& date)
{
    debug(fmt::format("Processing lot_id={}, evaluation_result={}", lot_row.lot_id, lot_row.evaluation_result));
    TRY(reopen_closed_placement(transaction, incident_id, lot_row, date));
    if (lot_row.evaluation_result == incident_lots::kTransferred)
        return delete_opened_placements(transaction, incident_id, lot_row, date);
    if (lot_row.evaluation_result == incident_lots::kDiscarded) {
        // Selected by lot, by the waste type and by this incident as origin, so that waste of the
        // same lot with another origin is not asked for.
        TRY(inventory_repository::delete_movements(
            transaction, lot_row.lot_id, inventory_repository::MovementType::Waste,
            { inventory_repository::OriginKind::TemperatureIncident, incident_id }));
        debug(fmt::format("Deleted waste movement for lot_id={} with movement_date={}", lot_row.lot_id, date));
        return {};
    }
    // An unrecognised outcome has already had its placement reopened. With no known inventory
    // effect to reverse, it is logged and the deletion goes on.
    warn(fmt::format("Unknown evaluation_result '{}' for lot_id={}. Skipping inventory reverse.",
                     lot_row.evaluation_result, lot_row.lot_id));
    return {};
}

// The placements an incident closed come back in full; a lot that has since
// received less (its delivery was edited) cannot hold them again.
Result<void> ensure_reopened_stock_was_received(db::Connection& transaction, std::int64_t lot_id)
{
    // Has to run after the undo, so that the placed quantity includes what was just reopened.
    auto const placed = TRY(lot_storage_repository::get_placed_quantity(transaction, lot_id));
    auto const entered = TRY(inventory_repository::get_lot_entered_quantity(transaction, lot_id));
    // With 8 received and 10 placed the deletion is refused; with 10 and 10 it passes, and the
    // tolerance absorbs rounding in the sums.
    if (placed <= entered + lot_storage_repository::kPlacementTolerance)
        return {};
    auto const lot = TRY(lot_repository::get_lot_by_id(transaction, lot_id));
    return refused(fmt::format("Il lotto {} ha ricevuto {}: riaprire le sue collocazioni ({}) supererebbe quanto "
                               "ricevuto. L'operazione è stata annullata!",
                               lot.number, text::plain_number(entered), text::plain_number(placed)));
}

// One incident per id, its lot entries in row order.
std::vector<TemperatureIncident> incidents_of(std::vector<TemperatureIncidentListRow>&& rows)
{
    std::vector<TemperatureIncident> incidents;
    // Holds indexes rather than pointers, because adding to `incidents` may reallocate it and
    // leave pointers dangling.
    std::unordered_map<std::int64_t, std::size_t> position;
    for (auto& row : rows) {
        // The current size is the index a new incident is about to get; for a known id the stored
        // index is kept. Rows of incidents 7, 7, 9 give 7 index 0, find 0 again, then give 9 index
        // 1.
        auto [entry, added] = position.try_emplace(row.incident.id, incidents.size());
        if (added) {
            row.incident.operator_name = row.operator_first_name + " " + row.operator_last_name;
            incidents.push_back(std::move(row.incident));
        }
        // A lot id of 0 stands for an incident without lots: it stays in the list with empty
        // details and counts of zero.
        if (row.detail.lot_id != 0)
            incidents[entry->second].lot_details.push_back(std::move(row.detail));
    }
    // Counted once all rows are in. An entry with neither known outcome adds to `lots_count`
    // alone, so the other two need not add up to it.
    for (auto& incident : incidents) {
        auto const count = [&](std::string_view action) {
            return static_cast<std::int32_t>(
                std::ranges::count(incident.lot_details, action, &IncidentLotDetail::action));
        };
        incident.lots_count = static_cast<std::int32_t>(incident.lot_details.size());
        incident.transfers_count = count(incident_lots::kTransferred);
        incident.wastes_count = count(incident_lots::kDiscarded);
    }
    // The sort is stable, so incidents with the same `detected_at` keep the order in which their
    // rows arrived.
    std::ranges::stable_sort(incidents, std::ranges::greater {}, &TemperatureIncident::detected_at);
    return incidents;
}

} // namespace

Result<std::string> save_incident(db::Pool& pool, TemperatureIncidentDto const& record, std::int64_t user_id)
{
    debug(fmt::format("STARTING save_incident for reporting_type={}", record.reporting_type));
    // Runs before audited_write is called, so a malformed request is turned away without a
    // transaction.
    TRY(validate_request(record, user_id));
    auto const insert = [&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
        // Units, moves and discards are all resolved before the insert. The insert must in turn
        // precede the stock actions, since they need the incident's id for their links and
        // movements.
        TRY(check_destinations(transaction, record));
        auto const groups = TRY(group_moves(transaction, record));
        auto const discards = TRY(read_discards(transaction, record));
        // `detected_at` is the date sent with the request, while `resolved_at` is the moment of
        // saving: recording the incident also marks it resolved.
        auto const incident_id = TRY(temperature_incident_repository::insert(
            transaction,
            NewTemperatureIncident {
                .storage_unit_id = record.origin_storage_id,
                .detected_at = record.date,
                .resolved_at = local_time::timestamp(),
                .detected_temperature = record.detected_temperature,
                .description = describe(record.note, record.origin_storage_id, record.detected_temperature,
                                        record.corrective_actions),
                .corrective_action = record.corrective_actions,
                .responsible_user_id = record.operator_id,
            }));
        debug(fmt::format("Created temperature_incident with id={}", incident_id));
        // The placements read earlier are still accurate for both steps, because validate_request
        // has ruled out one that is both moved and discarded.
        TRY(carry_out_moves(transaction, incident_id, groups, record));
        TRY(carry_out_discards(transaction, incident_id, discards, record));
        return incident_id;
    };
    auto const incident_id = TRY(audited_write::create(pool, { kTable, record.operator_id }, insert));
    debug(fmt::format("COMPLETED save_incident with id={}", incident_id));
    return std::string("Dati inseriti correttamente");
}

Result<std::vector<TemperatureIncident>> get_temperature_incidents(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    return incidents_of(TRY(temperature_incident_repository::list_with_lot_details(*connection)));
}

Result<TemperatureIncidentWindow> list_temperature_incident_window(db::Pool& pool, TemperatureIncidentQuery const&,
                                                                   ListWindow const& window)
{
    auto connection = TRY(pool.acquire());
    auto rows = incidents_of(TRY(temperature_incident_repository::list_window(*connection, window)));
    // The size passed is the number of incidents after folding, not of joined rows: an incident
    // with three lots comes as three rows but counts once.
    auto const count = TRY(temperature_incident_repository::count_matching(*connection, window, rows.size()));
    return TemperatureIncidentWindow { count, std::move(rows) };
}

Result<std::string> update_temperature_incident(db::Pool& pool, UpdateTemperatureIncidentDto const& record,
                                                std::int64_t user_id)
{
    TRY(temperature_checks::check_temperature(record.detected_temperature));
    auto const change = [&](db::WriteTransaction& transaction) -> Result<int> {
        // The stored incident supplies the unit for a generated description, as the change itself
        // carries no new unit to the repository.
        auto const incident = TRY(temperature_incident_repository::find_by_id(transaction, record.id));
        auto const description = describe(record.note, incident.storage_unit_id, record.detected_temperature,
                                          record.corrective_action);
        TRY(check_action_matches_stock(record.corrective_action,
                                       TRY(incident_lots::count_by_incident(transaction, record.id))));
        return temperature_incident_repository::update(transaction, record.detected_temperature, description,
                                                       record.corrective_action, record.id);
    };
    TRY(audited_write::update(pool, { kTable, user_id }, record.id, change));
    return fmt::format("Anomalia aggiornata correttamente (id {})", record.id);
}

Result<std::string> delete_temperature_incident(db::Pool& pool, std::int64_t id, std::int64_t user_id)
{
    debug(fmt::format("STARTING delete_temperature_incident for id={}", id));
    auto const removal = [&](db::WriteTransaction& transaction) -> Result<int> {
        auto const incident = TRY(temperature_incident_repository::find_by_id(transaction, id));
        debug(fmt::format("Found incident detected_at={}", incident.detected_at));
        // If one incident moved food to a second unit and a later one moved it on from there,
        // undoing the first would delete a placement the later one still refers to. Incidents
        // chained like this must be deleted newest first.
        if (TRY(incident_lots::count_moved_on_placements(transaction, id)) > 0)
            return refused("Gli alimenti trasferiti da questa anomalia sono stati poi spostati o eliminati da "
                           "un'altra anomalia: elimina prima quella. L'operazione è stata annullata!");
        auto const lot_rows = TRY(incident_lots::list_by_incident(transaction, id));
        debug(fmt::format("Found {} lot(s) associated with incident", lot_rows.size()));
        for (auto const& lot_row : lot_rows)
            TRY(undo_lot(transaction, id, lot_row, incident.detected_at));
        // A separate pass, so that quantities are compared once the whole undo is in place and not
        // halfway through it.
        for (auto const& lot_row : lot_rows)
            TRY(ensure_reopened_stock_was_received(transaction, lot_row.lot_id));
        // The undo above reads these entries, so they can go only now, and they go before the
        // incident they belong to.
        TRY(incident_lots::delete_by_incident(transaction, id));
        debug(fmt::format("Deleted temperature_incident_lots for incident_id={}", id));
        // The result is kept because the journal rows still have to be cleared before it is handed
        // to audited_write.
        auto const removed = TRY(temperature_incident_repository::remove(transaction, id));
        debug(fmt::format("Deleted temperature_incident for id={}", id));
        // The incident's earlier journal rows go with it; its deletion is
        // journalled afresh.
        TRY(audit_log_repository::delete_for_record(transaction, kTable, id));
        debug(fmt::format("Deleted audit_logs for temperature_incidents id={}", id));
        return removed;
    };
    TRY(audited_write::remove(pool, { kTable, user_id }, id, removal));
    debug(fmt::format("COMPLETED delete_temperature_incident for id={}", id));
    return std::string("Anomalia eliminata e inventario ripristinato");
}

} // namespace quorbel::temperature_incident_service
