#pragma once

#include "db/sqlite_connection.hpp"
#include "records/allergen_records.hpp"

#include <cstdint>
#include <vector>

namespace quorbel::allergen_repository {

// The whole reference list, by name.
Result<std::vector<AllergenDto>> get_allergens(db::Connection& connection);
// Every link of every food, by food and then allergen id.
Result<std::vector<FoodAllergenRow>> get_all_food_allergens(db::Connection& connection);
// The same for the given foods only.
Result<std::vector<FoodAllergenRow>> get_food_allergens_of(db::Connection& connection,
                                                           std::vector<std::int64_t> const& food_ids);
// The allergens of one food by name, a repeated link repeated; none for a
// food without links or an unknown food.
Result<std::vector<AllergenDto>> get_allergens_by_food(db::Connection& connection, std::int64_t food_id);

} // namespace quorbel::allergen_repository
