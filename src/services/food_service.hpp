#pragma once

#include "db/pool.hpp"
#include "records/food_records.hpp"
#include "records/list_window.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorbel::food_service {

inline constexpr std::string_view kFoodInUse
    = "Impossibile eliminare questo alimento: risulta utilizzato in lotti, ricette o produzioni. "
      "Rimuovi prima i relativi riferimenti.";

// Every food, bought and own, by name, each with its allergens by id.
Result<std::vector<FoodDto>> get_foods(db::Pool& pool);
Result<FoodWindow> list_food_window(db::Pool& pool, FoodListQuery const& query, ListWindow const& window);
// Checks name, barcode and producer, then rewrites the food, its barcode and
// its allergen links together. The purchase price is left as it is.
Result<void> update_outer_food(db::Pool& pool, FoodDto const& food);
// Deletes a food with its allergen links unless lots, recipes or component
// links name it.
Result<void> remove_outer_food(db::Pool& pool, std::int64_t id);

} // namespace quorbel::food_service
