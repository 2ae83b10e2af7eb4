/*
 * Opens, previews, lists and undoes recalls, which change the status of lots and may take their
 * stock away. Two entry points, one starting from a quality control and one from chosen lots,
 * check their request, settle the list of lots and meet in open_recall. That list usually comes
 * from the lineage lookup, whose result includes the starting lot itself. There are two ways back:
 * delete_recall undoes a whole recall, while reopen_lot frees a held lot with its held descendants
 * and deletes recalls left empty. Links between recalls and lots must be read before they are
 * deleted, since both ways back use them to find what else to change.
 */
#include "services/recall_service.hpp"

#include "db/row_reading.hpp"
#include "ground/local_time.hpp"
#include "ground/text.hpp"
#include "repositories/audit_log_repository.hpp"
#include "repositories/food_repository.hpp"
#include "repositories/inventory_repository.hpp"
#include "repositories/lot_lineage_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "repositories/quality_control_repository.hpp"
#include "repositories/recall_repository.hpp"
#include "repositories/own_food_codes.hpp"
#include "services/audited_write.hpp"
#include "services/service_support.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace quorbel::recall_service {

namespace {

using inventory_repository::MovementType;
using inventory_repository::Origin;
using inventory_repository::OriginKind;
using lot_lineage_repository::LineageLot;
using recall_repository::PreviewFigures;

constexpr std::string_view kRecallsTable = "recalls";
constexpr std::string_view kLotsTable = "lots";
constexpr std::string_view kRecalled = "recalled";
// Used directly as a type id without a lookup, so it has to agree with the stored recall types.
// The type used by apply_lot_consequence is found by its code instead.
constexpr std::int64_t kQualityControlRecallType = 1;
// Each value is both a choice a request may send and the code of a lot status, so a new entry also
// needs a status stored under that code.
constexpr std::array<std::string_view, 3> kConsequences { "quarantined", "recalled", "blocked" };

// A consequence that passed its checks: the status it gives and the trimmed
// reason stored with it.
struct Consequence {
    // Kept beside the status id because open_recall decides by code whether stock is removed.
    std::string code;
    std::int64_t status_id {};
    std::string reason;
};

// The refusal texts that differ between the two entry points, which lets them share one set of
// checks. These are views, so the text behind them must outlive the call; the callers pass
// literals.
struct ConsequenceTexts {
    std::string_view invalid;
    std::string_view no_reason;
};

// Refuses an unknown code first, then a reason that is empty after trimming, and last a code with
// no stored status. Nothing is written here.
Result<Consequence> check_consequence(db::Connection& connection, std::string const& code, std::string const& reason,
                                      ConsequenceTexts texts)
{
    if (std::ranges::find(kConsequences, code) == kConsequences.end())
        return refused(std::string(texts.invalid));
    auto const trimmed = text::trim(reason);
    if (trimmed.empty())
        return refused(std::string(texts.no_reason));
    auto const status_id = TRY(lot_repository::get_status_id_by_code(connection, code));
    if (!status_id)
        return refused(fmt::format("Stato '{}' non trovato.", code));
    return Consequence { .code = code, .status_id = *status_id, .reason = std::string(trimmed) };
}

// The common form of both kinds of request, as open_recall takes it. The lots travel separately
// because each entry point finds them in its own way.
struct RecallRequest {
    std::int64_t type_id {};
    Consequence consequence;
    std::optional<std::string> notes;
    bool authority_notified {};
};

// What the confirmation text needs once the transaction is over. The removed quantity stays 0
// unless the consequence is "recalled".
struct OpenedRecall {
    std::int64_t id {};
    std::string code;
    double removed {};
};

// Writes the recall and its consequence on every lot; the lots may repeat.
Result<OpenedRecall> open_recall(db::WriteTransaction& transaction, RecallRequest const& request,
                                 std::vector<std::int64_t> const& lot_ids, std::int64_t user_id)
{
    // Taken once, so the recall's code and its stored time come from the same moment.
    auto const now = local_time::timestamp();
    OpenedRecall opened { .id = 0, .code = own_food_codes::stamped_code("RCL-", now), .removed = 0 };
    // The recall row comes first because its id goes into the links to the lots and into the waste
    // movements.
    opened.id = TRY(recall_repository::create_recall(transaction, opened.code, request.type_id, now,
                                                     request.consequence.reason, request.authority_notified ? 1 : 0,
                                                     request.notes));
    TRY(lot_repository::change_lots_status(transaction, lot_ids, request.consequence.status_id, user_id,
                                           request.consequence.reason));
    TRY(recall_repository::add_recall_lots(transaction, opened.id, lot_ids));
    // Quarantined and blocked lots keep their stock; "recalled" alone writes waste. That waste is
    // written under the recall's id, by which delete_recall finds it again.
    if (request.consequence.code == kRecalled)
        opened.removed = TRY(
            inventory_repository::create_recall_waste_movements(transaction, lot_ids, opened.id, user_id));
    return opened;
}

// Begins with a space because it is appended straight after a full sentence, and is empty when
// nothing was removed.
std::string removed_stock_text(double removed)
{
    return removed > 0 ? fmt::format(" Stock rimosso: {} unità.", text::plain_number(removed)) : std::string();
}

std::vector<std::int64_t> ids_of(std::vector<LineageLot> const& lineage)
{
    std::vector<std::int64_t> ids;
    ids.reserve(lineage.size());
    for (auto const& lot : lineage)
        ids.push_back(lot.lot_id);
    return ids;
}

// The rows of the lots (figures or names) in the lineage's order; a lot or
// food that is gone fails the read like any expected row.
template <class LotRow>
Result<std::vector<LotRow>> in_lineage_order(std::vector<LotRow> rows, std::vector<LineageLot> const& lineage)
{
    // Filled by moving from the rows, keyed by lot; if a lot had two rows, the first would be
    // kept.
    std::unordered_map<std::int64_t, LotRow> by_lot;
    for (auto& row : rows)
        by_lot.emplace(row.lot_id, std::move(row));
    std::vector<LotRow> ordered;
    ordered.reserve(lineage.size());
    for (auto const& lot : lineage) {
        auto found = by_lot.find(lot.lot_id);
        // The result has exactly one entry per lineage entry or the call fails: for a lineage of 7
        // and 9 with a row for 9 alone, it fails at 7. preview_recall relies on this when it
        // indexes both lists together.
        if (found == by_lot.end())
            return std::unexpected(db::missing_row(db::WhenMissing::ReadFails));
        // Copied and not moved, so a lot listed twice in the lineage gets its full row both times.
        ordered.push_back(found->second);
    }
    return ordered;
}

// The chosen lots in their order, then each lot made from them that is not
// in the list yet.
Result<std::vector<std::int64_t>> working_list(db::Connection& transaction, ApplyConsequenceDto const& request)
{
    std::vector<std::int64_t> lots = request.lot_ids;
    if (!request.include_descendants.value_or(false))
        return lots;
    // Holds the chosen lots from the start, so one that also descends from another is not added
    // again. Choosing 5 and 8, where 8 and 9 come from 5, gives 5, 8, 9.
    std::unordered_set<std::int64_t> listed(lots.begin(), lots.end());
    for (auto const chosen : request.lot_ids) {
        for (auto const& lot : TRY(lot_lineage_repository::get_descendant_lots(transaction, chosen))) {
            if (lot.lot_id != chosen && listed.insert(lot.lot_id).second)
                lots.push_back(lot.lot_id);
        }
    }
    return lots;
}

// Runs on the recall's own write transaction, so that the control it reads
// is the one the recall is written for.
Result<Consequence> check_recall_from_qc(db::WriteTransaction& transaction, NewRecallDto const& request)
{
    auto const row = TRY(quality_control_repository::find_control_lot(transaction, request.qc_lot_id));
    if (!row)
        return refused("Il controllo qualità indicato non esiste.");
    // Both other outcomes, partial acceptance and rejection, can lead to a recall.
    if (row->outcome == "accepted")
        return refused("Per bloccare/ritirare un lotto il controllo deve avere esito non accettato.");
    // The descendants are later looked up from the lot in the request, so a different lot here
    // would recall a lineage the control says nothing about.
    if (row->lot_id != request.lot_id)
        return refused("Il lotto indicato non coincide con quello controllato nel QC.");
    return check_consequence(transaction, request.consequence, request.reason,
                             { "Conseguenza non valida per il richiamo.", "Indica il motivo del richiamo." });
}

// An empty selection is refused before the consequence is looked at, so no recall without lots is
// opened this way.
Result<Consequence> check_lot_consequence(db::Connection& transaction, ApplyConsequenceDto const& request)
{
    if (request.lot_ids.empty())
        return refused("Nessun lotto selezionato.");
    return check_consequence(transaction, request.consequence, request.reason,
                             { "Conseguenza non valida.", "Indica il motivo dell'azione." });
}

// Turns a missing status into a refusal with the caller's own wording, where lots_to_reopen treats
// the statuses it looks up as optional.
Result<std::int64_t> required_status(db::Connection& connection, std::string_view code, std::string message)
{
    auto const status_id = TRY(lot_repository::get_status_id_by_code(connection, code));
    if (!status_id)
        return refused(std::move(message));
    return *status_id;
}

// Audits each recall left without lots and deletes it.
Result<void> delete_emptied_recalls(db::WriteTransaction& transaction, std::vector<std::int64_t> const& recall_ids,
                                    audit_log_repository::Journal const& recalls)
{
    // Has to run after the lots have been taken off their recalls, because the count is what tells
    // an emptied recall from one that still holds others.
    for (auto const recall_id : recall_ids) {
        if (TRY(recall_repository::count_recall_lots(transaction, recall_id)) > 0)
            continue;
        TRY(recall_repository::delete_recall_lots(transaction, recall_id));
        TRY(recall_repository::delete_recall(transaction, recall_id));
        TRY(recalls.record(transaction, recall_id, audit_log_repository::kDelete));
    }
    return {};
}

// The lot, which must be quarantined or blocked, and those of its
// descendants that are too, the lot first.
Result<std::vector<std::int64_t>> lots_to_reopen(db::Connection& connection, Lot const& lot, std::int64_t active_id)
{
    auto const recalled = TRY(lot_repository::get_status_id_by_code(connection, kRecalled));
    std::vector<std::int64_t> held;
    for (auto const code : { "quarantined", "blocked" }) {
        // A status that is not stored is skipped instead of ending the call; a lot can then match
        // just the ones that were found.
        if (auto const id = TRY(lot_repository::get_status_id_by_code(connection, code)))
            held.push_back(*id);
    }
    // The two particular refusals come before the general one, which would otherwise catch active
    // and recalled lots as well and hide the reason.
    if (lot.status_id == active_id)
        return refused("Il lotto è già attivo.");
    if (recalled && lot.status_id == *recalled)
        return refused("Un lotto ritirato non può essere riattivato.");
    if (std::ranges::find(held, lot.status_id) == held.end())
        return refused("Il lotto non è nello stato giusto per essere riattivato.");
    auto const lineage = TRY(lot_lineage_repository::get_descendant_lots(connection, lot.id));
    // Descendants in another state are left alone. If a quarantined lot has one blocked, one
    // recalled and one active descendant, the result is the lot and the blocked one.
    return lot_repository::filter_lots_by_status(connection, ids_of(lineage), held);
}

// What the reading step found out, carried over to the write in reopen_lot.
struct Reopening {
    std::int64_t active_id {};
    std::string reason;
    std::string lot_number;
    std::vector<std::int64_t> lots;
};

// The checks of a reopening, in the order their refusals take precedence.
Result<Reopening> plan_reopening(db::Pool& pool, std::int64_t lot_id, std::string const& reason)
{
    // A local of this function, so it is given up on return, before reopen_lot starts its write on
    // the same pool.
    auto connection = TRY(pool.acquire());
    auto const active_id = TRY(required_status(*connection, "active", "Stato 'active' non trovato."));
    auto const trimmed = text::trim(reason);
    if (trimmed.empty())
        return refused("Indica il motivo della riattivazione.");
    auto const lot = TRY(lot_repository::get_lot_by_id(*connection, lot_id));
    return Reopening { .active_id = active_id,
                       .reason = std::string(trimmed),
                       .lot_number = lot.number,
                       .lots = TRY(lots_to_reopen(*connection, lot, active_id)) };
}

// Each recall gets its lots, read as rows keyed by recall in lot order.
void give_lots(std::vector<Recall>& recalls, std::vector<RecallLotRow> lots)
{
    std::unordered_map<std::int64_t, std::vector<RecallLot>> lots_of;
    // Appending keeps the order read: rows (1, A), (2, B), (1, C) give recall 1 the lots A and C.
    for (auto& [recall_id, lot] : lots)
        lots_of[recall_id].push_back(std::move(lot));
    // Indexing creates an empty entry for a recall without lots, which then gets an empty list.
    // The entry is moved out, so a recall may appear just once in the list.
    for (auto& recall : recalls)
        recall.lots = std::move(lots_of[recall.id]);
}

std::vector<std::int64_t> ids_of(std::vector<Recall> const& recalls)
{
    std::vector<std::int64_t> ids;
    ids.reserve(recalls.size());
    for (auto const& recall : recalls)
        ids.push_back(recall.id);
    return ids;
}

} // namespace

