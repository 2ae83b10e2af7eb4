#pragma once

#include "records/record.hpp"
#include "records/list_window.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

// One entry of a recipe reference list (cooking types, menu categories,
// cooking techniques).
struct LookupRow {
    std::int64_t id {};
    std::string name;
    std::optional<std::string> description;
    std::int64_t sort_order {};
};
QUORBEL_RECORD(LookupRow, (id, name, description, sort_order))

struct LookupItem {
    std::int64_t id {};
    std::string name;
};
QUORBEL_RECORD(LookupItem, (id, name))

struct RecipeProcessLookups {
    std::vector<LookupItem> cooking_types;
    std::vector<LookupItem> menu_categories;
    std::vector<LookupItem> cooking_techniques;
};
QUORBEL_RECORD(RecipeProcessLookups, (cooking_types, menu_categories, cooking_techniques))

struct FoodCategory {
    std::int64_t id {};
    std::string name;
    std::optional<std::string> description;
};
QUORBEL_RECORD(FoodCategory, (id, name, description))

// The process parameters travel under the Italian names of their columns.
struct RecipeProcessParamsDto {
    std::optional<double> maturazione_ore;
    std::optional<double> pastorizzazione_celsius;
    std::optional<double> idratazione_percentuale;
    std::optional<double> lievitazione_ore;
    std::optional<double> temperatura_forno_celsius;
    std::optional<std::int64_t> tipo_cottura_id;
    std::optional<std::int64_t> porzioni;
    std::optional<std::int64_t> categoria_menu_id;
    std::optional<std::int64_t> tecnica_cottura_id;
};
QUORBEL_RECORD(RecipeProcessParamsDto,
               (maturazione_ore, pastorizzazione_celsius, idratazione_percentuale, lievitazione_ore,
                temperatura_forno_celsius, tipo_cottura_id, porzioni, categoria_menu_id, tecnica_cottura_id))

// `unit_of_measure_id` must be sent but is not stored: a component is always
// meant in its food's default unit.
struct RecipeComponentDto {
    std::int64_t food_id {};
    double quantity {};
    std::int64_t unit_of_measure_id {};
};
QUORBEL_RECORD(RecipeComponentDto, (food_id, quantity, unit_of_measure_id))

// A recipe as the pages and LAN clients send it; creation ignores `id`.
struct RecipeDto {
    std::int64_t id {};
    std::string name;
    std::string gtin;
    std::int64_t default_unit_of_measure_id {};
    std::optional<std::string> description;
    std::optional<std::int64_t> shelf_life_days;
    std::optional<double> storage_min_temp;
    std::optional<double> storage_max_temp;
    std::optional<double> sale_price;
    std::vector<RecipeComponentDto> components;
    std::vector<std::int64_t> allergen_ids;
    std::optional<RecipeProcessParamsDto> process_params;
};
QUORBEL_RECORD(RecipeDto,
               (id, name, gtin, default_unit_of_measure_id, description, shelf_life_days, storage_min_temp,
                storage_max_temp, sale_price, components, allergen_ids, process_params))

// One row of `recipe` with the name and symbol of its unit ("" when the unit
// row is missing).
struct RecipeRow {
    std::int64_t id {};
    std::string identifier;
    std::string name;
    std::string gtin;
    std::int64_t default_unit_of_measure_id {};
    std::optional<std::string> description;
    std::optional<std::int64_t> shelf_life_days;
    std::optional<double> storage_min_temp;
    std::optional<double> storage_max_temp;
    std::optional<double> sale_price;
    std::string um_name;
    std::string um_symbol;
    RecipeProcessParamsDto process;
};
QUORBEL_RECORD(RecipeRow,
               (id, identifier, name, gtin, default_unit_of_measure_id, description, shelf_life_days, storage_min_temp,
                storage_max_temp, sale_price, um_name, um_symbol, process))

// One component with its food; the unit is the food's default one.
struct RecipeComponentRow {
    std::int64_t id {};
    std::int64_t recipe_id {};
    std::int64_t food_id {};
    double food_quantity {};
    std::string food_name;
    std::string gtin;
    std::int64_t default_unit_of_measure_id {};
    std::optional<std::string> um_name;
    std::optional<std::string> um_symbol;
};
QUORBEL_RECORD(RecipeComponentRow,
               (id, recipe_id, food_id, food_quantity, food_name, gtin, default_unit_of_measure_id, um_name, um_symbol))

