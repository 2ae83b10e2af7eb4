#pragma once

#include "db/pool.hpp"
#include "records/own_food_records.hpp"

#include <cstdint>
#include <vector>

// Recipes and what is made from them. Reads need no user; recipe saves record
// the acting user as author.
namespace quorbel::own_food_service {

Result<RecipeProcessLookups> get_recipe_process_lookups(db::Pool& pool);
Result<std::vector<FoodCategory>> get_food_categories(db::Pool& pool);

// By recipe name, each with its components, allergens and named process
// parameters.
Result<std::vector<Recipe>> get_recipes(db::Pool& pool);
// An unknown id is refused with "La ricetta specificata non esiste".
Result<Recipe> get_recipe_by_id(db::Pool& pool, std::int64_t recipe_id);

// Both answer the recipe as saved, read back inside the saving transaction.
// Creation ignores `recipe.id`; an update replaces the components and
// allergens with the record's lists.
Result<Recipe> create_recipe(db::Pool& pool, RecipeDto const& recipe, std::int64_t user_id);
Result<Recipe> update_recipe(db::Pool& pool, RecipeDto const& recipe, std::int64_t user_id);

} // namespace quorbel::own_food_service
