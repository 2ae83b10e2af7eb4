// One production run on the caller's transaction, shared by the single run
// and the plan of dishes, which runs all its dishes in one transaction.

#include "steps/production_run.hpp"

#include "ground/local_time.hpp"
#include "ground/text.hpp"
#include "repositories/food_repository.hpp"
#include "repositories/inventory_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "repositories/lot_storage_repository.hpp"
#include "repositories/own_food_codes.hpp"
#include "repositories/production_batch_repository.hpp"
#include "repositories/recipe_repository.hpp"
#include "repositories/storage_unit_repository.hpp"
#include "repositories/unit_of_measure_repository.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace quorbel::production_run {

namespace {

// A chosen lot may fall short of the quantity by this much, and a component
// needing no more than this needs no lot.
constexpr double kTolerance = 0.001;
// Quantities this small are rounding left-overs, not stock.
constexpr double kNegligible = 1e-9;
constexpr std::string_view kSemiFinished = "semilavorato";
constexpr std::string_view kUnknownStorageUnit = "L'unità di stoccaggio selezionata non esiste.";

// What every write of one run shares.
struct Run {
    db::WriteTransaction& transaction;
    std::int64_t batch_id {};
    std::int64_t output_lot_id {};
    std::string timestamp;
    std::int64_t user_id {};
    // The day the ingredients go into the product: a lot expired by then
    // is never taken unasked.
    std::string use_day;
};

std::string shortfall_text(RecipeComponentRow const& component, double required, double available)
{
    auto const symbol = component.um_symbol.value_or("");
    return fmt::format("Fabbisogno non coperto per '{}': servono {:.2f} {}, disponibile {:.2f} {}, "
                       "mancano {:.2f} {}. Produzione bloccata.",
                       component.food_name, required, symbol, available, symbol, required - available, symbol);
}

std::unexpected<AppError> shortfall(RecipeComponentRow const& component, double required, double available)
{
    return refused(shortfall_text(component, required, available));
}

// The shortfall of a component whose food has stock in lots expired by the
// production date, naming those lots so the user sees why they were left.
std::unexpected<AppError> shortfall_beside_expired(Run const& run, RecipeComponentRow const& component, double required,
                                                   double available, std::vector<SaleableLot> const& expired)
{
    auto text = shortfall_text(component, required, available);
    if (!expired.empty()) {
        text += fmt::format(" Lotti non usati perché scaduti alla data di produzione ({}):", run.use_day);
        for (std::size_t index = 0; index < expired.size(); ++index)
            text += fmt::format("{} {} (scad. {}, {:.2f} {})", index == 0 ? "" : ",", expired[index].lot_number,
                                expired[index].expiration_date.value_or(""), expired[index].quantity_available,
                                component.um_symbol.value_or(""));
        text += ".";
    }
    return refused(std::move(text));
}

bool expired_on_use_day(Run const& run, SaleableLot const& lot)
{
    return local_time::expired_by(lot.expiration_date.value_or(""), run.use_day);
}

// The lots a run may consume, read on its own transaction so that each read
// sees what the run has consumed so far. The run's own output never counts.
Result<std::vector<SaleableLot>> usable_lots(Run const& run, std::int64_t food_id)
{
    auto lots = TRY(lot_repository::get_available_lots_for_food(run.transaction, food_id));
    std::erase_if(lots, [&](SaleableLot const& lot) { return lot.lot_id == run.output_lot_id; });
    return lots;
}

// None for a lot that is not usable: unknown, inactive, empty or of another
// food.
Result<std::optional<SaleableLot>> chosen_lot(Run const& run, std::int64_t food_id, std::int64_t lot_id)
{
    auto const lots = TRY(usable_lots(run, food_id));
    auto const found = std::ranges::find(lots, lot_id, &SaleableLot::lot_id);
    return found == lots.end() ? std::nullopt : std::optional(*found);
}

// What a chosen lot can give; an expired one only once the user confirmed
// its use.
Result<double> available_in_lot(Run const& run, RecipeComponentRow const& component, std::int64_t lot_id,
                                ProductionRequestDto const& request)
{
    auto const lot = TRY(chosen_lot(run, component.food_id, lot_id));
    if (!lot)
        return 0.0;
    if (expired_on_use_day(run, *lot) && !request.expired_lots_confirmed.value)
        return refused(fmt::format("Il lotto '{}' di '{}' è scaduto il {}, prima della data di produzione {}: "
                                   "conferma l'uso del lotto scaduto o scegline un altro. Produzione bloccata.",
                                   lot->lot_number, component.food_name, lot->expiration_date.value_or(""),
                                   run.use_day));
    return lot->quantity_available;
}

Result<void> consume(Run const& run, std::int64_t lot_id, double quantity, std::int64_t unit_of_measure_id)
{
    TRY(inventory_repository::create_production_input_movement(run.transaction, lot_id, quantity, unit_of_measure_id,
                                                               run.timestamp, run.batch_id, run.user_id));
    return production_batch_repository::insert_batch_ingredient(run.transaction, run.batch_id, lot_id, quantity,
                                                                unit_of_measure_id);
}

RecipeComponentRow const* component_of_food(std::vector<RecipeComponentRow> const& components, std::int64_t food_id)
{
    auto const found = std::ranges::find(components, food_id, &RecipeComponentRow::food_id);
    return found == components.end() ? nullptr : &*found;
}

// A chosen lot sent without a quantity of its own gives what its component
// needs.
double quantity_to_take(ProductionIngredientDto const& choice, double needed)
{
    return choice.quantity > kNegligible ? choice.quantity : needed;
}

// What a chosen lot gives to the run: its own quantity, or, for the first
// choice of a component's food sent without one, what the component needs.
// That is the lot the check tested, so it is consumed and linked to the
// batch: a recall must find the product through it.
double quantity_of_choice(ProductionIngredientDto const& choice, std::vector<RecipeComponentRow> const& components,
                          ProductionRequestDto const& request)
{
    if (choice.quantity > kNegligible)
        return choice.quantity;
    auto const* component = component_of_food(components, choice.food_id);
    auto const first_choice = std::ranges::find(request.selected_lots, choice.food_id,
                                                &ProductionIngredientDto::food_id);
    if (component == nullptr || &*first_choice != &choice)
        return 0.0;
    return quantity_to_take(choice, component->food_quantity * request.quantity);
}

// Every component that needs stock has a chosen lot that covers it.
Result<void> check_chosen_lots(Run const& run, std::vector<RecipeComponentRow> const& components,
                               ProductionRequestDto const& request)
{
    for (auto const& component : components) {
        auto const needed = component.food_quantity * request.quantity;
        if (needed <= kTolerance)
            continue;
        auto const entry = std::ranges::find(request.selected_lots, component.food_id,
                                             &ProductionIngredientDto::food_id);
        if (entry == request.selected_lots.end() || entry->lot_id < 1)
            return refused(
                fmt::format("Fabbisogno non coperto per '{}': nessun lotto selezionato. Produzione bloccata.",
                            component.food_name));
        auto const wanted = quantity_to_take(*entry, needed);
        auto const available = TRY(available_in_lot(run, component, entry->lot_id, request));
        if (wanted > available + kTolerance)
            return shortfall(component, wanted, available);
    }
    return {};
}

// Consumes every chosen lot with a quantity, each checked on its own against
// what is left of it, so a second choice of the same lot or a lot outside the
// recipe cannot take stock that is not there.
Result<std::vector<UsedIngredient>> consume_chosen_lots(Run const& run,
                                                        std::vector<RecipeComponentRow> const& components,
                                                        ProductionRequestDto const& request)
{
    TRY(check_chosen_lots(run, components, request));
    std::vector<UsedIngredient> used;
    for (auto const& choice : request.selected_lots) {
        auto const quantity = quantity_of_choice(choice, components, request);
        if (choice.lot_id <= 0 || quantity <= kNegligible)
            continue;
        auto const* component = component_of_food(components, choice.food_id);
        if (component == nullptr)
            return refused(
                fmt::format("Il lotto selezionato (id {}) non è di un ingrediente della ricetta. Produzione bloccata.",
                            choice.lot_id));
        auto const available = TRY(available_in_lot(run, *component, choice.lot_id, request));
        if (quantity > available + kTolerance)
            return shortfall(*component, quantity, available);
        TRY(consume(run, choice.lot_id, quantity, component->default_unit_of_measure_id));
        auto const lot = TRY(lot_repository::get_lot_by_id(run.transaction, choice.lot_id));
        auto const unit = TRY(unit_of_measure_repository::get_by_id(run.transaction, lot.unit_of_measure_id));
        used.push_back({ .food_id = choice.food_id,
                         .food_name = component->food_name,
                         .lot_id = lot.id,
                         .lot_number = lot.number,
                         .quantity = quantity,
                         .unit_of_measure_id = lot.unit_of_measure_id,
                         .um_symbol = unit.symbol });
    }
    return used;
}

// Takes each component from its food's lots, earliest expiry first, passing
// over those expired by the production date.
Result<std::vector<UsedIngredient>> consume_first_expiring(Run const& run,
                                                           std::vector<RecipeComponentRow> const& components,
                                                           double quantity)
{
    std::vector<UsedIngredient> used;
    for (auto const& component : components) {
        auto const needed = component.food_quantity * quantity;
        if (needed <= 0)
            continue;
        auto remaining = needed;
        auto lots = TRY(usable_lots(run, component.food_id));
        std::vector<SaleableLot> expired;
        std::erase_if(lots, [&](SaleableLot const& lot) {
            if (!expired_on_use_day(run, lot))
                return false;
            expired.push_back(lot);
            return true;
        });
        for (auto const& lot : lots) {
            if (remaining <= kNegligible)
                break;
            auto const taken = std::min(remaining, lot.quantity_available);
            if (taken <= kNegligible)
                continue;
            TRY(consume(run, lot.lot_id, taken, lot.unit_of_measure_id));
            used.push_back({ .food_id = component.food_id,
                             .food_name = component.food_name,
                             .lot_id = lot.lot_id,
                             .lot_number = lot.lot_number,
                             .quantity = taken,
                             .unit_of_measure_id = lot.unit_of_measure_id,
                             .um_symbol = lot.um_symbol.value_or("") });
            remaining -= taken;
        }
        if (remaining > kTolerance)
            return shortfall_beside_expired(run, component, needed, needed - remaining, expired);
    }
    return used;
}

// The food a recipe's runs produce: created with the recipe's allergens on the
// first run, only renamed on later ones.
Result<std::int64_t> settle_product_food(db::WriteTransaction& transaction, RecipeRow const& recipe,
                                         ProductionRequestDto const& request, std::string const& name,
                                         std::int64_t category_id, std::int64_t user_id, std::int64_t company_id)
{
    if (auto const existing = TRY(food_repository::get_food_id_by_source_recipe(transaction, recipe.id))) {
        TRY(food_repository::update_food_name(transaction, name, *existing));
        return *existing;
    }
    auto const food_id = TRY(
        food_repository::insert_own_food(transaction,
                                         NewOwnFood {
                                             .gtin = recipe.gtin,
                                             .name = name,
                                             .default_unit_of_measure_id = request.unit_of_measure_id,
                                             .category_id = category_id,
                                             .producer_id = company_id,
                                             .description = recipe.description,
                                             .shelf_life_days = recipe.shelf_life_days,
                                             .storage_min_temp = recipe.storage_min_temp,
                                             .storage_max_temp = recipe.storage_max_temp,
                                             .created_by = user_id,
                                             .source_recipe_id = recipe.id,
                                         }));
    for (auto const& allergen : TRY(recipe_repository::get_recipe_allergens(transaction, recipe.id)))
        TRY(food_repository::insert_food_allergen(transaction, food_id, allergen.allergen_id));
    return food_id;
}

// A recipe saved before its components had to be above 0 may still hold one
// that no run would take from a lot: it must be corrected first.
Result<void> check_components(std::vector<RecipeComponentRow> const& components)
{
    for (auto const& component : components)
        if (!std::isfinite(component.food_quantity) || component.food_quantity <= 0)
            return refused(fmt::format(
                "La ricetta indica l'ingrediente '{}' senza una quantità maggiore di zero: correggi la ricetta. "
                "Produzione bloccata.",
                component.food_name));
    return {};
}

Result<void> check_request(db::Connection& transaction, ProductionRequestDto const& request)
{
    if (request.storage_unit_id < 1)
        return {};
    if (!TRY(storage_unit_repository::get_storage_unit_by_id(transaction, request.storage_unit_id)))
        return refused(std::string(kUnknownStorageUnit));
    return {};
}

// The production date, or today for a date the run cannot read as one.
std::string use_day_of(ProductionRequestDto const& request)
{
    return local_time::is_calendar_date(request.production_date) ? request.production_date
                                                                 : local_time::date_text(local_time::today());
}

bool is_stamped_number(std::string_view number, std::string_view prefix)
{
    constexpr std::size_t kStampDigits = 14;
    return number.size() == prefix.size() + kStampDigits && number.starts_with(prefix)
        && std::ranges::all_of(number.substr(prefix.size()), [](char c) { return c >= '0' && c <= '9'; });
}

// The number the form showed, kept as it is, or, without one, a number made
// from the run's time. A number given must have the form the run makes for
// the product's type and belong to no other lot: the user may have written
// it on the product already, so it is refused rather than changed.
Result<std::string> output_lot_number(db::Connection& transaction, std::optional<std::string> const& given,
                                      std::string_view prefix, std::string const& timestamp)
{
    auto const in_use = [&](std::string const& code) { return lot_repository::lot_number_in_use(transaction, code); };
    if (!given || text::trim(*given).empty())
        return own_food_codes::unique_code(own_food_codes::stamped_code(prefix, timestamp), in_use);
    auto const number = std::string(text::trim(*given));
    if (!is_stamped_number(number, prefix))
        return refused(fmt::format("Il numero di lotto '{}' non è valido: deve essere '{}' seguito da data e ora "
                                   "(14 cifre). Produzione bloccata.",
                                   number, prefix));
    if (TRY(in_use(number)))
        return refused(fmt::format("Il numero di lotto '{}' è già di un altro lotto. Produzione bloccata.", number));
    return number;
}

Result<std::int64_t> create_output_lot(db::WriteTransaction& transaction, ProductionRequestDto const& request,
                                       std::string const& number, std::int64_t food_id, std::int64_t user_id,
                                       std::int64_t company_id)
{
    return lot_repository::create_lot(transaction,
                                      NewLot {
                                          .supplier_id = company_id,
                                          .number = number,
                                          .food_id = food_id,
                                          .lot_type = std::string(lot_repository::kInternalLot),
                                          .production_date = request.production_date,
                                          .expiration_date = request.expiration_date,
                                          .unit_of_measure_id = request.unit_of_measure_id,
                                          .temp_detected = std::nullopt,
                                          .temp_expected_min = std::nullopt,
                                          .temp_expected_max = std::nullopt,
                                          .notes = std::nullopt,
                                          .created_by = user_id,
                                      });
}

} // namespace

