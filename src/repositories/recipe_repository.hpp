#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/own_food_records.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Recipes with their components and allergens. Every function runs on the
// connection it is given: a pooled one, or the caller's transaction.
namespace quorbel::recipe_repository {

// By recipe name.
Result<std::vector<RecipeRow>> get_all_recipes(db::Connection& connection);
Result<std::optional<RecipeRow>> get_recipe_by_id(db::Connection& connection, std::int64_t recipe_id);
// By food name; a component whose food row is missing drops out.
Result<std::vector<RecipeComponentRow>> get_recipe_components(db::Connection& connection, std::int64_t recipe_id);
// By allergen name; a link to a missing allergen drops out.
Result<std::vector<AllergenRef>> get_recipe_allergens(db::Connection& connection, std::int64_t recipe_id);

Result<bool> recipe_identifier_in_use(db::Connection& connection, std::string_view identifier);
// Answers the new recipe's id.
Result<std::int64_t> insert_recipe(db::WriteTransaction& transaction, RecipeDto const& recipe,
                                   std::string_view identifier, std::int64_t user_id);
// Rewrites every column but the identifier and the author; answers the number
// of rows changed.
Result<int> update_recipe(db::WriteTransaction& transaction, RecipeDto const& recipe, std::int64_t user_id);
Result<void> insert_recipe_component(db::WriteTransaction& transaction, std::int64_t recipe_id, std::int64_t food_id,
                                     double quantity);
Result<void> insert_recipe_allergen(db::WriteTransaction& transaction, std::int64_t recipe_id,
                                    std::int64_t allergen_id);
Result<void> delete_recipe_components(db::WriteTransaction& transaction, std::int64_t recipe_id);
Result<void> delete_recipe_allergens(db::WriteTransaction& transaction, std::int64_t recipe_id);

// Batches whose output food was made from the recipe.
Result<std::int64_t> count_recipe_productions(db::Connection& connection, std::int64_t recipe_id);
Result<void> delete_recipe(db::WriteTransaction& transaction, std::int64_t recipe_id);

} // namespace quorbel::recipe_repository