Result<std::string> create_recall_from_qc(db::Pool& pool, NewRecallDto const& request, std::int64_t user_id)
{
    // Both are filled inside the callback and used after it for the message, since the callback
    // itself can return just the new id.
    std::vector<std::int64_t> lots;
    OpenedRecall opened;
    auto const insert = [&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
        auto consequence = TRY(check_recall_from_qc(transaction, request));
        RecallRequest const recall { .type_id = kQualityControlRecallType,
                                     .consequence = std::move(consequence),
                                     .notes = request.notes,
                                     .authority_notified = request.authority_notified };
        // The result includes the starting lot, so it is recalled along with its descendants and
        // counted in the message.
        lots = ids_of(TRY(lot_lineage_repository::get_descendant_lots(transaction, request.lot_id)));
        opened = TRY(open_recall(transaction, recall, lots, user_id));
        return opened.id;
    };
    TRY(audited_write::create(pool, { kRecallsTable, user_id }, insert));
    return fmt::format("Richiamo {} applicato: {} lotti coinvolti.{}", opened.code, lots.size(),
                       removed_stock_text(opened.removed));
}

Result<std::string> apply_lot_consequence(db::Pool& pool, ApplyConsequenceDto const& request, std::int64_t user_id)
{
    std::vector<std::int64_t> lots;
    OpenedRecall opened;
    auto const insert = [&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
        auto consequence = TRY(check_lot_consequence(transaction, request));
        // Settled inside the transaction that writes the recall, so the descendants are read on
        // the same connection that changes them.
        lots = TRY(working_list(transaction, request));
        auto const type_id = TRY(recall_repository::get_recall_type_id_by_code(transaction, "supplier"));
        // This refusal still comes before the first write, which happens in open_recall.
        if (!type_id)
            return refused("Tipo richiamo 'supplier' non presente.");
        RecallRequest const recall { .type_id = *type_id,
                                     .consequence = std::move(consequence),
                                     .notes = request.notes,
                                     .authority_notified = request.authority_notified };
        opened = TRY(open_recall(transaction, recall, lots, user_id));
        return opened.id;
    };
    TRY(audited_write::create(pool, { kRecallsTable, user_id }, insert));
    return fmt::format("Richiamo {} applicato a {} lotti.{}", opened.code, lots.size(),
                       removed_stock_text(opened.removed));
}

