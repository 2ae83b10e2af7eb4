#pragma once

#include "db/pool.hpp"
#include "records/gastronomy_records.hpp"
#include "records/own_food_records.hpp"

#include <cstdint>
#include <optional>
#include <vector>

// The catering side of own production: menus composed from recipes, what each
// recipe costs as a dish, and plans of several dishes produced at once.
namespace quorbel::gastronomy_service {

// Every menu, active ones first, each with its dishes.
Result<std::vector<Menu>> get_menus(db::Pool& pool);
// An unknown id fails as a database read.
Result<Menu> get_menu_by_id(db::Pool& pool, std::int64_t menu_id);
// Both answer the menu as saved, read back inside the saving transaction,
// with one audit row each. An update replaces the dishes with the record's.
Result<Menu> create_menu(db::Pool& pool, MenuDto const& menu, std::int64_t user_id);
Result<Menu> update_menu(db::Pool& pool, MenuDto const& menu, std::int64_t user_id);
// Menus are never removed: this only marks one inactive, keeping its dishes.
Result<void> deactivate_menu(db::Pool& pool, std::int64_t menu_id, std::int64_t user_id);
Result<void> validate_menu(MenuDto const& menu);

// Every recipe by name with its cost, cost per serving and margin per serving.
Result<std::vector<DishWithCost>> list_dishes_with_cost(db::Pool& pool);
// No price clears it. A negative or non-finite price would make every dish
// cost wrong, so it is refused and nothing is written; a food id that names
// no food changes nothing and is no error.
Result<void> update_food_purchase_price(db::Pool& pool, std::int64_t food_id, std::optional<double> purchase_price);

// One production run per dish, first-expiring lots first and no storage unit,
// in the order given. The whole plan is one transaction: when one dish
// cannot be made, none is, and the error names that dish.
Result<std::vector<ProductionResult>> produce_dishes(db::Pool& pool, std::vector<ProduceDishDto> const& items,
                                                     std::int64_t user_id, std::int64_t company_id);

} // namespace quorbel::gastronomy_service
