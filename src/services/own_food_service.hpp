#pragma once

#include "db/pool.hpp"
#include "records/own_food_records.hpp"
#include "repositories/production_run.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

// Recipes and what is made from them. Reads need no user; recipe saves record
// the acting user as author.
namespace quorbel::own_food_service {

// How every operation refuses a recipe id that names no recipe.
using production_run::kRecipeMissing;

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

// Makes `request.quantity` of the recipe's own product in one transaction:
// settles the product food (created on the first run, renamed on later ones),
// creates its internal lot with the output movement and, for a storage unit
// of 1 or more, its placement, records the batch and consumes the ingredient
// lots, chosen or first-expiring first. A shortfall, a bad choice of lot or
// any failure writes nothing. `user_id` is the author, `company_id` the owner
// company (producer of the food, supplier of the lot).
Result<ProductionResult> execute_production(db::Pool& pool, ProductionRequestDto const& request, std::int64_t user_id,
                                            std::int64_t company_id);

// What a run of `quantity` needs of each component and the usable lots that
// could cover it; nothing is reserved.
Result<ProductionRequirements> calculate_production_requirements(db::Pool& pool, std::int64_t recipe_id,
                                                                 double quantity);

// The internal lots of a food with what production put into them.
Result<std::vector<ProductionQcLot>> get_production_qc_lots(db::Pool& pool, std::int64_t food_id);
// Every food of own production with its lots' count, stock and next expiry.
Result<std::vector<ProductionWarehouseItem>> get_production_warehouse(db::Pool& pool);

// Every food with its unexpired usable stock, nearest expiry and allergens.
Result<std::vector<AvailableIngredient>> get_available_ingredients(db::Pool& pool);

} // namespace quorbel::own_food_service
