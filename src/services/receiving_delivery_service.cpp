#include "services/receiving_delivery_service.hpp"

#include "db/changed_rows.hpp"
#include "ground/logging.hpp"
#include "ground/text.hpp"
#include "repositories/audit_log_repository.hpp"
#include "repositories/delivery_control_repository.hpp"
#include "repositories/delivery_document_item_repository.hpp"
#include "repositories/delivery_document_repository.hpp"
#include "repositories/delivery_repository.hpp"
#include "repositories/inventory_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "repositories/lot_storage_repository.hpp"
#include "repositories/lots_rejected_repository.hpp"
#include "services/audited_write.hpp"
#include "services/service_support.hpp"
#include "steps/receiving_line_steps.hpp"

#include <boost/functional/hash.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <unordered_map>

namespace quorbel::receiving_delivery_service {

namespace {

using receiving_line_steps::RecordedDelivery;

constexpr std::string_view kTarget = "quorbel_lib::services::receiving_delivery_service";
constexpr std::string_view kLotsTable = "lots";
constexpr std::string_view kDocumentsTable = "delivery_documents";
constexpr std::string_view kNothingToReceive = "Sembra che non siano stati inviati dati da inserire. "
                                               "L'operazione è stata annullata!";
constexpr std::string_view kNotALotOfTheDelivery = "Il lotto indicato non appartiene a questa consegna. "
                                                   "L'operazione è stata annullata!";

// Why a received lot may not leave its delivery: what it fed or lost since
// would otherwise rest on stock that never came in.
enum class RemovalBlock {
    UsedInProduction,
    HasWaste,
};

struct RemovalTexts {
    std::string_view used_in_production;
    std::string_view has_waste;
};

constexpr RemovalTexts kSingleLotTexts {
    .used_in_production = "Il lotto non può essere eliminato perché è stato utilizzato in almeno una preparazione. "
                          "L'operazione è stata annullata!",
    .has_waste = "Il lotto non può essere eliminato perché una parte è già stata eliminata da un richiamo, un "
                 "controllo qualità o un'anomalia di temperatura. L'operazione è stata annullata!",
};

constexpr RemovalTexts kRemovedLotsTexts {
    .used_in_production = "Almeno un lotto tra quelli rimossi non può essere cancellato perché è stato utilizzato in "
                          "almeno una preparazione. L'operazione è stata annullata!",
    .has_waste = "Almeno un lotto tra quelli rimossi non può essere cancellato perché una parte è già stata "
                 "eliminata da un richiamo, un controllo qualità o un'anomalia di temperatura. L'operazione è "
                 "stata annullata!",
};

// How far below zero a lot's balance may end: sums of shares differ from
// their whole in the last bits.
constexpr double kBalanceTolerance = 0.001;

Result<void> ensure_removable(db::Connection& transaction, std::int64_t lot_id, RemovalTexts const& texts)
{
    if (TRY(lot_repository::count_production_usage(transaction, lot_id)) > 0)
        return refused(std::string(texts.used_in_production));
    if (TRY(inventory_repository::count_movements(transaction, lot_id, inventory_repository::MovementType::Waste)) > 0)
        return refused(std::string(texts.has_waste));
    return {};
}

Result<void> delete_rejected_rows_of_lot(db::WriteTransaction& transaction, std::int64_t delivery_document_id,
                                         std::int64_t lot_id)
{
    for (auto const& row : TRY(lots_rejected_repository::get_by_delivery_document(transaction, delivery_document_id))) {
        if (row.lot_id == lot_id)
            TRY(lots_rejected_repository::delete_by_id(transaction, row.id));
    }
    return {};
}

// A lot that leaves a delivery keeps what other deliveries brought in: its
// open placements may not hold more than that.
Result<void> ensure_placements_covered(db::Connection& transaction, std::int64_t lot_id)
{
    auto const placed = TRY(lot_storage_repository::get_placed_quantity(transaction, lot_id));
    auto const entered = TRY(inventory_repository::get_lot_entered_quantity(transaction, lot_id));
    if (placed <= entered + lot_storage_repository::kPlacementTolerance)
        return {};
    auto const lot = TRY(lot_repository::get_lot_by_id(transaction, lot_id));
    return refused(fmt::format(
        "Del lotto {} sono collocati {} nelle unità di stoccaggio: la quantità ricevuta non può scendere a {}. "
        "Riduci prima le collocazioni. L'operazione è stata annullata!",
        lot.number, text::plain_number(placed), text::plain_number(entered)));
}

// Takes the lot's line, incoming movement, control results and refused-goods
// rows out of the delivery; the lot itself goes only when no other delivery
// brought it in and it was never stored.
Result<void> remove_lot(db::WriteTransaction& transaction, std::int64_t delivery_document_id,
                        std::optional<std::int64_t> control_id, std::int64_t lot_id, std::int64_t user_id)
{
    TRY(delivery_document_item_repository::delete_item(transaction, delivery_document_id, lot_id));
    TRY(inventory_repository::delete_incoming_movement(transaction, lot_id, delivery_document_id));
    if (control_id)
        TRY(delivery_control_repository::delete_issues_of_lot(transaction, *control_id, lot_id));
    TRY(delete_rejected_rows_of_lot(transaction, delivery_document_id, lot_id));
    TRY(ensure_placements_covered(transaction, lot_id));
    if (TRY(inventory_repository::count_incoming_movements(transaction, lot_id)) > 0
        || TRY(lot_repository::count_lot_storage(transaction, lot_id)) > 0)
        return {};
    TRY(lot_repository::delete_lot(transaction, lot_id));
    return audit_log_repository::Journal { kLotsTable, user_id }.record(transaction, lot_id,
                                                                        audit_log_repository::kDelete);
}

Result<void> receive_refused_goods(db::WriteTransaction& transaction, DeliveryDto const& delivery, std::int64_t user_id)
{
    TRY(receiving_line_steps::ensure_references_exist(transaction, delivery.document, delivery.items));
    for (auto const& line : delivery.items) {
        TRY(receiving_line_steps::create_food_from_delivery(transaction, line, user_id));
        auto const named_lot = line.lot_id >= 1 ? std::optional(line.lot_id) : std::nullopt;
        TRY(receiving_line_steps::reject_lot(transaction, std::nullopt, named_lot, line,
                                             delivery.document.document_number, delivery.document.document_date,
                                             delivery.control.protocol_number, user_id));
    }
    return {};
}

Result<void> record_new_lines(db::WriteTransaction& transaction, std::span<LotDto const* const> lines,
                              RecordedDelivery const& recorded, std::int64_t user_id)
{
    for (auto const* line : lines) {
        auto const food_id = TRY(receiving_line_steps::create_food_from_delivery(transaction, *line, user_id));
        logging::debug(kTarget, "DONE: food upsert (food_id=" + std::to_string(food_id) + ")");
        TRY(receiving_line_steps::record_line(transaction, *line, food_id, recorded, user_id));
    }
    return {};
}

bool refuses_every_line(DeliveryDto const& delivery)
{
    return std::ranges::all_of(delivery.items, [](LotDto const& line) { return line.outcome == LotOutcome::rejected; });
}

// Records the delivery's document, control and lines; answers the document's id.
Result<std::int64_t> receive(db::WriteTransaction& transaction, DeliveryDto const& delivery, std::int64_t user_id)
{
    TRY(receiving_line_steps::ensure_references_exist(transaction, delivery.document, delivery.items));
    auto const document_id = TRY(
        delivery_document_repository::create_delivery_document(transaction, delivery.document));
    auto const control_id = TRY(
        delivery_control_repository::create_delivery_control(transaction, document_id, delivery.control));
    RecordedDelivery const recorded { document_id, control_id, delivery.document.document_number,
                                      delivery.document.document_date };
    std::vector<LotDto const*> lines;
    for (auto const& line : delivery.items)
        lines.push_back(&line);
    TRY(record_new_lines(transaction, lines, recorded, user_id));
    return document_id;
}

Result<std::int64_t> updated_control_id(db::WriteTransaction& transaction, DeliveryDto const& delivery)
{
    auto const stored = TRY(delivery_control_repository::get_by_document(transaction, delivery.document.id));
    if (!stored)
        return delivery_control_repository::create_delivery_control(transaction, delivery.document.id,
                                                                    delivery.control);
    TRY(db::require_changed_row(
        delivery_control_repository::update_delivery_control(transaction, stored->id, delivery.control)));
    return stored->id;
}

// A kept lot whose line now accepts less must still cover what already left
// it (productions, sales, waste) and what lies in storage units, or the
// ledger would show stock that never came in.
Result<void> ensure_kept_lot_covers_its_use(db::Connection& transaction, LotDto const& line, double entered_before)
{
    auto const entered = TRY(inventory_repository::get_lot_entered_quantity(transaction, line.lot_id));
    if (entered >= entered_before)
        return {};
    auto const balance = TRY(inventory_repository::get_lot_balance(transaction, line.lot_id));
    if (balance < -kBalanceTolerance)
        return refused(fmt::format(
            "Del lotto {} sono già usciti {} tra produzioni, vendite ed eliminazioni: la quantità ricevuta non può "
            "scendere a {}. L'operazione è stata annullata!",
            line.lot_number, text::plain_number(entered - balance), text::plain_number(entered)));
    return ensure_placements_covered(transaction, line.lot_id);
}

// Rewrites a lot that stays in the delivery from its line: the lot's own
// values, its control result in place, its incoming movement and its
// refused-goods row of this delivery.
Result<void> rewrite_kept_lot(db::WriteTransaction& transaction, LotDto const& line, RecordedDelivery const& recorded,
                              std::int64_t user_id)
{
    auto const lot_id = line.lot_id;
    TRY(lot_repository::update_lot_from_delivery(transaction, lot_id,
                                                 { .supplier_id = line.supplier_id,
                                                   .number = line.lot_number,
                                                   .production_date = line.production_date,
                                                   .expiration_date = line.expiration_date,
                                                   .unit_of_measure_id = line.unit_of_measure_id,
                                                   .temp_detected = line.temp_detected,
                                                   .temp_expected_min = line.temp_expected_min,
                                                   .temp_expected_max = line.temp_expected_max }));
    auto const existing = TRY(delivery_control_repository::get_issue_by_lot(transaction, recorded.control_id, lot_id));
    auto const issue = TRY(receiving_line_steps::resolve_issue(transaction, lot_id, line, recorded.control_id));
    if (!existing)
        TRY(delivery_control_repository::create_issue(transaction, issue, user_id));
    else
        TRY(db::require_changed_row(delivery_control_repository::update_issue(transaction, *existing, issue)));
    auto const entered_before = TRY(inventory_repository::get_lot_entered_quantity(transaction, lot_id));
    TRY(inventory_repository::delete_incoming_movement(transaction, lot_id, recorded.document_id));
    TRY(inventory_repository::create_incoming_movement(transaction, lot_id, line.accepted_quantity,
                                                       line.unit_of_measure_id, recorded.document_id, user_id));
    TRY(ensure_kept_lot_covers_its_use(transaction, line, entered_before));
    TRY(delete_rejected_rows_of_lot(transaction, recorded.document_id, lot_id));
    if (line.received_quantity - line.accepted_quantity > 0)
        TRY(receiving_line_steps::reject_lot(transaction, recorded.document_id, lot_id, line, recorded.document_number,
                                             recorded.document_date, std::nullopt, user_id));
    return {};
}

Result<void> update(db::WriteTransaction& transaction, DeliveryDto const& delivery, std::int64_t user_id)
{
    auto const& document = delivery.document;
    TRY(receiving_line_steps::ensure_references_exist(transaction, document, delivery.items));
    TRY(db::require_changed_row(delivery_document_repository::update_delivery_document(transaction, document)));
    RecordedDelivery const recorded { document.id, TRY(updated_control_id(transaction, delivery)),
                                      document.document_number, document.document_date };

    auto const stored_ids = TRY(lot_repository::get_lot_ids_by_delivery_document(transaction, document.id));
    std::set<std::int64_t> const stored(stored_ids.begin(), stored_ids.end());
    std::set<std::int64_t> sent;
    std::vector<LotDto const*> kept_lines;
    std::vector<LotDto const*> added_lines;
    for (auto const& line : delivery.items) {
        if (line.lot_id == 0)
            added_lines.push_back(&line);
        else if (line.lot_id > 0 && sent.insert(line.lot_id).second && stored.contains(line.lot_id))
            kept_lines.push_back(&line);
    }

    for (auto const lot_id : stored) {
        if (sent.contains(lot_id))
            continue;
        TRY(ensure_removable(transaction, lot_id, kRemovedLotsTexts));
        TRY(remove_lot(transaction, document.id, recorded.control_id, lot_id, user_id));
    }
    for (auto const* line : kept_lines)
        TRY(rewrite_kept_lot(transaction, *line, recorded, user_id));
    return record_new_lines(transaction, added_lines, recorded, user_id);
}

Result<void> remove_one_lot(db::WriteTransaction& transaction, std::int64_t delivery_document_id, std::int64_t lot_id,
                            std::int64_t user_id)
{
    auto const lots = TRY(lot_repository::get_lot_ids_by_delivery_document(transaction, delivery_document_id));
    if (std::ranges::find(lots, lot_id) == lots.end())
        return refused(std::string(kNotALotOfTheDelivery));
    TRY(ensure_removable(transaction, lot_id, kSingleLotTexts));
    auto const control = TRY(delivery_control_repository::get_by_document(transaction, delivery_document_id));
    return remove_lot(transaction, delivery_document_id, control ? std::optional(control->id) : std::nullopt, lot_id,
                      user_id);
}

struct ControlLotHash {
    std::size_t operator()(std::pair<std::int64_t, std::int64_t> const& key) const { return boost::hash_value(key); }
};

LotDto listed_line(DeliveryRow&& row, std::vector<AllergenDto> const* allergens,
                   std::vector<DeliveryControlIssueDto> const* issues)
{
    auto outcome = records::read_json<LotOutcome>(row.outcome);
    FoodDto food = std::move(row.food);
    if (allergens)
        food.allergens = *allergens;
    return LotDto {
        .lot_id = row.lot_id,
        .food = std::move(food),
        .supplier_id = row.supplier_id,
        .lot_number = std::move(row.lot_number),
        .production_date = std::move(row.production_date),
        .expiration_date = std::move(row.expiration_date),
        .received_quantity = row.received_quantity,
        .controlled_quantity = row.controlled_quantity,
        .accepted_quantity = row.inventory_quantity.value_or(0.0),
        .unit_of_measure_id = row.unit_of_measure_id,
        .temp_detected = row.temp_detected,
        .temp_expected_min = row.temp_expected_min,
        .temp_expected_max = row.temp_expected_max,
        // The program writes only the three codes; anything else reads as accepted.
        .outcome = outcome.value_or(LotOutcome::accepted),
        .notes = std::move(row.lot_notes),
        .issues = issues ? *issues : std::vector<DeliveryControlIssueDto> {},
        .status_code = std::move(row.status_code),
    };
}

DeliveryDto listed_delivery(DeliveryRow const& row)
{
    return DeliveryDto {
        .document = { .id = row.delivery_id,
                      .document_number = row.document_number,
                      .document_date = row.document_date,
                      .sender_id = row.sender_id,
                      .carrier_id = row.carrier_id,
                      .received_date = row.received_date,
                      .notes = row.delivery_notes },
        .control = { .id = row.delivery_control_id,
                     .protocol_number = row.protocol_number,
                     .inspector_user_id = row.inspector_user_id,
                     .inspection_date = row.inspection_date,
                     .notes = row.delivery_control_notes },
        .items = {},
    };
}

// Folds the line rows (latest received delivery first) into deliveries,
// which keep the order in which their first row appears, each line with its
// food's allergens and its control issues.
std::vector<DeliveryDto> deliveries_of(std::vector<DeliveryRow> rows,
                                       std::vector<delivery_repository::AllergenRow> const& allergen_rows,
                                       std::vector<ControlIssueRow> issue_rows)
{
    std::unordered_map<std::int64_t, std::vector<AllergenDto>> allergens_by_food;
    for (auto const& [food_id, allergen] : allergen_rows)
        allergens_by_food[food_id].push_back(allergen);
    std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::vector<DeliveryControlIssueDto>, ControlLotHash>
        issues_by_control_and_lot;
    for (auto& row : issue_rows)
        issues_by_control_and_lot[{ row.delivery_control_id, row.lot_id }].push_back(std::move(row.issue));

    std::vector<DeliveryDto> deliveries;
    std::unordered_map<std::int64_t, std::size_t> position_of_delivery;
    for (auto& row : rows) {
        auto const [position, is_new] = position_of_delivery.try_emplace(row.delivery_id, deliveries.size());
        if (is_new)
            deliveries.push_back(listed_delivery(row));
        auto const allergens = allergens_by_food.find(row.food.id);
        auto const issues = issues_by_control_and_lot.find({ row.delivery_control_id, row.lot_id });
        deliveries[position->second].items.push_back(
            listed_line(std::move(row), allergens == allergens_by_food.end() ? nullptr : &allergens->second,
                        issues == issues_by_control_and_lot.end() ? nullptr : &issues->second));
    }
    return deliveries;
}

} // namespace

Result<void> receive_delivery(db::Pool& pool, DeliveryDto const& delivery, std::int64_t user_id)
{
    logging::debug(kTarget, "STARTING receive_delivery method");
    if (delivery.items.empty())
        return refused(std::string(kNothingToReceive));
    TRY(receiving_line_steps::validate_quantities(delivery.items));
    // Goods refused whole leave their refused-goods rows but no document and
    // no lot, so nothing is journalled.
    if (refuses_every_line(delivery)) {
        return db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) {
            return receive_refused_goods(transaction, delivery, user_id);
        });
    }
    TRY(audited_write::create(pool, { kDocumentsTable, user_id }, [&](db::WriteTransaction& transaction) {
        return receive(transaction, delivery, user_id);
    }));
    return {};
}

