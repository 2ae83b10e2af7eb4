// The production side of own_food_service: the run and the reads that prepare
// it. Recipes themselves are in own_food_service.cpp.

#include "services/own_food_service.hpp"

#include "db/row_reading.hpp"
#include "ground/local_time.hpp"
#include "repositories/allergen_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "repositories/recipe_lookup_repository.hpp"
#include "repositories/recipe_repository.hpp"
#include "steps/production_run.hpp"

#include <algorithm>
#include <unordered_map>

namespace quorbel::own_food_service {

namespace {

// "" is how a lot without expiry is stored.
std::optional<std::string> expiry_of(std::optional<std::string> const& stored)
{
    // Turns both a missing value and an empty text into nullopt, so callers have a single form of
    // "no expiry" to test for.
    return stored && !stored->empty() ? stored : std::nullopt;
}

// Scales one component to the run and totals the lots that could cover it. With 0.25 per unit and
// a quantity of 40 it needs 10; lots holding 6 and 3 make 9 available. The shortfall of 1 is not
// flagged here: both figures are returned for the caller to compare. A missing unit symbol becomes
// an empty text and does not fail the read.
IngredientRequirement requirement_of(RecipeComponentRow const& component, double quantity,
                                     std::vector<SaleableLot> const& lots)
{
    IngredientRequirement requirement {
        .food_id = component.food_id,
        .food_name = component.food_name,
        .unit_of_measure_id = component.default_unit_of_measure_id,
        .um_symbol = component.um_symbol.value_or(""),
        .quantity_per_unit = component.food_quantity,
        .quantity_needed = component.food_quantity * quantity,
        .quantity_available = 0.0,
        .available_lots = {},
    };
    // The lots keep the order in which the repository returned them.
    for (auto const& lot : lots) {
        requirement.quantity_available += lot.quantity_available;
        requirement.available_lots.push_back({ .lot_id = lot.lot_id,
                                               .lot_number = lot.lot_number,
                                               .expiration_date = expiry_of(lot.expiration_date),
                                               .quantity_available = lot.quantity_available });
    }
    return requirement;
}

// A food's lots that are active and hold stock; the unexpired ones make its
// quantity and nearest expiry.
struct UsableStock {
    // Counted apart from the unexpired ones so that a food whose whole stock has expired can be
    // told from a food with no stock at all.
    std::int64_t lots {};
    std::int64_t unexpired_lots {};
    double quantity {};
    std::optional<std::string> nearest_expiration_date;
};

// Folds the lot balances into one entry per food. On 2025-05-10, balances of 4 expiring
// 2025-05-01, 6 expiring 2025-06-01 and 3 expiring 2025-07-01 give 3 lots, 2 of them unexpired, a
// quantity of 9 and 2025-06-01 as nearest expiry.
std::unordered_map<std::int64_t, UsableStock> stock_by_food(std::vector<LotBalance> const& lots, std::string_view today)
{
    std::unordered_map<std::int64_t, UsableStock> stock;
    for (auto const& lot : lots) {
        // Skipped before the map is touched, so a food whose lots are all empty or negative gets
        // no entry.
        if (lot.balance <= 0)
            continue;
        auto& food = stock[lot.food_id];
        ++food.lots;
        // The lot has already been counted in `lots`; leaving here keeps it out of the quantity
        // and the nearest expiry.
        if (local_time::expired_by(lot.expiration_date, today))
            continue;
        ++food.unexpired_lots;
        food.quantity += lot.balance;
        // Dates are compared as text, which matches calendar order for year-month-day values:
        // "2025-03-09" sorts before "2025-03-10". The empty text must be excluded because it sorts
        // before every date and would win as the nearest.
        if (!lot.expiration_date.empty()
            && (!food.nearest_expiration_date || lot.expiration_date < *food.nearest_expiration_date))
            food.nearest_expiration_date = lot.expiration_date;
    }
    return stock;
}

// Each food's allergens by name.
std::unordered_map<std::int64_t, std::vector<AllergenRef>> allergens_by_food(std::vector<FoodAllergenRow> links)
{
    // Sorting all links once by name leaves each food's list in name order, since the loop appends
    // in that order. The parameter is taken by value so that the sort works on its own copy.
    std::ranges::stable_sort(links, {}, &FoodAllergenRow::name);
    std::unordered_map<std::int64_t, std::vector<AllergenRef>> allergens;
    for (auto const& link : links)
        allergens[link.food_id].push_back({ .allergen_id = link.allergen_id, .name = link.name });
    return allergens;
}

} // namespace

Result<ProductionResult> execute_production(db::Pool& pool, ProductionRequestDto const& request, std::int64_t user_id,
                                            std::int64_t company_id)
{
    // The whole run happens inside this one transaction, and its result or error is returned as it
    // is.
    return db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) {
        return production_run::run(transaction, request, user_id, company_id);
    });
}

