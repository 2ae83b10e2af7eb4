#pragma once

#include "db/connection.hpp"
#include "records/gastronomy_records.hpp"

#include <cstdint>
#include <vector>

// Menus, their dishes and the cost of every recipe as a dish. Writes take the
// caller's transaction.
namespace quorbel::menu_repository {

// Active menus first, then by name; the menus come without their dishes.
Result<std::vector<Menu>> get_all_menus(db::Connection& connection);
// No such menu fails as a row not found.
Result<Menu> get_menu_by_id(db::Connection& connection, std::int64_t menu_id);
// The new menu is active whatever `menu.active` says.
Result<std::int64_t> create_menu(db::WriteTransaction& transaction, MenuDto const& menu, std::int64_t user_id);
// The number of rows changed: 0 when no menu has `menu.id`.
Result<int> update_menu(db::WriteTransaction& transaction, MenuDto const& menu, std::int64_t user_id);
Result<int> deactivate_menu(db::WriteTransaction& transaction, std::int64_t menu_id);

// By course, then order number, then id; a dish whose recipe is gone is left
// out.
Result<std::vector<MenuItem>> get_menu_items(db::Connection& connection, std::int64_t menu_id);
Result<void> create_menu_item(db::WriteTransaction& transaction, std::int64_t menu_id, MenuItemDto const& item);
Result<void> delete_menu_items(db::WriteTransaction& transaction, std::int64_t menu_id);

// Every recipe by name with the cost of its components at the foods' current
// purchase prices; a food without a price adds nothing.
Result<std::vector<DishCost>> get_dish_costs(db::Connection& connection);

} // namespace quorbel::menu_repository