Result<std::vector<DeliveryDto>> list_deliveries(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    auto rows = TRY(delivery_repository::get_delivery_rows(*connection));
    auto const allergen_rows = TRY(delivery_repository::get_food_allergens(*connection));
    auto issue_rows = TRY(delivery_repository::get_control_issues(*connection));
    return deliveries_of(std::move(rows), allergen_rows, std::move(issue_rows));
}

namespace {

// The deliveries of some of the list's lines, with the allergens and issues
// of those lines only.
Result<std::vector<DeliveryDto>> deliveries_with_details(db::Connection& connection, std::vector<DeliveryRow> rows)
{
    std::vector<std::int64_t> food_ids;
    std::vector<std::int64_t> control_ids;
    for (auto const& row : rows) {
        food_ids.push_back(row.food.id);
        control_ids.push_back(row.delivery_control_id);
    }
    auto const allergen_rows = TRY(delivery_repository::get_food_allergens_of(connection, food_ids));
    auto issue_rows = TRY(delivery_repository::get_control_issues_of(connection, control_ids));
    return deliveries_of(std::move(rows), allergen_rows, std::move(issue_rows));
}

} // namespace

Result<DeliveryWindow> list_delivery_window(db::Pool& pool, DeliveryListQuery const& query, ListWindow const& window)
{
    auto connection = TRY(pool.acquire());
    auto [rows, count] = TRY(delivery_repository::get_delivery_window(*connection, query, window));
    return DeliveryWindow { count, TRY(deliveries_with_details(*connection, std::move(rows))) };
}

