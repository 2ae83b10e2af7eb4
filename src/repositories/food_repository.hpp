#pragma once

#include "db/list_description.hpp"
#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/food_records.hpp"
#include "records/list_window.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every operation runs on the connection it is given: the caller's pooled
// connection, or the one of its open transaction.
namespace quorbel::food_repository {

// A missing food is a database error.
Result<Food> get_food_by_id(db::Connection& connection, std::int64_t id);
// Bought and own foods alike, by name.
Result<std::vector<Food>> get_all_foods(db::Connection& connection);
// The food list's description: its cells, all searched, the filter of a
// producer left out (?2) and its order.
extern db::ListDescription const food_list;
// The menu's purchase prices: the name alone is searched.
extern db::ListDescription const price_list;
// One window of the foods that match the search (see `FoodListQuery`), by
// name, and the count of every match.
// How the window's rows are shown, which its search looks at: the food
// list, or the menu's purchase prices.
enum class FoodRows { kFoodList, kPrices };
Result<std::vector<Food>> list_food_window(db::Connection& connection, ListWindow const& window,
                                           std::optional<std::int64_t> except_producer_id, FoodRows rows);
Result<std::int64_t> count_matching_foods(db::Connection& connection, ListWindow const& window,
                                          std::optional<std::int64_t> except_producer_id, FoodRows rows);
// The food with exactly this barcode and the lowest id, if any.
Result<std::optional<Food>> get_food_by_gtin(db::Connection& connection, std::string_view gtin);
Result<bool> food_exists(db::Connection& connection, std::int64_t id);

// Creates an active bought food with a new random UUID from what a delivery
// line says of it; its allergen links are added apart. Answers its id.
Result<std::int64_t> insert_bought_food(db::WriteTransaction& transaction, FoodDto const& food, std::int64_t user_id);

// Rewrites the descriptive columns; barcode, price and allergen links stay.
// Answers the number of changed rows (0 when the id names no food).
Result<int> update_food(db::WriteTransaction& transaction, FoodDto const& food);
Result<void> update_gtin(db::WriteTransaction& transaction, std::string_view gtin, std::int64_t id);
// Answers how many links were deleted.
Result<int> delete_food_allergens(db::WriteTransaction& transaction, std::int64_t food_id);
Result<std::int64_t> insert_food_allergen(db::WriteTransaction& transaction, std::int64_t food_id,
                                          std::int64_t allergen_id);

// How many lots, recipe ingredients and component links name the food.
Result<std::int64_t> count_food_references(db::Connection& connection, std::int64_t id);
Result<void> delete_food(db::WriteTransaction& transaction, std::int64_t id);
// Answers the number of changed rows (0 when the id names no food).
Result<int> update_purchase_price(db::WriteTransaction& transaction, std::optional<double> purchase_price,
                                  std::int64_t id);

// Own products: the food made from a recipe points back to it.
Result<std::optional<std::int64_t>> get_category_id_by_name(db::Connection& connection, std::string_view name);
Result<std::optional<std::int64_t>> get_food_id_by_source_recipe(db::Connection& connection, std::int64_t recipe_id);
Result<void> update_food_name(db::WriteTransaction& transaction, std::string_view name, std::int64_t food_id);
// Creates an active food of own production made in Italy, with a new random
// UUID; answers its id.
Result<std::int64_t> insert_own_food(db::WriteTransaction& transaction, NewOwnFood const& food);

} // namespace quorbel::food_repository
