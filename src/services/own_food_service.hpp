#pragma once

#include "db/pool.hpp"
#include "records/list_window.hpp"
#include "records/lot_records.hpp"
#include "records/own_food_records.hpp"
#include "records/row_stream.hpp"
#include "records/windowed_rows.hpp"
#include "steps/production_run.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Recipes and what is made from them. Reads need no user; recipe saves record
// the acting user as author.
namespace quorbel::own_food_service {

// How every operation refuses a recipe id that names no recipe.
using production_run::kRecipeMissing;

// Why a production cannot be undone: its output lot went further.
inline constexpr std::string_view kProductionUsedAsIngredient
    = "La produzione non può essere eliminata: il suo lotto di output è stato utilizzato come ingrediente in altre "
      "produzioni.";
inline constexpr std::string_view kProductionSold
    = "La produzione non può essere eliminata: il suo lotto di output è stato oggetto di vendita.";
inline constexpr std::string_view kProductionQualityControlled
    = "La produzione non può essere eliminata: il suo lotto di output è stato sottoposto a controllo qualità.";
inline constexpr std::string_view kProductionRecalled
    = "La produzione non può essere eliminata: il suo lotto di output è oggetto di un richiamo.";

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
Result<IngredientWindow> list_ingredient_window(db::Pool& pool, IngredientQuery const& query, ListWindow const& window);

// Deletes the recipe with its components and allergen links, unless a
// production was made from it; answers the confirmation naming it.
Result<std::string> delete_recipe(db::Pool& pool, std::int64_t recipe_id);

// Every batch with its output lot and food, newest first.
records::RowStream<ProductionBatch> list_production_batches(db::Pool& pool);
// The same list, read a window of batches at a time.
records::WindowedRows<ProductionBatch> list_production_batches_by_window(db::Pool& pool);
// One window of the history, latest recorded first, with how many batches
// match the search.
Result<ProductionHistoryWindow> list_production_batch_window(db::Pool& pool, ProductionHistoryQuery const& query,
                                                             ListWindow const& window);
// An id without a batch is a database error (row not found).
Result<ProductionDetail> get_production_batch_detail(db::Pool& pool, std::int64_t batch_id);
// Undoes a run in one transaction: gives the consumed quantities back,
// removes the batch, its output lot with its movement and placement, and
// records the deletion. Refused while the output lot was used in another
// production, sold, quality-controlled or recalled. Answers the confirmation
// naming the produced food, which stays.
Result<std::string> delete_production_batch(db::Pool& pool, std::int64_t batch_id, std::int64_t user_id);

// Any lot's movements, oldest first, each with the code of what caused it.
Result<std::vector<LotMovement>> get_production_lot_movements(db::Pool& pool, std::int64_t lot_id);

// The internal lots of one own product with their balance and state.
Result<std::vector<ProductionWarehouseLot>> get_production_warehouse_lots(db::Pool& pool, std::int64_t food_id);

} // namespace quorbel::own_food_service
