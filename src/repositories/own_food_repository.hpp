#pragma once

#include "db/sqlite_connection.hpp"
#include "records/list_window.hpp"
#include "records/own_food_records.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Recipes, their reference lists and production batches. Every function runs
// on the connection it is given: a pooled one, or the caller's transaction.
namespace quorbel::own_food_repository {

// The recipe reference lists, by sort order and then name.
Result<std::vector<LookupRow>> get_cooking_types(db::Connection& connection);
Result<std::vector<LookupRow>> get_menu_categories(db::Connection& connection);
Result<std::vector<LookupRow>> get_cooking_techniques(db::Connection& connection);
// By name.
Result<std::vector<FoodCategory>> get_food_categories(db::Connection& connection);

// By recipe name.
Result<std::vector<RecipeRow>> get_all_recipes(db::Connection& connection);
Result<std::optional<RecipeRow>> get_recipe_by_id(db::Connection& connection, std::int64_t recipe_id);
// By food name; a component whose food row is missing drops out.
Result<std::vector<RecipeComponentRow>> get_recipe_components(db::Connection& connection, std::int64_t recipe_id);
// By allergen name; a link to a missing allergen drops out.
Result<std::vector<AllergenRef>> get_recipe_allergens(db::Connection& connection, std::int64_t recipe_id);

Result<bool> recipe_identifier_in_use(db::Connection& connection, std::string_view identifier);
// Answers the new recipe's id.
Result<std::int64_t> insert_recipe(db::Connection& transaction, RecipeDto const& recipe, std::string_view identifier,
                                   std::int64_t user_id);
// Rewrites every column but the identifier and the author; answers the number
// of rows changed.
Result<int> update_recipe(db::Connection& transaction, RecipeDto const& recipe, std::int64_t user_id);
Result<void> insert_recipe_component(db::Connection& transaction, std::int64_t recipe_id, std::int64_t food_id,
                                     double quantity);
Result<void> insert_recipe_allergen(db::Connection& transaction, std::int64_t recipe_id, std::int64_t allergen_id);
Result<void> delete_recipe_components(db::Connection& transaction, std::int64_t recipe_id);
Result<void> delete_recipe_allergens(db::Connection& transaction, std::int64_t recipe_id);

// Every food with its default unit, by name: the ingredients a recipe can use.
Result<std::vector<IngredientFoodRow>> get_ingredient_foods(db::Connection& connection);

// Every food with lots of own production, with their count, summed balance
// and next expiry, by name.
Result<std::vector<ProductionWarehouseItem>> get_production_warehouse(db::Connection& connection);

Result<bool> batch_code_in_use(db::Connection& connection, std::string_view batch_code);
// Answers the new batch's id; the batch carries no notes.
Result<std::int64_t> insert_production_batch(db::Connection& transaction, std::string_view batch_code,
                                             std::int64_t output_lot_id, std::string_view production_date,
                                             std::int64_t responsible_user_id);
Result<void> insert_batch_ingredient(db::Connection& transaction, std::int64_t batch_id, std::int64_t source_lot_id,
                                     double quantity, std::int64_t unit_of_measure_id);

// Production batches with their output lot and food; a batch whose output lot
// or food is missing drops out. Newest first.
Result<std::vector<ProductionBatch>> list_production_batches(db::Connection& connection);
// One window of the same list, of the batches whose code, date, notes, lot
// or food contain the search, and how many batches match.
Result<std::vector<ProductionBatch>> list_production_batch_window(db::Connection& connection,
                                                                  ListWindow const& window);
Result<std::int64_t> count_production_batches(db::Connection& connection, ListWindow const& window);
// An id without a listed batch is the row-not-found database error.
Result<ProductionBatch> get_production_batch(db::Connection& connection, std::int64_t batch_id);
// By food name; a row whose lot or food is missing drops out.
Result<std::vector<ProductionIngredient>> get_batch_ingredients(db::Connection& connection, std::int64_t batch_id);
Result<void> delete_batch_ingredients(db::Connection& transaction, std::int64_t batch_id);
// Answers the rows removed.
Result<int> delete_production_batch(db::Connection& transaction, std::int64_t batch_id);

// Batches whose output food was made from the recipe.
Result<std::int64_t> count_recipe_productions(db::Connection& connection, std::int64_t recipe_id);
Result<void> delete_recipe(db::Connection& transaction, std::int64_t recipe_id);

// Every movement of the lot, oldest first, each labelled with the code of the
// batch, sale, quality control or recall its origin names (empty when none).
Result<std::vector<LotMovement>> get_production_lot_movements(db::Connection& connection, std::int64_t lot_id);

// The food's internal lots, dated ones first by expiry, then by number.
Result<std::vector<ProductionWarehouseLot>> get_production_warehouse_lots(db::Connection& connection,
                                                                          std::int64_t food_id);

} // namespace quorbel::own_food_repository