Result<ProductionResult> run(db::WriteTransaction& transaction, ProductionRequestDto const& request,
                             std::int64_t user_id, std::int64_t company_id)
{
    if (!std::isfinite(request.quantity) || request.quantity <= 0)
        return refused(std::string(kBadQuantity));
    auto const recipe = TRY(recipe_repository::get_recipe_by_id(transaction, request.recipe_id));
    if (!recipe)
        return refused(std::string(kRecipeMissing));
    bool const semi_finished = request.food_type == kSemiFinished;
    std::string const category = semi_finished ? "semi-food" : "food";
    auto const category_id = TRY(food_repository::get_category_id_by_name(transaction, category));
    if (!category_id)
        return refused(
            fmt::format("Categoria '{}' non trovata nel sistema. Verifica le categorie alimentari.", category));
    TRY(check_request(transaction, request));
    Run run { .transaction = transaction,
              .timestamp = local_time::timestamp(),
              .user_id = user_id,
              .use_day = use_day_of(request) };
    auto const lot_number = TRY(
        output_lot_number(transaction, request.lot_number.value, semi_finished ? "S" : "L", run.timestamp));

    auto const trimmed = text::trim(request.food_name);
    std::string const product_name = trimmed.empty() ? recipe->name : std::string(trimmed);
    auto const food_id = TRY(
        settle_product_food(transaction, *recipe, request, product_name, *category_id, user_id, company_id));

    run.output_lot_id = TRY(create_output_lot(transaction, request, lot_number, food_id, user_id, company_id));
    auto const batch_code = TRY(own_food_codes::unique_code(own_food_codes::batch_code(), [&](std::string const& code) {
        return production_batch_repository::batch_code_in_use(transaction, code);
    }));
    run.batch_id = TRY(production_batch_repository::insert_production_batch(transaction, batch_code, run.output_lot_id,
                                                                            request.production_date, user_id));
    TRY(inventory_repository::create_production_output_movement(transaction, run.output_lot_id, request.quantity,
                                                                request.unit_of_measure_id, run.timestamp, run.batch_id,
                                                                user_id));
    if (request.storage_unit_id >= 1)
        TRY(lot_storage_repository::insert(transaction, run.output_lot_id, request.storage_unit_id, request.quantity,
                                           run.timestamp));

    auto const components = TRY(recipe_repository::get_recipe_components(transaction, recipe->id));
    TRY(check_components(components));
    auto used = request.manual_lot_selection ? TRY(consume_chosen_lots(run, components, request))
                                             : TRY(consume_first_expiring(run, components, request.quantity));
    return ProductionResult {
        .batch_id = run.batch_id,
        .batch_code = batch_code,
        .output_lot_id = run.output_lot_id,
        .output_lot_number = lot_number,
        .food_name = product_name,
        .quantity = request.quantity,
        .production_date = request.production_date,
        .expiration_date = request.expiration_date,
        .storage_unit_id = request.storage_unit_id,
        .used_ingredients = std::move(used),
    };
}

} // namespace quorbel::production_run
