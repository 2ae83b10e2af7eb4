/*
 * Compiles once the JSON code for recipes, production runs and their stock, with requests on the
 * read list and answers on the written one.
 */
#include "records/own_food_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

// RecipeDto holds the two records before it and ProductionRequestDto holds
// ProductionIngredientDto, so the nested records are listed too.
QUORBEL_JSON_READ_HERE(RecipeProcessParamsDto, RecipeComponentDto, RecipeDto, ProductionIngredientDto,
                       ProductionRequestDto, IngredientQuery, ProductionHistoryQuery)
QUORBEL_JSON_WRITTEN_HERE(LookupItem, RecipeProcessLookups, FoodCategory, AllergenRef, RecipeComponent,
                          RecipeProcessParams, Recipe, UsedIngredient, ProductionResult, AvailableLot,
                          IngredientRequirement, ProductionRequirements, AvailableIngredient, IngredientWindow,
                          ProductionQcLot, ProductionWarehouseItem, ProductionBatch, ProductionHistoryWindow,
                          ProductionIngredient, ProductionDetail, LotMovement, ProductionWarehouseLot)

} // namespace quorbel