// Reads without changing anything. The lineage gives the order and depth of the lots, and the
// figures are sorted to match it.
Result<RecallPreview> preview_recall(db::Pool& pool, std::int64_t root_lot_id)
{
    auto connection = TRY(pool.acquire());
    auto const root = TRY(lot_repository::get_lot_by_id(*connection, root_lot_id));
    auto const food = TRY(food_repository::get_food_by_id(*connection, root.food_id));
    auto const lineage = TRY(lot_lineage_repository::get_descendant_lots(*connection, root_lot_id));
    auto const figures = TRY(
        in_lineage_order(TRY(recall_repository::get_preview_figures(*connection, ids_of(lineage))), lineage));
    // The total of lots includes the root. Customers are counted over all lots in one query,
    // because adding the per-lot figures would count someone who bought from two lots twice.
    RecallPreview preview { .root_lot_id = root_lot_id,
                            .root_lot_number = root.number,
                            .root_food_name = food.name,
                            .root_is_semi = root.number.starts_with('S'),
                            .lots = {},
                            .total_lots = static_cast<std::int64_t>(lineage.size()),
                            .total_sold_customers = TRY(
                                recall_repository::count_customers_of_lots(*connection, ids_of(lineage))) };
    for (std::size_t i = 0; i < lineage.size(); ++i) {
        // Index i means the same lot in both lists, because in_lineage_order returned one row per
        // lineage entry in the same order.
        auto const& lot = figures[i];
        preview.lots.push_back({ .lot_id = lot.lot_id,
                                 .lot_number = lot.lot_number,
                                 .food_name = lot.food_name,
                                 .is_root = lot.lot_id == root_lot_id,
                                 .depth = lineage[i].depth,
                                 .available = lot.available,
                                 .sold_quantity = lot.sold_quantity,
                                 .sold_customers = lot.sold_customers });
    }
    return preview;
}

