#pragma once

#include "records/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

// One dish of a menu as sent; a key `id` from the page is ignored.
struct MenuItemDto {
    std::int64_t recipe_id {};
    std::int64_t menu_category_id {};
    std::int64_t sort_order {};
    std::optional<double> portion_price;
    std::optional<std::string> notes;
};
QUORBEL_RECORD(MenuItemDto, (recipe_id, menu_category_id, sort_order, portion_price, notes))

// A menu as sent for creation (which ignores `id` and `active`) and update.
struct MenuDto {
    std::int64_t id {};
    std::string name;
    std::string menu_type;
    std::optional<std::string> description;
    std::optional<std::string> notes;
    std::optional<std::string> valid_from;
    std::optional<std::string> valid_to;
    std::int64_t active {};
    std::vector<MenuItemDto> items;
};
QUORBEL_RECORD(MenuDto, (id, name, menu_type, description, notes, valid_from, valid_to, active, items))

struct MenuItem {
    std::int64_t id {};
    std::int64_t recipe_id {};
    std::string recipe_name;
    std::int64_t menu_category_id {};
    // Empty when the category row is missing.
    std::string menu_category_name;
    std::int64_t sort_order {};
    std::optional<double> portion_price;
    std::optional<std::string> notes;
};
QUORBEL_RECORD(MenuItem,
               (id, recipe_id, recipe_name, menu_category_id, menu_category_name, sort_order, portion_price, notes))

// A menu with its dishes. The repository reads the menu rows with no dishes;
// the service adds them.
struct Menu {
    std::int64_t id {};
    std::string name;
    std::string menu_type;
    std::optional<std::string> description;
    std::optional<std::string> notes;
    std::optional<std::string> valid_from;
    std::optional<std::string> valid_to;
    std::int64_t active {};
    std::string created_at;
    std::vector<MenuItem> items;
};
QUORBEL_RECORD(Menu, (id, name, menu_type, description, notes, valid_from, valid_to, active, created_at, items))

// One row of the cost query: a recipe with what one yield of it costs.
struct DishCost {
    std::int64_t recipe_id {};
    std::string name;
    std::optional<std::string> menu_category_name;
    std::optional<std::string> technique_name;
    std::optional<std::int64_t> servings;
    std::optional<double> dish_cost;
    std::optional<double> sale_price;
};
QUORBEL_RECORD(DishCost, (recipe_id, name, menu_category_name, technique_name, servings, dish_cost, sale_price))

// A dish as clients see it; money is unrounded and the margin is per serving.
struct DishWithCost {
    std::int64_t recipe_id {};
    std::string name;
    std::optional<std::string> menu_category_name;
    std::optional<std::string> technique_name;
    std::optional<std::int64_t> servings;
    double dish_cost {};
    double cost_per_serv {};
    std::optional<double> sale_price;
    std::optional<double> final_price;
    std::optional<double> margin;
};
QUORBEL_RECORD(DishWithCost,
               (recipe_id, name, menu_category_name, technique_name, servings, dish_cost, cost_per_serv, sale_price,
                final_price, margin))

// One dish of a production plan; no expiration date means the recipe's
// shelf life decides it.
struct ProduceDishDto {
    std::int64_t recipe_id {};
    double quantity {};
    std::string food_type;
    std::optional<std::string> expiration_date;
};
QUORBEL_RECORD(ProduceDishDto, (recipe_id, quantity, food_type, expiration_date))

// Their JSON is read and written by code compiled once, in gastronomy_records.cpp.
#define QUORBEL_GASTRONOMY_RECORDS MenuItemDto, MenuDto, MenuItem, Menu, DishCost, DishWithCost, ProduceDishDto
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_GASTRONOMY_RECORDS)

} // namespace quorbel
