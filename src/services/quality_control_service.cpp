/*
 * Checks, stores and reads back quality controls, and keeps the stock of the controlled lots in
 * step with them. Create, update and delete each hand a callback to audited_write, which runs it
 * on a write transaction; an error inside travels out through TRY. Within a callback the order
 * matters: row ownership is checked first, then quantities against the lot's balance, and then the
 * rows are written. Each stored row owns its issues and at most one waste movement, found again
 * through the row's id. Saving a row therefore replaces both, and removing it deletes both before
 * the row itself.
 */
#include "services/quality_control_service.hpp"

#include "db/changed_rows.hpp"
#include "ground/local_time.hpp"
#include "ground/text.hpp"
#include "repositories/audit_log_repository.hpp"
#include "repositories/inventory_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "repositories/quality_control_repository.hpp"
#include "repositories/sale_repository.hpp"
#include "repositories/own_food_codes.hpp"
#include "services/audited_write.hpp"
#include "services/service_support.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

namespace quorbel::quality_control_service {

namespace {

using inventory_repository::MovementType;
using inventory_repository::Origin;
using inventory_repository::OriginKind;
using quality_control_repository::StoredControlLot;

constexpr std::string_view kControlsTable = "quality_controls";
constexpr std::string_view kControlLotsTable = "quality_control_lots";
constexpr std::string_view kAccepted = "accepted";
constexpr std::string_view kPartiallyAccepted = "partially_accepted";
constexpr std::string_view kRejected = "rejected";

// The key that ties a waste movement to its row. The id is that of the controlled-lot row, not of
// the control, so two rows on the same lot keep separate waste.
Origin waste_origin(std::int64_t control_lot_id) { return { OriginKind::QualityControlLot, control_lot_id }; }

// Written so that a quantity that is not a number fails them too.
Result<void> check_quantities(InternalQcLotDto const& lot)
{
    // A comparison with NaN is false, so the negated tests refuse it. Two infinite quantities also
    // end here, because their difference is NaN.
    auto const rejected = lot.controlled_quantity - lot.accepted_quantity;
    if (!(lot.controlled_quantity > 0))
        return refused("La quantità controllata deve essere positiva.");
    if (!(lot.accepted_quantity >= 0))
        return refused("La quantità accettata non può essere negativa.");
    if (!(rejected >= 0))
        return refused("La quantità accettata non può superare quella controllata.");
    return {};
}

// Expects quantities that passed check_quantities, so the rejected part is a number and not
// negative. With 10 controlled and 8 accepted, "accepted" is refused because 2 are left over, and
// "partially_accepted" passes once an issue is given.
Result<void> check_outcome(InternalQcLotDto const& lot)
{
    auto const rejected = lot.controlled_quantity - lot.accepted_quantity;
    if (lot.outcome != kAccepted && lot.outcome != kPartiallyAccepted && lot.outcome != kRejected)
        return refused(fmt::format("Esito non riconosciuto: '{}'.", lot.outcome));
    if (lot.outcome == kAccepted && rejected != 0)
        return refused("Esito 'accepted' ma la quantità accettata è inferiore alla controllata.");
    if (lot.outcome == kRejected && lot.accepted_quantity != 0)
        return refused("Esito 'rejected' ma la quantità accettata non è 0.");
    if (lot.outcome != kAccepted && lot.issues.empty())
        return refused("Per un esito non accettato è obbligatorio indicare il tipo di problema.");
    return {};
}

// Rows of the same lot are checked together, so that no request can take a
// lot below zero however it splits the lot.
Result<void> validate_qc_lots(db::Connection& transaction, std::vector<InternalQcLotDto> const& lots)
{
    std::unordered_map<std::int64_t, double> controlled_by_lot;
    for (auto const& lot : lots) {
        // Starts at 0 for a lot not met before. With a balance of 10 and two rows of 6 and 5 on
        // one lot, the first is checked as 0 + 6 and passes, the second as 6 + 5 = 11 and is
        // refused.
        auto& controlled = controlled_by_lot[lot.lot_id];
        TRY(validate_qc_lot(transaction, lot, controlled));
        // Added after the check, because validate_qc_lot adds the row's own quantity itself;
        // adding it earlier would count it twice.
        controlled += lot.controlled_quantity;
    }
    return {};
}

// A sent row id names a row of this control and of the same lot; anything
// else would rewrite another control's row or leave waste that nothing
// undoes. A new control owns no row yet (`control_id` 0).
Result<void> check_row_ownership(db::Connection& transaction, std::vector<InternalQcLotDto> const& lots,
                                 std::int64_t control_id)
{
    for (auto const& lot : lots) {
        // Without a positive id the row is still to be inserted, so there is no owner to compare.
        if (lot.id <= 0)
            continue;
        auto const row = TRY(quality_control_repository::find_control_lot(transaction, lot.id));
        if (!row || control_id == 0 || row->quality_control_id != control_id || row->lot_id != lot.lot_id)
            return refused(fmt::format("La riga di controllo {} non appartiene a questo controllo qualità.", lot.id));
    }
    return {};
}

// Leaves the row without issues, whether it is about to be deleted or to get a new set.
Result<void> delete_issues(db::WriteTransaction& transaction, std::int64_t control_lot_id)
{
    for (auto const issue_id : TRY(quality_control_repository::get_issue_ids_of_qc_lot(transaction, control_lot_id)))
        TRY(quality_control_repository::delete_issue(transaction, issue_id));
    return {};
}

// Waste and issues are found through the row's id, so they go before the row. In an update the
// waste has already been given back, and this deletion finds none left.
Result<void> remove_control_lot(db::WriteTransaction& transaction, StoredControlLot const& row)
{
    TRY(inventory_repository::delete_movements(transaction, row.lot_id, MovementType::Waste, waste_origin(row.id)));
    TRY(delete_issues(transaction, row.id));
    return quality_control_repository::delete_control_lot(transaction, row.id);
}

Result<void> save_lots(db::WriteTransaction& transaction, std::vector<InternalQcLotDto> const& lots,
                       std::int64_t control_id, std::int64_t user_id)
{
    audit_log_repository::Journal const control_lots { kControlLotsTable, user_id };
    for (auto const& lot : lots) {
        auto const row_id = TRY(save_qc_lot(transaction, lot, control_id, user_id));
        // The sent id tells an insert from an update: save_qc_lot returns a row id in both cases,
        // so the returned value could not.
        if (lot.id <= 0)
            TRY(control_lots.record(transaction, row_id, audit_log_repository::kInsert));
    }
    return {};
}

// Looks at both sale items and sale movements, and one hit in either is enough to stop. A control
// without rows counts as unsold.
Result<bool> any_lot_sold(db::Connection& connection, std::vector<StoredControlLot> const& rows)
{
    for (auto const& row : rows) {
        if (TRY(sale_repository::count_sale_items_of_lot(connection, row.lot_id)) > 0
            || TRY(sale_repository::count_sale_movements_of_lot(connection, row.lot_id)) > 0)
            return true;
    }
    return false;
}

// A number that is blank after trimming is replaced by a code stamped with the current time. A
// second call could give another code, so the caller keeps the result for both the insert and the
// message.
std::string protocol_number_of(InternalQcDto const& control)
{
    auto const trimmed = text::trim(control.protocol_number);
    if (trimmed.empty())
        return own_food_codes::stamped_code("QC-", local_time::timestamp());
    return std::string(trimmed);
}

} // namespace

// Control 0 makes check_row_ownership refuse a positive row id. All lots are validated before the
// first write, and the control is inserted before its lots because they need its id.
Result<std::string> create_qc(db::Pool& pool, InternalQcDto const& control, std::int64_t user_id)
{
    if (control.lots.empty())
        return refused("Aggiungi almeno un lotto al controllo qualità.");
    auto const protocol_number = protocol_number_of(control);
    auto const insert = [&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
        TRY(check_row_ownership(transaction, control.lots, 0));
        TRY(validate_qc_lots(transaction, control.lots));
        auto const control_id = TRY(quality_control_repository::insert_control(transaction, protocol_number, control));
        TRY(save_lots(transaction, control.lots, control_id, user_id));
        return control_id;
    };
    TRY(audited_write::create(pool, { kControlsTable, user_id }, insert));
    return fmt::format("Controllo qualità {} registrato con successo.", protocol_number);
}

// Works against the rows stored before the change: they give back their waste, those missing from
// the request are removed, and the sent ones are then updated or inserted.
Result<std::string> update_qc(db::Pool& pool, InternalQcDto const& control, std::int64_t user_id)
{
    if (control.id == 0)
        return refused("ID del controllo non valido per l'aggiornamento.");
    auto const change = [&](db::WriteTransaction& transaction) -> Result<int> {
        // The value is not used; the read is there so that its error ends the update before
        // anything is written.
        TRY(quality_control_repository::get_control(transaction, control.id));
        auto const stored_lots = TRY(quality_control_repository::get_control_lots(transaction, control.id));
        TRY(check_row_ownership(transaction, control.lots, control.id));
        // The control's own waste goes back first, so that it can be saved
        // again with the quantities it already took from its lots.
        for (auto const& row : stored_lots)
            TRY(inventory_repository::delete_movements(transaction, row.lot_id, MovementType::Waste,
                                                       waste_origin(row.id)));
        // Must follow the deletion of the waste. Take a lot of 10 with 10 controlled and 7
        // accepted: its waste of 3 leaves 7, so sending the same 10 again would be refused unless
        // the 3 were returned first.
        TRY(validate_qc_lots(transaction, control.lots));
        return db::if_changed(quality_control_repository::update_control(transaction, control), [&]() -> Result<void> {
            for (auto const& row : stored_lots) {
                // Matched by row id, not by lot, so a row sent without its id counts as new and
                // the stored one is removed.
                auto const retained = std::ranges::any_of(control.lots,
                                                          [&](auto const& lot) { return lot.id == row.id; });
                if (!retained)
                    TRY(remove_control_lot(transaction, row));
            }
            return save_lots(transaction, control.lots, control.id, user_id);
        });
    };
    auto const answer = [](db::Connection& transaction, std::int64_t control_id) -> Result<std::string> {
        // Read back from the store, so the message does not depend on the protocol number in the
        // request.
        auto const stored = TRY(quality_control_repository::get_control(transaction, control_id));
        return fmt::format("Controllo qualità {} aggiornato con successo.", stored.protocol_number);
    };
    return audited_write::update(pool, { kControlsTable, user_id }, control.id, change, answer);
}

Result<std::string> delete_qc(db::Pool& pool, std::int64_t control_id, std::int64_t user_id)
{
    // Lives outside the callback because the message is built after the row is gone; the callback
    // fills it before deleting.
    std::string protocol_number;
    auto const removal = [&](db::WriteTransaction& transaction) -> Result<int> {
        protocol_number = TRY(quality_control_repository::get_control(transaction, control_id)).protocol_number;
        auto const rows = TRY(quality_control_repository::get_control_lots(transaction, control_id));
        // Checked before the first deletion, since removing a row also returns its waste to stock.
        if (TRY(any_lot_sold(transaction, rows)))
            return refused("Impossibile eliminare il controllo: almeno uno dei lotti "
                           "controllati è stato venduto (in tutto o in parte).");
        for (auto const& row : rows)
            TRY(remove_control_lot(transaction, row));
        return quality_control_repository::delete_control(transaction, control_id);
    };
    TRY(audited_write::remove(pool, { kControlsTable, user_id }, control_id, removal));
    return fmt::format("Controllo qualità {} eliminato con successo.", protocol_number);
}

// The request is checked on its own before the database is read. The limit applies to the whole
// controlled quantity and not just the rejected part: with a balance of 10, controlling 12 and
// accepting 12 is refused although nothing would be wasted. Controlling exactly 10 passes.
Result<void> validate_qc_lot(db::Connection& transaction, InternalQcLotDto const& lot, double also_controlled)
{
    TRY(check_quantities(lot));
    TRY(check_outcome(lot));
    auto const stored = TRY(lot_repository::get_lot_by_id(transaction, lot.lot_id));
    if (stored.lot_type != lot_repository::kInternalLot)
        return refused(fmt::format("Il lotto {} non è di produzione interna.", stored.number));
    auto const balance = TRY(inventory_repository::get_lot_balance(transaction, lot.lot_id));
    if (!(balance > 0))
        return refused(fmt::format("Il lotto {} non ha disponibilità (0 unità) da controllare.", stored.number));
    auto const controlled = also_controlled + lot.controlled_quantity;
    if (controlled > balance)
        return refused(fmt::format("Quantità controllata ({}) superiore alla disponibilità del lotto {} "
                                   "(disponibili: {}).",
                                   text::plain_number(controlled), stored.number, text::plain_number(balance)));
    return {};
}

// Does no checking of its own, so validate_qc_lot has to run first. Issues and waste are deleted
// and written anew instead of compared, which means saving the same row again does not double
// them.
Result<std::int64_t> save_qc_lot(db::WriteTransaction& transaction, InternalQcLotDto const& lot,
                                 std::int64_t control_id, std::int64_t user_id)
{
    auto const rejected = lot.controlled_quantity - lot.accepted_quantity;
    auto const stored = TRY(lot_repository::get_lot_by_id(transaction, lot.lot_id));
    // Stays the sent id for an update and becomes the new row's id after an insert; issues and
    // waste below hang on it.
    auto row_id = lot.id;
    if (row_id > 0)
        TRY(quality_control_repository::update_control_lot(transaction, lot));
    else
        row_id = TRY(quality_control_repository::insert_control_lot(transaction, control_id, lot));
    TRY(delete_issues(transaction, row_id));
    for (auto const& issue : lot.issues)
        TRY(quality_control_repository::insert_issue(transaction, row_id, issue));
    TRY(inventory_repository::delete_movements(transaction, lot.lot_id, MovementType::Waste, waste_origin(row_id)));
    // With 10 controlled and 7 accepted, one movement of 3 is written; when all is accepted there
    // is none, and an earlier one is already gone.
    if (rejected > 0)
        TRY(inventory_repository::create_quality_control_waste_movement(transaction, lot.lot_id, rejected,
                                                                        stored.unit_of_measure_id, row_id, user_id));
    return row_id;
}

Result<std::vector<QualityControl>> get_qcs(db::Pool& pool)
{
    return service_support::read_pooled(pool, quality_control_repository::get_controls);
}

Result<QualityControlWindow> get_qc_window(db::Pool& pool, QualityControlListQuery const& query,
                                           ListWindow const& window)
{
    auto connection = TRY(pool.acquire());
    // A flag left out of the query counts as false, here and for the recall choice below.
    auto const not_accepted = query.notAccepted.value_or(false);
    auto const shown = query.recallChoice.value_or(false) ? quality_control_repository::ShownAs::kRecallChoice
                                                          : quality_control_repository::ShownAs::kList;
    auto [rows, count] = TRY(quality_control_repository::get_control_window(*connection, window, not_accepted, shown));
    return QualityControlWindow { count, std::move(rows) };
}

Result<QualityControl> get_qc_by_id(db::Pool& pool, std::int64_t control_id)
{
    auto connection = TRY(pool.acquire());
    auto control = TRY(quality_control_repository::find_control(*connection, control_id));
    if (!control)
        return refused("Controllo qualità non trovato.");
    // The optional is a local about to end, so its content is moved out; returning *control would
    // copy the lots and issues.
    return std::move(*control);
}

} // namespace quorbel::quality_control_service