Result<std::vector<LotStatus>> get_lot_statuses(db::Pool& pool)
{
    return service_support::read_pooled(pool, lot_repository::get_lot_statuses);
}

Result<std::vector<Recall>> list_recalls(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    auto recalls = TRY(recall_repository::list_recalls(*connection));
    give_lots(recalls, TRY(recall_repository::get_all_recall_lots(*connection)));
    return recalls;
}

Result<RecallWindow> list_recall_window(db::Pool& pool, RecallQuery const&, ListWindow const& window)
{
    auto connection = TRY(pool.acquire());
    auto read = TRY(recall_repository::list_recall_window(*connection, window));
    // Asks for the lots of the recalls in this window alone, where list_recalls loads those of all
    // recalls.
    give_lots(read.rows, TRY(recall_repository::get_lots_of_recalls(*connection, ids_of(read.rows))));
    return RecallWindow { read.count, std::move(read.rows) };
}

Result<std::vector<RecallCustomer>> get_recall_customers(db::Pool& pool, std::int64_t recall_id)
{
    auto connection = TRY(pool.acquire());
    return recall_repository::get_recall_customers(*connection, recall_id);
}

Result<std::string> delete_recall(db::Pool& pool, std::int64_t recall_id, std::int64_t user_id)
{
    // The lambda is called on the spot so that its connection is released before
    // audited_write::remove takes one from the same pool.
    auto const active_id = TRY([&]() -> Result<std::int64_t> {
        auto connection = TRY(pool.acquire());
        return required_status(*connection, "active", "Stato 'active' non configurato.");
    }());
    auto const removal = [&](db::WriteTransaction& transaction) -> Result<int> {
        // Read while the links exist; they are deleted further down, and the waste is looked up by
        // these lots.
        auto const lots = TRY(recall_repository::get_recall_lot_ids(transaction, recall_id));
        // Only this recall's own waste: a control's waste of the same lot stays.
        TRY(inventory_repository::delete_movements(transaction, lots, MovementType::Waste,
                                                   Origin { OriginKind::Recall, recall_id }));
        // Also depends on the recall's links, so it has to come before they are deleted.
        auto const released = TRY(recall_repository::get_lots_to_release(transaction, recall_id, active_id));
        TRY(lot_repository::change_lots_status(transaction, released, active_id, user_id, "Cancellazione richiamo"));
        TRY(recall_repository::delete_recall_lots(transaction, recall_id));
        return recall_repository::delete_recall(transaction, recall_id);
    };
    // The answer stays a success for a recall that is not there.
    TRY(audited_write::remove(pool, { kRecallsTable, user_id }, recall_id, removal,
                              audited_write::WhenAbsent::Succeed));
    // Names the id instead of the recall's code, which would not be available for a recall that
    // does not exist.
    return fmt::format("Richiamo {} eliminato.", recall_id);
}

