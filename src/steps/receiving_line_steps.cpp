/*
 * Puts one delivered line into stock and into the delivery's papers. The two checks only read and
 * come first; the food is settled next, because every later step needs its id rather than the one
 * on the line, which may still be 0. record_line then ties the rest together: the lot id it
 * obtains is passed on to the document row, the control result and the refused quantity. The first
 * step to fail ends the work with its error, so whatever earlier steps wrote stays in the open
 * transaction until the caller rolls it back.
 */
#include "steps/receiving_line_steps.hpp"

#include "ground/logging.hpp"
#include "repositories/audit_log_repository.hpp"
#include "repositories/company_repository.hpp"
#include "repositories/delivery_control_repository.hpp"
#include "repositories/delivery_document_item_repository.hpp"
#include "repositories/food_repository.hpp"
#include "repositories/inventory_repository.hpp"
#include "repositories/issue_type_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "repositories/lots_rejected_repository.hpp"
#include "repositories/unit_of_measure_repository.hpp"

#include <fmt/format.h>

#include <cmath>

namespace quorbel::receiving_line_steps {

namespace {

// The log target for the debug lines of create_lot. It differs from this namespace, so a log
// filter has to go by this text.
constexpr std::string_view kTarget = "quorbel_lib::services::receiving_delivery_service";
constexpr std::string_view kUnitMismatch = "Attenzione: l'unità di misura dell'alimento non è coerente con quella "
                                           "già presente. L'operazione è stata annullata!";
constexpr std::string_view kRejectNeedsIssueType = "Per rifiutare un lotto è necessario indicare il tipo di problema "
                                                   "(categoria e tipo). L'operazione è stata annullata!";
constexpr std::string_view kInvalidQuantity = "Le quantità di ogni riga devono essere numeri non negativi. "
                                              "L'operazione è stata annullata!";
constexpr std::string_view kControlledAboveReceived = "La quantità controllata non può superare la quantità "
                                                      "ricevuta. L'operazione è stata annullata!";

// The first issue of the line, when it names an issue type.
std::optional<DeliveryControlIssueDto> typed_first_issue(LotDto const& line)
{
    // Calling front() on an empty list is undefined, so this test has to come first.
    if (line.issues.empty())
        return std::nullopt;
    auto const& first = line.issues.front();
    // An id of 0 counts as no type, just like an absent one. Later issues are not consulted, even
    // when they name a type.
    if (!first.issue_type_id || *first.issue_type_id == 0)
        return std::nullopt;
    return first;
}

// Infinity would pass the comparison with 0, so the finite test is what keeps it out. Zero itself
// is valid: a line may have nothing controlled or nothing accepted.
bool is_valid_quantity(double quantity) { return std::isfinite(quantity) && quantity >= 0; }

// Takes the whole lookup result so that two failures stay apart: a lookup that broke passes its
// own error on, while one that answered false becomes a refusal naming the thing and its id.
Result<void> ensure_found(Result<bool> found, std::string_view what, std::int64_t id)
{
    if (!TRY(std::move(found)))
        return refused(fmt::format("{} non esiste (id {}). L'operazione è stata annullata!", what, id));
    return {};
}

// What the line leaves blank keeps the stored food's value: the receiving
// page sends an empty description and a shelf life of 0 for a known food,
// which must not wipe what the food already says.
FoodDto keeping_stored_values(Food const& stored, FoodDto line_food)
{
    if (!line_food.description || line_food.description->empty())
        line_food.description = stored.description;
    if (!line_food.shelf_life_days || *line_food.shelf_life_days == 0)
        line_food.shelf_life_days = stored.shelf_life_days;
    // Only an absent temperature falls back to the stored one. Unlike a shelf life of 0, a
    // temperature of 0 is a real value and must replace what is stored.
    if (!line_food.storage_min_temp)
        line_food.storage_min_temp = stored.storage_min_temp;
    if (!line_food.storage_max_temp)
        line_food.storage_max_temp = stored.storage_max_temp;
    // The line gets here with no id of its own above 0, so the record has to be given the stored
    // one to name the row being updated.
    line_food.id = stored.id;
    return line_food;
}

// Deletes before inserting, so the food ends with exactly the line's allergens and one present
// both before and after is not inserted beside itself. An empty list leaves the food with none; it
// is not read as "keep", as blank fields are in keeping_stored_values.
Result<void> replace_allergens(db::WriteTransaction& transaction, std::int64_t food_id, FoodDto const& food)
{
    TRY(food_repository::delete_food_allergens(transaction, food_id));
    for (auto const& allergen : food.allergens)
        TRY(food_repository::insert_food_allergen(transaction, food_id, allergen.id));
    return {};
}

// Writes the lot without any quantity: the amount enters stock through the movement that
// get_or_create_lot adds afterwards. The food id comes as a parameter because line.food.id is not
// set for a food just created or found by GTIN.
Result<std::int64_t> create_lot(db::WriteTransaction& transaction, LotDto const& line, std::int64_t food_id,
                                std::int64_t user_id)
{
    logging::debug(kTarget, fmt::format("lot_repository::create_lot food_id={}, user={}", food_id, user_id));
    logging::debug(kTarget, records::json_text(line));
    auto const lot_id = TRY(lot_repository::create_lot(transaction,
                                                       NewLot {
                                                           .supplier_id = line.supplier_id,
                                                           .number = line.lot_number,
                                                           .food_id = food_id,
                                                           .lot_type = std::string(lot_repository::kIncomingLot),
                                                           .production_date = line.production_date,
                                                           .expiration_date = line.expiration_date,
                                                           .unit_of_measure_id = line.unit_of_measure_id,
                                                           .temp_detected = line.temp_detected,
                                                           .temp_expected_min = line.temp_expected_min,
                                                           .temp_expected_max = line.temp_expected_max,
                                                           .notes = line.notes,
                                                           .created_by = user_id,
                                                       }));
    // Journalled on the same transaction, so a rollback removes the entry together with the lot it
    // speaks of.
    TRY(audit_log_repository::Journal { "lots", user_id }.record(transaction, lot_id, audit_log_repository::kInsert));
    return lot_id;
}

} // namespace

// The first bad line refuses the whole delivery; later lines are not looked at.
Result<void> validate_quantities(std::span<LotDto const> lines)
{
    for (auto const& line : lines) {
        // All three must be numbers before the comparison below means anything: a NaN compares
        // false with everything and would slip past it.
        if (!is_valid_quantity(line.received_quantity) || !is_valid_quantity(line.controlled_quantity)
            || !is_valid_quantity(line.accepted_quantity))
            return refused(std::string(kInvalidQuantity));
        // Equal quantities pass: 10 received and 10 controlled is a full control, while 12
        // controlled out of 10 is refused.
        if (line.controlled_quantity > line.received_quantity)
            return refused(std::string(kControlledAboveReceived));
    }
    return {};
}

// Needs only a plain connection because it reads and never writes. Checking here lets the user see
// which reference is wrong, by kind and id, before any line is recorded.
Result<void> ensure_references_exist(db::Connection& transaction, DeliveryDocumentDto const& document,
                                     std::span<LotDto const> lines)
{
    TRY(ensure_found(company_repository::company_exists(transaction, document.sender_id), "Il fornitore indicato",
                     document.sender_id));
    // Folds "no carrier" and a carrier of 0 into one case, so neither is looked up as a company.
    if (auto const carrier = document.carrier_id.value_or(0); carrier != 0)
        TRY(ensure_found(company_repository::company_exists(transaction, carrier), "Il vettore indicato", carrier));
    for (auto const& line : lines) {
        TRY(ensure_found(company_repository::company_exists(transaction, line.supplier_id), "Il fornitore indicato",
                         line.supplier_id));
        TRY(ensure_found(unit_of_measure_repository::exists(transaction, line.unit_of_measure_id),
                         "L'unità di misura indicata", line.unit_of_measure_id));
        // A known food is checked by its id alone. One without an id may have to be inserted, so
        // the default unit it would be stored with is checked instead.
        if (line.food.id > 0)
            TRY(ensure_found(food_repository::food_exists(transaction, line.food.id), "L'alimento indicato",
                             line.food.id));
        else
            TRY(ensure_found(unit_of_measure_repository::exists(transaction, line.food.default_unit_of_measure_id),
                             "L'unità di misura indicata", line.food.default_unit_of_measure_id));
    }
    return {};
}

Result<std::int64_t> create_food_from_delivery(db::WriteTransaction& transaction, LotDto const& line,
                                               std::int64_t user_id)
{
    // A food chosen by id is used as it stands: the line's other food fields and its allergens are
    // not written to it. Only a food matched by GTIN is updated from the line.
    if (line.food.id > 0)
        return line.food.id;
    auto const stored = TRY(food_repository::get_food_by_gtin(transaction, line.food.gtin));
    if (stored) {
        // The merge with the stored food has to happen before the update, or the blanks of the
        // line would be written over good values.
        TRY(food_repository::update_food(transaction, keeping_stored_values(*stored, line.food)));
        TRY(replace_allergens(transaction, stored->id, line.food));
        return stored->id;
    }
    // The food goes in first because its allergen rows need the new id.
    auto const food_id = TRY(food_repository::insert_bought_food(transaction, line.food, user_id));
    for (auto const& allergen : line.food.allergens)
        TRY(food_repository::insert_food_allergen(transaction, food_id, allergen.id));
    return food_id;
}

Result<std::int64_t> get_or_create_lot(db::WriteTransaction& transaction, LotDto const& line, std::int64_t food_id,
                                       std::int64_t delivery_document_id, std::int64_t user_id)
{
    // Food, supplier and lot number together identify a lot, so a second delivery of the same lot
    // adds a movement to it instead of creating another.
    auto const existing = TRY(lot_repository::find_lot(transaction, food_id, line.supplier_id, line.lot_number));
    // The movement below is written in the line's unit. Adding 5 pieces to a lot kept in kilograms
    // would give a stock no one could total, so the line is refused before the movement is
    // written.
    if (existing && existing->unit_of_measure_id != line.unit_of_measure_id)
        return refused(std::string(kUnitMismatch));
    // A lot that already exists keeps its own dates, temperatures and notes; those of the line are
    // used only when the lot is created.
    auto const lot_id = existing ? existing->id : TRY(create_lot(transaction, line, food_id, user_id));
    // Only the accepted quantity enters stock: with 10 received and 8 accepted, the lot grows by
    // 8.
    TRY(inventory_repository::create_incoming_movement(transaction, lot_id, line.accepted_quantity,
                                                       line.unit_of_measure_id, delivery_document_id, user_id));
    return lot_id;
}

// Builds the control result without storing it; record_line does that. A result is made for an
// accepted line too, then usually without category or type.
Result<NewDeliveryControlIssue> resolve_issue(db::Connection& transaction, std::optional<std::int64_t> lot_id,
                                              LotDto const& line, std::int64_t delivery_control_id)
{
    // A line with no controlled quantity counts as controlled in full: 10 received and 0
    // controlled gives 10, while 4 controlled stays 4. The refused part is the difference, so 10
    // received and 8 accepted gives 2. The outcome is stored by name, and value() relies on it
    // being a named enumerator.
    NewDeliveryControlIssue issue {
        .delivery_control_id = delivery_control_id,
        .lot_id = lot_id,
        .issue_category_id = std::nullopt,
        .issue_type_id = std::nullopt,
        .controlled_quantity = line.controlled_quantity > 0 ? line.controlled_quantity : line.received_quantity,
        .accepted_quantity = line.accepted_quantity,
        .rejected_quantity = line.received_quantity - line.accepted_quantity,
        .outcome = std::string(records::enumerator_name(line.outcome).value()),
        .description = std::nullopt,
        .corrective_action = std::nullopt,
    };
    // Without a type on the first issue, its description and corrective action are dropped as
    // well, and all four fields stay empty.
    if (auto const first = typed_first_issue(line)) {
        // The category is read from the stored issue type, not from the line, so the two cannot
        // disagree.
        issue.issue_category_id
            = TRY(issue_type_repository::get_by_id(transaction, *first->issue_type_id)).issue_category_id;
        issue.issue_type_id = first->issue_type_id;
        issue.description = first->description;
        issue.corrective_action = first->corrective_action;
    }
    return issue;
}

// The document and lot ids are optional, so a refusal can be recorded without either. The row
// carries the document's number and date and the supplier's own barcode, food name and lot number,
// which keeps it readable on its own.
Result<void> reject_lot(db::WriteTransaction& transaction, std::optional<std::int64_t> delivery_document_id,
                        std::optional<std::int64_t> lot_id, LotDto const& line, std::string const& document_number,
                        std::string const& document_date, std::optional<std::string> const& protocol_number,
                        std::int64_t user_id)
{
    // Settled before the insert, since the row needs both a type and the category that type
    // belongs to.
    auto const first = typed_first_issue(line);
    if (!first)
        return refused(std::string(kRejectNeedsIssueType));
    auto const type = TRY(issue_type_repository::get_by_id(transaction, *first->issue_type_id));
    // The refused quantity is computed as in resolve_issue, so the control result and this row
    // agree: 10 received and 8 accepted gives 2 in both.
    TRY(lots_rejected_repository::insert(transaction,
                                         NewRejectedLot {
                                             .delivery_document_id = delivery_document_id,
                                             .delivery_document_number = document_number,
                                             .delivery_document_date = document_date,
                                             .lot_id = lot_id,
                                             .supplier_id = line.supplier_id,
                                             .supplier_food_barcode = line.food.gtin,
                                             .supplier_food_name = line.food.name,
                                             .supplier_lot_number = line.lot_number,
                                             .received_quantity = line.received_quantity,
                                             .rejected_quantity = line.received_quantity - line.accepted_quantity,
                                             .unit_of_measure_id = line.unit_of_measure_id,
                                             .issue_category_id = type.issue_category_id,
                                             .issue_type_id = *first->issue_type_id,
                                             .description = first->description,
                                             .protocol_number = protocol_number,
                                             .created_by = user_id,
                                         }));
    return {};
}

// The lot comes first because the three records after it refer to its id. For a line refused whole
// that id stays empty, and neither a lot nor a stock movement is created.
Result<void> record_line(db::WriteTransaction& transaction, LotDto const& line, std::int64_t food_id,
                         RecordedDelivery const& delivery, std::int64_t user_id)
{
    bool const refused_whole = line.outcome == LotOutcome::rejected;
    std::optional<std::int64_t> lot_id;
    if (!refused_whole)
        lot_id = TRY(get_or_create_lot(transaction, line, food_id, delivery.document_id, user_id));
    // The document row holds what arrived, not what was kept: for 10 received and 8 accepted it
    // says 10, while the lot's movement says 8.
    TRY(delivery_document_item_repository::create_item(transaction,
                                                       {
                                                           .delivery_document_id = delivery.document_id,
                                                           .lot_id = lot_id,
                                                           .quantity = line.received_quantity,
                                                           .unit_of_measure_id = line.unit_of_measure_id,
                                                           .notes = line.notes,
                                                       }));
    auto const issue = TRY(resolve_issue(transaction, lot_id, line, delivery.control_id));
    TRY(delivery_control_repository::create_issue(transaction, issue, user_id));
    // Every outcome other than accepted goes on to reject_lot, so a line accepted in part has both
    // a stock movement and a refused quantity.
    if (line.outcome == LotOutcome::accepted)
        return {};
    // A line refused whole names its lot only when the caller already knew it.
    auto const rejected_lot = refused_whole && line.lot_id >= 1 ? std::optional(line.lot_id) : lot_id;
    // A missing issue type is discovered only here, after the row and the control result are
    // written. The refusal therefore has to lead to a rollback, or a half-recorded line would
    // remain.
    return reject_lot(transaction, delivery.document_id, rejected_lot, line, delivery.document_number,
                      delivery.document_date, std::nullopt, user_id);
}

} // namespace quorbel::receiving_line_steps