struct AllergenRef {
    std::int64_t allergen_id {};
    std::string name;
};
QUORBEL_RECORD(AllergenRef, (allergen_id, name))

struct RecipeComponent {
    std::int64_t food_id {};
    std::string food_name;
    std::string gtin;
    double quantity {};
    std::int64_t unit_of_measure_id {};
    std::string um_name;
    std::string um_symbol;
};
QUORBEL_RECORD(RecipeComponent, (food_id, food_name, gtin, quantity, unit_of_measure_id, um_name, um_symbol))

struct RecipeProcessParams {
    std::optional<double> maturazione_ore;
    std::optional<double> pastorizzazione_celsius;
    std::optional<double> idratazione_percentuale;
    std::optional<double> lievitazione_ore;
    std::optional<double> temperatura_forno_celsius;
    std::optional<std::int64_t> tipo_cottura_id;
    std::optional<std::string> tipo_cottura_name;
    std::optional<std::int64_t> porzioni;
    std::optional<std::int64_t> categoria_menu_id;
    std::optional<std::string> categoria_menu_name;
    std::optional<std::int64_t> tecnica_cottura_id;
    std::optional<std::string> tecnica_cottura_name;
};
QUORBEL_RECORD(RecipeProcessParams,
               (maturazione_ore, pastorizzazione_celsius, idratazione_percentuale, lievitazione_ore,
                temperatura_forno_celsius, tipo_cottura_id, tipo_cottura_name, porzioni, categoria_menu_id,
                categoria_menu_name, tecnica_cottura_id, tecnica_cottura_name))

// A recipe as the back end answers it.
struct Recipe {
    std::int64_t id {};
    std::string name;
    std::string gtin;
    std::int64_t default_unit_of_measure_id {};
    std::string um_name;
    std::string um_symbol;
    std::optional<std::string> description;
    std::optional<std::int64_t> shelf_life_days;
    std::optional<double> storage_min_temp;
    std::optional<double> storage_max_temp;
    std::optional<double> sale_price;
    std::vector<RecipeComponent> components;
    std::vector<AllergenRef> allergens;
    RecipeProcessParams process_params;
};
QUORBEL_RECORD(Recipe,
               (id, name, gtin, default_unit_of_measure_id, um_name, um_symbol, description, shelf_life_days,
                storage_min_temp, storage_max_temp, sale_price, components, allergens, process_params))

} // namespace quorbel