Result<std::vector<DescendantLot>> get_lot_descendants_preview(db::Pool& pool, std::int64_t lot_id)
{
    auto connection = TRY(pool.acquire());
    auto lineage = TRY(lot_lineage_repository::get_descendant_lots(*connection, lot_id));
    // The lineage includes the lot itself, while this answer is about its descendants. A lot with
    // none gives an empty list.
    std::erase_if(lineage, [&](LineageLot const& lot) { return lot.lot_id == lot_id; });
    return in_lineage_order(TRY(recall_repository::get_lot_names(*connection, ids_of(lineage))), lineage);
}

Result<std::vector<BlockedLot>> get_blocked_lots(db::Pool& pool)
{
    return service_support::read_pooled(pool, recall_repository::get_blocked_lots);
}

// Checks and plans first on a connection of its own, then makes all changes in one set of steps:
// the status of the lots, their audit entries, and the recalls they belonged to.
Result<std::string> reopen_lot(db::Pool& pool, std::int64_t lot_id, std::string const& reason, std::int64_t user_id)
{
    auto const plan = TRY(plan_reopening(pool, lot_id, reason));
    TRY(audited_write::journalled_steps(pool, [&](db::WriteTransaction& transaction) -> Result<void> {
        TRY(lot_repository::change_lots_status(transaction, plan.lots, plan.active_id, user_id, plan.reason));
        audit_log_repository::Journal const lots { kLotsTable, user_id };
        for (auto const reopened : plan.lots)
            TRY(lots.record(transaction, reopened, audit_log_repository::kUpdate));
        // Must be read before the next line deletes the links, or nothing would tell which recalls
        // to look at. If a recall holds 5, 9 and 12 and just 5 and 9 are reopened, it stays with
        // 12; once its last lot leaves, it is deleted.
        auto const recalls = TRY(recall_repository::get_recall_ids_of_lots(transaction, plan.lots));
        TRY(recall_repository::remove_lots_from_recalls(transaction, plan.lots));
        return delete_emptied_recalls(transaction, recalls, { kRecallsTable, user_id });
    }));
    // The list includes the lot itself, so a size of 1 means no descendant was reopened and the
    // note is left out.
    auto const linked = plan.lots.size() > 1 ? fmt::format(" ({} lotti, inclusi i collegati)", plan.lots.size())
                                             : std::string();
    return fmt::format("Lotto {} riattivato con successo{}.", plan.lot_number, linked);
}

} // namespace quorbel::recall_service
