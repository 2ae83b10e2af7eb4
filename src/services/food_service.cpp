/*
 * Lists foods with their allergens, whole or by window, and rewrites or deletes a single food.
 * Reads fetch foods and allergen links separately on one connection and join them in memory
 * through `with_allergens`. Writes run in one transaction each, where the refusing checks come
 * before the first change.
 */
#include "services/food_service.hpp"

#include "db/changed_rows.hpp"
#include "ground/text.hpp"
#include "repositories/allergen_repository.hpp"
#include "repositories/food_repository.hpp"

#include <unordered_map>

namespace quorbel::food_service {

namespace {

constexpr std::size_t kShortestGtin = 3;

// Tests name, barcode and producer in that order and answers only the first failure. Blanks around
// the barcode don't count: " 12 " has 2 characters and is refused. A producer id of 0 or below
// means that none was chosen.
Result<void> validate(FoodDto const& food)
{
    if (text::trim(food.name).empty())
        return refused("La denominazione dell'alimento è obbligatoria");
    if (text::character_count(text::trim(food.gtin)) < kShortestGtin)
        return refused("Il codice a barre dell'alimento deve contenere almeno 3 caratteri");
    if (food.producer_id <= 0)
        return refused("Seleziona il produttore/fornitore dell'alimento");
    return {};
}

// The food being updated may hold the barcode itself; a holder with another id refuses it.
Result<void> ensure_gtin_free(db::Connection& transaction, FoodDto const& food)
{
    auto const holder = TRY(food_repository::get_food_by_gtin(transaction, food.gtin));
    if (holder && holder->id != food.id)
        return refused("Esiste già un alimento con il codice a barre '" + food.gtin + "'");
    return {};
}

// Deleting first makes the stored links match the record exactly, and an empty list leaves the
// food with none. Only the id of each allergen is used. It needs the caller's transaction, since a
// failure between the two steps would otherwise lose links.
Result<void> replace_allergens(db::WriteTransaction& transaction, FoodDto const& food)
{
    TRY(food_repository::delete_food_allergens(transaction, food.id));
    for (auto const& allergen : food.allergens)
        TRY(food_repository::insert_food_allergen(transaction, food.id, allergen.id));
    return {};
}

// The foods in their order, each with its links (links of other foods are
// passed over).
std::vector<FoodDto> with_allergens(std::vector<Food> const& foods, std::vector<FoodAllergenRow> const& links)
{
    std::vector<FoodDto> list;
    // Maps a food id to its index in `list`. Indexes stay valid while `list` grows, where pointers
    // to its elements could dangle after a reallocation.
    std::unordered_map<std::int64_t, std::size_t> position_of;
    for (auto const& food : foods) {
        // The size before the push is the index the food is about to get: 0 for the first, 1 for
        // the second.
        position_of.emplace(food.id, list.size());
        list.push_back(food.dto());
    }
    for (auto const& link : links) {
        if (auto const found = position_of.find(link.food_id); found != position_of.end())
            list[found->second].allergens.push_back(link.allergen());
    }
    return list;
}

} // namespace

Result<std::vector<FoodDto>> get_foods(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    auto const foods = TRY(food_repository::get_all_foods(*connection));
    return with_allergens(foods, TRY(allergen_repository::get_all_food_allergens(*connection)));
}

Result<FoodWindow> list_food_window(db::Pool& pool, FoodListQuery const& query, ListWindow const& window)
{
    auto connection = TRY(pool.acquire());
    // A query that leaves `prices` out is treated like one that sets it to false.
    auto const shown = query.prices.value_or(false) ? food_repository::FoodRows::kPrices
                                                    : food_repository::FoodRows::kFoodList;
    auto const foods = TRY(food_repository::list_food_window(*connection, window, query.exceptProducerId, shown));
    std::vector<std::int64_t> ids;
    for (auto const& food : foods)
        ids.push_back(food.id);
    // Links are fetched for the window's foods only; an empty window passes an empty id list.
    auto rows = with_allergens(foods, TRY(allergen_repository::get_food_allergens_of(*connection, ids)));
    // Takes the same window, excluded producer and row choice as the listing above. Keep both
    // calls alike, or the total would count a different selection from the one shown.
    auto const total = TRY(food_repository::count_matching_foods(*connection, window, query.exceptProducerId, shown));
    return FoodWindow { .rows = std::move(rows), .total = total };
}

Result<void> update_outer_food(db::Pool& pool, FoodDto const& food)
{
    TRY(validate(food));
    return db::with_write_transaction(pool, [&food](db::WriteTransaction& transaction) -> Result<void> {
        TRY(ensure_gtin_free(transaction, food));
        // This must succeed before the barcode and the links are touched, so a failure here ends
        // the update early.
        TRY(db::require_changed_row(food_repository::update_food(transaction, food)));
        TRY(food_repository::update_gtin(transaction, food.gtin, food.id));
        return replace_allergens(transaction, food);
    });
}

Result<void> remove_outer_food(db::Pool& pool, std::int64_t id)
{
    return db::with_write_transaction(pool, [id](db::WriteTransaction& transaction) -> Result<void> {
        // Counted inside the deleting transaction and before the links go, so a food still in use
        // is refused with nothing deleted.
        if (TRY(food_repository::count_food_references(transaction, id)) > 0)
            return refused(std::string(kFoodInUse));
        // Links go before the food, so that at no point do they name a food that is gone.
        TRY(food_repository::delete_food_allergens(transaction, id));
        return food_repository::delete_food(transaction, id);
    });
}

} // namespace quorbel::food_service
