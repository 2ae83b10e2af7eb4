#pragma once

#include "records/allergen_records.hpp"
#include "records/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

// A food as pages and LAN clients see and send it, with its allergens.
struct FoodDto {
    std::int64_t id {};
    std::string gtin;
    std::string name;
    std::int64_t default_unit_of_measure_id {};
    std::int64_t category_id {};
    std::int64_t producer_id {};
    std::string country;
    std::optional<std::string> description;
    std::optional<std::int64_t> shelf_life_days;
    std::optional<double> storage_min_temp;
    std::optional<double> storage_max_temp;
    std::optional<double> purchase_price;
    std::vector<AllergenDto> allergens;
};
QUORBEL_RECORD(FoodDto,
               (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, description,
                shelf_life_days, storage_min_temp, storage_max_temp, purchase_price, allergens))

// A window of the foods, by name: those whose barcode, name, origin,
// producer, unit or allergens contain `search`, or, for the menu's purchase
// prices (`prices`), whose name does, the only text their rows show;
// leaving out the foods of `exceptProducerId` (the owner's own products)
// when it is given.
struct FoodListQuery {
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
    std::optional<std::int64_t> exceptProducerId;
    std::optional<bool> prices;
};
QUORBEL_RECORD(FoodListQuery, (offset, limit, search, exceptProducerId, prices))

// `total` counts every matching food.
struct FoodWindow {
    std::vector<FoodDto> rows;
    std::int64_t total {};
};
QUORBEL_RECORD(FoodWindow, (rows, total))

// One row of `foods`; never sent as JSON.
struct Food {
    std::int64_t id {};
    std::optional<std::string> food_uuid;
    std::string gtin;
    std::string name;
    std::int64_t default_unit_of_measure_id {};
    std::int64_t category_id {};
    std::int64_t producer_id {};
    std::optional<std::string> description;
    std::string country;
    std::optional<std::int64_t> shelf_life_days;
    std::optional<double> storage_min_temp;
    std::optional<double> storage_max_temp;
    std::int64_t internal_production {};
    std::optional<double> purchase_price;
    std::int64_t active {};
    std::string created_at;
    std::int64_t created_by {};
    std::optional<std::int64_t> source_recipe_id;

    // The food as JSON, with no allergens yet.
    FoodDto dto() const
    {
        return {
            .id = id,
            .gtin = gtin,
            .name = name,
            .default_unit_of_measure_id = default_unit_of_measure_id,
            .category_id = category_id,
            .producer_id = producer_id,
            .country = country,
            .description = description,
            .shelf_life_days = shelf_life_days,
            .storage_min_temp = storage_min_temp,
            .storage_max_temp = storage_max_temp,
            .purchase_price = purchase_price,
            .allergens = {},
        };
    }
};
QUORBEL_RECORD(Food,
               (id, food_uuid, gtin, name, default_unit_of_measure_id, category_id, producer_id, description, country,
                shelf_life_days, storage_min_temp, storage_max_temp, internal_production, purchase_price, active,
                created_at, created_by, source_recipe_id))

// The values of a food of own production about to be created from a recipe.
struct NewOwnFood {
    std::string gtin;
    std::string name;
    std::int64_t default_unit_of_measure_id {};
    std::int64_t category_id {};
    std::int64_t producer_id {};
    std::optional<std::string> description;
    std::optional<std::int64_t> shelf_life_days;
    std::optional<double> storage_min_temp;
    std::optional<double> storage_max_temp;
    std::int64_t created_by {};
    std::int64_t source_recipe_id {};
};

// The body of PUT /api/foods/{id}/purchase-price; no price clears it.
struct UpdateFoodPurchasePriceBody {
    std::optional<double> purchase_price;
};
QUORBEL_RECORD(UpdateFoodPurchasePriceBody, (purchase_price))

// Their JSON is read and written by code compiled once, in food_records.cpp.
#define QUORBEL_FOOD_RECORDS FoodDto, FoodListQuery, FoodWindow, Food, UpdateFoodPurchasePriceBody
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_FOOD_RECORDS)

} // namespace quorbel