namespace quorbel {

// One lot chosen for an ingredient; a `lot_id` below 1 chooses none.
struct ProductionIngredientDto {
    std::int64_t food_id {};
    double quantity {};
    std::int64_t lot_id {};
};
QUORBEL_RECORD(ProductionIngredientDto, (food_id, quantity, lot_id))

struct ProductionRequestDto {
    std::int64_t recipe_id {};
    // "semilavorato" makes a semi-finished product; anything else a finished one.
    std::string food_type;
    // Blank means the recipe's name.
    std::string food_name;
    double quantity {};
    std::int64_t unit_of_measure_id {};
    std::string production_date;
    std::string expiration_date;
    // Read but not used: an own lot always starts active.
    std::int64_t status_id {};
    // Below 1: the output is placed in no storage unit.
    std::int64_t storage_unit_id {};
    bool manual_lot_selection {};
    std::vector<ProductionIngredientDto> selected_lots;
    // The number the form showed and the user may already have written on
    // the product; none lets the run make one. Tablets that send the request
    // as an array of its first 11 values leave this and the next out.
    records::AppendedField<std::optional<std::string>> lot_number;
    // The user was asked and agreed to use chosen lots that expired before
    // the production date; without it such a lot is refused.
    records::AppendedField<bool> expired_lots_confirmed;
};
QUORBEL_RECORD(ProductionRequestDto,
               (recipe_id, food_type, food_name, quantity, unit_of_measure_id, production_date, expiration_date,
                status_id, storage_unit_id, manual_lot_selection, selected_lots, lot_number, expired_lots_confirmed))

struct UsedIngredient {
    std::int64_t food_id {};
    std::string food_name;
    std::int64_t lot_id {};
    std::string lot_number;
    double quantity {};
    std::int64_t unit_of_measure_id {};
    std::string um_symbol;
};
QUORBEL_RECORD(UsedIngredient, (food_id, food_name, lot_id, lot_number, quantity, unit_of_measure_id, um_symbol))

struct ProductionResult {
    std::int64_t batch_id {};
    std::string batch_code;
    std::int64_t output_lot_id {};
    std::string output_lot_number;
    std::string food_name;
    double quantity {};
    std::string production_date;
    std::string expiration_date;
    std::int64_t storage_unit_id {};
    std::vector<UsedIngredient> used_ingredients;
};
QUORBEL_RECORD(ProductionResult,
               (batch_id, batch_code, output_lot_id, output_lot_number, food_name, quantity, production_date,
                expiration_date, storage_unit_id, used_ingredients))

struct AvailableLot {
    std::int64_t lot_id {};
    std::string lot_number;
    std::optional<std::string> expiration_date;
    double quantity_available {};
};
QUORBEL_RECORD(AvailableLot, (lot_id, lot_number, expiration_date, quantity_available))

struct IngredientRequirement {
    std::int64_t food_id {};
    std::string food_name;
    std::int64_t unit_of_measure_id {};
    std::string um_symbol;
    double quantity_per_unit {};
    double quantity_needed {};
    double quantity_available {};
    std::vector<AvailableLot> available_lots;
};
QUORBEL_RECORD(IngredientRequirement,
               (food_id, food_name, unit_of_measure_id, um_symbol, quantity_per_unit, quantity_needed,
                quantity_available, available_lots))

struct ProductionRequirements {
    std::int64_t recipe_id {};
    std::string food_name;
    double quantity {};
    std::int64_t unit_of_measure_id {};
    std::vector<IngredientRequirement> ingredients;
};
QUORBEL_RECORD(ProductionRequirements, (recipe_id, food_name, quantity, unit_of_measure_id, ingredients))

// The query of GET /api/own-foods/production/requirements.
struct RequirementsQuery {
    std::int64_t recipe_id {};
    double quantity {};
};
QUORBEL_RECORD(RequirementsQuery, (recipe_id, quantity))

// A food offered as a recipe ingredient, with its unexpired usable stock.
struct AvailableIngredient {
    std::int64_t food_id {};
    std::string food_name;
    std::string gtin;
    std::optional<std::string> nearest_expiration_date;
    double quantity_available {};
    bool is_expired {};
    std::int64_t unit_of_measure_id {};
    std::string um_name;
    std::string um_symbol;
    std::vector<AllergenRef> allergens;
};
QUORBEL_RECORD(AvailableIngredient,
               (food_id, food_name, gtin, nearest_expiration_date, quantity_available, is_expired, unit_of_measure_id,
                um_name, um_symbol, allergens))

// A window of the ingredients by food name: those whose name or barcode
// contain `search`, or only the food `foodId` when it is given.
struct IngredientQuery {
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
    std::optional<std::int64_t> foodId;
};
QUORBEL_RECORD(IngredientQuery, (offset, limit, search, foodId))

// `total` counts every matching food.
struct IngredientWindow {
    std::vector<AvailableIngredient> rows;
    std::int64_t total {};
};
QUORBEL_RECORD(IngredientWindow, (rows, total))

// A lot of own production with what production put into it, whatever its
// stock, status or expiry, for choosing the lot of a quality control.
struct ProductionQcLot {
    std::int64_t lot_id {};
    std::string lot_number;
    std::optional<std::string> expiration_date;
    // The sum of its "production_output" movements, rounded to 2 decimals.
    double produced {};
    std::optional<std::string> um_symbol;
};
QUORBEL_RECORD(ProductionQcLot, (lot_id, lot_number, expiration_date, produced, um_symbol))

// A food with lots of own production and their stock.
struct ProductionWarehouseItem {
    std::int64_t food_id {};
    std::string gtin;
    std::string food_name;
    std::int64_t unit_of_measure_id {};
    std::optional<std::string> um_symbol;
    std::optional<std::string> food_category;
    // Every internal lot, whatever its balance or status.
    std::int64_t lots_count {};
    double total_quantity {};
    // The earliest expiry among the lots that still hold stock.
    std::optional<std::string> next_expiration;
};
QUORBEL_RECORD(ProductionWarehouseItem,
               (food_id, gtin, food_name, unit_of_measure_id, um_symbol, food_category, lots_count, total_quantity,
                next_expiration))

// A food with its default unit; the unit's texts are missing when no unit row
// matches.
struct IngredientFoodRow {
    std::int64_t food_id {};
    std::string food_name;
    std::string gtin;
    std::int64_t unit_of_measure_id {};
    std::optional<std::string> um_name;
    std::optional<std::string> um_symbol;
};
QUORBEL_RECORD(IngredientFoodRow, (food_id, food_name, gtin, unit_of_measure_id, um_name, um_symbol))

// One production batch with its output lot and food, as the history lists it.
struct ProductionBatch {
    std::int64_t batch_id {};
    std::string batch_code;
    std::string production_date;
    std::int64_t food_id {};
    std::string food_name;
    std::optional<std::string> food_gtin;
    std::int64_t output_lot_id {};
    std::string output_lot_number;
    std::optional<double> output_quantity;
    std::optional<std::string> output_expiration_date;
    std::optional<std::string> um_symbol;
    std::optional<std::string> notes;
    std::string created_at;
};
QUORBEL_RECORD(ProductionBatch,
               (batch_id, batch_code, production_date, food_id, food_name, food_gtin, output_lot_id, output_lot_number,
                output_quantity, output_expiration_date, um_symbol, notes, created_at))

// How the production history is asked for: a window (see list_window.hpp).
struct ProductionHistoryQuery {
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
};
QUORBEL_RECORD(ProductionHistoryQuery, (offset, limit, search))

// One window of the history, latest recorded first, with the count of the
// matching batches.
struct ProductionHistoryWindow : WindowCount {
    std::vector<ProductionBatch> rows;
};
QUORBEL_RECORD(ProductionHistoryWindow, (rows, total))

// One lot a batch consumed; the unit is the one the batch recorded.
struct ProductionIngredient {
    std::int64_t source_lot_id {};
    std::string lot_number;
    std::int64_t food_id {};
    std::string food_name;
    double quantity {};
    std::string um_symbol;
};
QUORBEL_RECORD(ProductionIngredient, (source_lot_id, lot_number, food_id, food_name, quantity, um_symbol))

struct ProductionDetail {
    ProductionBatch batch;
    std::vector<ProductionIngredient> ingredients;
};
QUORBEL_RECORD(ProductionDetail, (batch, ingredients))

// One stock movement of a lot with the code of the record that caused it.
struct LotMovement {
    std::int64_t id {};
    std::int64_t lot_id {};
    std::string movement_type;
    double quantity {};
    std::string movement_date;
    std::optional<std::string> notes;
    std::optional<std::string> um_symbol;
    std::string origin_label;
};
QUORBEL_RECORD(LotMovement, (id, lot_id, movement_type, quantity, movement_date, notes, um_symbol, origin_label))

struct ProductionWarehouseLot {
    std::int64_t lot_id {};
    std::string lot_number;
    std::optional<std::string> expiration_date;
    double available {};
    std::optional<std::string> um_symbol;
    // 0 or 1, travelling as a number.
    std::int64_t recalled {};
    std::int64_t status_id {};
    std::optional<std::string> status_code;
};
QUORBEL_RECORD(ProductionWarehouseLot,
               (lot_id, lot_number, expiration_date, available, um_symbol, recalled, status_id, status_code))

// Their JSON is read and written by code compiled once, in own_food_records.cpp.
#define QUORBEL_OWN_FOOD_RECORDS                                                                                       \
    LookupRow, LookupItem, RecipeProcessLookups, FoodCategory, RecipeProcessParamsDto, RecipeComponentDto, RecipeDto,  \
        RecipeRow, RecipeComponentRow, AllergenRef, RecipeComponent, RecipeProcessParams, Recipe,                      \
        ProductionIngredientDto, ProductionRequestDto, UsedIngredient, ProductionResult, AvailableLot,                 \
        IngredientRequirement, ProductionRequirements, RequirementsQuery, AvailableIngredient, IngredientQuery,        \
        IngredientWindow, ProductionQcLot, ProductionWarehouseItem, IngredientFoodRow, ProductionBatch,                \
        ProductionHistoryQuery, ProductionHistoryWindow, ProductionIngredient, ProductionDetail, LotMovement,          \
        ProductionWarehouseLot
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_OWN_FOOD_RECORDS)

} // namespace quorbel