Result<ProductionRequirements> calculate_production_requirements(db::Pool& pool, std::int64_t recipe_id,
                                                                 double quantity)
{
    auto connection = TRY(pool.acquire());
    auto const recipe = TRY(recipe_repository::get_recipe_by_id(*connection, recipe_id));
    if (!recipe)
        return refused(std::string(kRecipeMissing));
    ProductionRequirements requirements { .recipe_id = recipe_id,
                                          .food_name = recipe->name,
                                          .quantity = quantity,
                                          .unit_of_measure_id = recipe->default_unit_of_measure_id,
                                          .ingredients = {} };
    // Each component row gets its own entry. If a recipe lists the same food twice, both entries
    // count the same lots, so their available quantities must not be added together.
    for (auto const& component : TRY(recipe_repository::get_recipe_components(*connection, recipe_id))) {
        auto const lots = TRY(lot_repository::get_available_lots_for_food(*connection, component.food_id));
        requirements.ingredients.push_back(requirement_of(component, quantity, lots));
    }
    return requirements;
}

namespace {

// The foods as ingredients, given the balances of their active lots and
// their allergen links.
Result<std::vector<AvailableIngredient>> ingredients_of(std::vector<IngredientFoodRow> const& foods,
                                                        std::vector<LotBalance> const& balances,
                                                        std::vector<FoodAllergenRow> links)
{
    // The first ten characters of the timestamp are its date. It is taken once, so every lot in
    // the answer is judged against the same day.
    auto const stock = stock_by_food(balances, local_time::timestamp().substr(0, 10));
    auto allergens = allergens_by_food(std::move(links));

    std::vector<AvailableIngredient> ingredients;
    ingredients.reserve(foods.size());
    for (auto const& food : foods) {
        // A food without its unit name or symbol fails the entire list; it is neither dropped nor
        // shown with a blank unit.
        if (!food.um_name || !food.um_symbol)
            return std::unexpected(db::missing_row(db::WhenMissing::ReadFails));
        // A food without stocked lots has no entry and takes the default: quantity 0, no nearest
        // expiry and not expired.
        auto const found = stock.find(food.food_id);
        auto const usable = found == stock.end() ? UsableStock {} : found->second;
        // `is_expired` needs stock: 2 lots with 0 unexpired give true, while 0 lots give false,
        // because out of stock is not expired. The allergen list is moved out of the map, which
        // relies on each food appearing once in `foods`; a food without links gets an empty list
        // from the lookup.
        ingredients.push_back({
            .food_id = food.food_id,
            .food_name = food.food_name,
            .gtin = food.gtin,
            .nearest_expiration_date = usable.nearest_expiration_date,
            .quantity_available = usable.quantity,
            .is_expired = usable.lots > 0 && usable.unexpired_lots == 0,
            .unit_of_measure_id = food.unit_of_measure_id,
            .um_name = *food.um_name,
            .um_symbol = *food.um_symbol,
            .allergens = std::move(allergens[food.food_id]),
        });
    }
    return ingredients;
}

} // namespace

Result<std::vector<AvailableIngredient>> get_available_ingredients(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    auto const foods = TRY(recipe_lookup_repository::get_ingredient_foods(*connection));
    return ingredients_of(foods, TRY(lot_repository::get_active_lot_balances(*connection)),
                          TRY(allergen_repository::get_all_food_allergens(*connection)));
}

Result<IngredientWindow> list_ingredient_window(db::Pool& pool, IngredientQuery const& query, ListWindow const& window)
{
    auto connection = TRY(pool.acquire());
    auto const foods = TRY(recipe_lookup_repository::get_ingredient_food_window(*connection, window, query.foodId));
    // The ids limit the balance and allergen reads to the foods of this window. Their order does
    // not matter, since the rows are built in the order of `foods`.
    std::vector<std::int64_t> ids;
    for (auto const& food : foods)
        ids.push_back(food.food_id);
    auto rows = TRY(ingredients_of(foods, TRY(lot_repository::get_active_lot_balances_of(*connection, ids)),
                                   TRY(allergen_repository::get_food_allergens_of(*connection, ids))));
    // Given the same window and food filter as the row read, so that the total belongs to the same
    // search as the rows.
    auto const total = TRY(recipe_lookup_repository::count_ingredient_foods(*connection, window, query.foodId));
    return IngredientWindow { .rows = std::move(rows), .total = total };
}

} // namespace quorbel::own_food_service
