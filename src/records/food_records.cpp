/*
 * FoodDto travels both ways as JSON, while windows are only written and Food does neither.
 */
#include "records/food_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(FoodDto, FoodListQuery, UpdateFoodPurchasePriceBody)
QUORBEL_JSON_WRITTEN_HERE(FoodDto, FoodWindow)

} // namespace quorbel