records::WindowedRows<DeliveryDto> list_deliveries_by_window(db::Pool& pool)
{
    return { [&pool](DeliveryDto const* after, std::size_t deliveries) -> Result<std::vector<DeliveryDto>> {
        auto connection = TRY(pool.acquire());
        auto const key = after ? std::optional(delivery_repository::DeliveryListKey {
                             .received_date = after->document.received_date, .id = after->document.id })
                               : std::nullopt;
        auto rows = TRY(
            delivery_repository::get_delivery_rows_after(*connection, key, static_cast<std::int64_t>(deliveries)));
        return deliveries_with_details(*connection, std::move(rows));
    } };
}

Result<void> update_delivery(db::Pool& pool, DeliveryDto const& delivery, std::int64_t user_id)
{
    TRY(receiving_line_steps::validate_quantities(delivery.items));
    return audited_write::journalled_steps(
        pool, [&](db::WriteTransaction& transaction) { return update(transaction, delivery, user_id); });
}

Result<void> delete_lot_from_delivery(db::Pool& pool, std::int64_t delivery_document_id, std::int64_t lot_id,
                                      std::int64_t user_id)
{
    return audited_write::journalled_steps(pool, [&](db::WriteTransaction& transaction) {
        return remove_one_lot(transaction, delivery_document_id, lot_id, user_id);
    });
}

Result<std::vector<RejectedLot>> list_rejected_lots(db::Pool& pool)
{
    return service_support::read_pooled(pool, lots_rejected_repository::get_all);
}

Result<RejectedLotWindow> list_rejected_lot_window(db::Pool& pool, RejectedLotQuery const&, ListWindow const& window)
{
    auto connection = TRY(pool.acquire());
    auto [rows, count] = TRY(lots_rejected_repository::get_window(*connection, window));
    return RejectedLotWindow { count, std::move(rows) };
}

Result<void> delete_rejected_lot(db::Pool& pool, std::int64_t id)
{
    return db::with_write_transaction(pool, [id](db::WriteTransaction& transaction) {
        return db::require_changed_row(lots_rejected_repository::delete_by_id(transaction, id));
    });
}

} // namespace quorbel::receiving_delivery_service
