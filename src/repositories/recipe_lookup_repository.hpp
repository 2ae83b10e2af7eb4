#pragma once

#include "db/list_description.hpp"
#include "db/sqlite_connection.hpp"
#include "records/list_window.hpp"
#include "records/own_food_records.hpp"

#include <vector>

// The reference lists a recipe chooses from: its process lookups, the food
// categories and the foods it can use as ingredients.
namespace quorbel::recipe_lookup_repository {

// The recipe reference lists, by sort order and then name.
Result<std::vector<LookupRow>> get_cooking_types(db::Connection& connection);
Result<std::vector<LookupRow>> get_menu_categories(db::Connection& connection);
Result<std::vector<LookupRow>> get_cooking_techniques(db::Connection& connection);
// By name.
Result<std::vector<FoodCategory>> get_food_categories(db::Connection& connection);

// The ingredients a recipe can use: their cells, what the search looks at,
// the filter of one food (?2) and their order.
extern db::ListDescription const ingredient_list;

// Every food with its default unit, by name: the ingredients a recipe can use.
Result<std::vector<IngredientFoodRow>> get_ingredient_foods(db::Connection& connection);
// One window of them, of those whose name or barcode contain the search, or
// only the one food `food_id`; and the count of every match.
Result<std::vector<IngredientFoodRow>> get_ingredient_food_window(db::Connection& connection, ListWindow const& window,
                                                                  std::optional<std::int64_t> food_id);
Result<std::int64_t> count_ingredient_foods(db::Connection& connection, ListWindow const& window,
                                            std::optional<std::int64_t> food_id);

} // namespace quorbel::recipe_lookup_repository
