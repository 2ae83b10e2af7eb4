/*
 * Stores menus and the dishes on them, and works out what each recipe costs. A menu and its dishes
 * are read and written by separate calls, so a caller wanting a full menu combines them, and one
 * replacing the dishes deletes the old ones before inserting the new. The cost query does not look
 * at menus at all: it starts from the recipes and sums their foods.
 */
#include "repositories/menu_repository.hpp"

#include "db/row_reading.hpp"
#include "ground/local_time.hpp"

namespace quorbel::menu_repository {

namespace {

std::string select_menus() { return "SELECT " + db::columns_of<Menu>() + " FROM menus "; }

// The plain join to recipe drops an item without a recipe, while the left join keeps an item
// without a category and gives it an empty category name.
constexpr char const* kItemColumns = "SELECT mi.id, mi.recipe_id, r.name AS recipe_name, mi.menu_category_id, "
                                     "COALESCE(mc.name, '') AS menu_category_name, mi.sort_order, mi.portion_price, "
                                     "mi.notes "
                                     "FROM menu_items mi "
                                     "JOIN recipe r ON r.id = mi.recipe_id "
                                     "LEFT JOIN menu_categories mc ON mc.id = mi.menu_category_id ";

} // namespace

Result<std::vector<Menu>> get_all_menus(db::Connection& connection)
{
    return connection.query<Menu>(select_menus() + "ORDER BY active DESC, name", db::read<Menu>);
}

Result<Menu> get_menu_by_id(db::Connection& connection, std::int64_t menu_id)
{
    return db::query_one<Menu>(connection, select_menus() + "WHERE id = ?", db::read<Menu>, menu_id);
}

Result<std::int64_t> create_menu(db::WriteTransaction& transaction, MenuDto const& menu, std::int64_t user_id)
{
    TRY(transaction.execute("INSERT INTO menus (name, menu_type, description, notes, valid_from, valid_to, active, "
                            "created_by) VALUES (?, ?, ?, ?, ?, ?, 1, ?)",
                            menu.name, menu.menu_type, menu.description, menu.notes, menu.valid_from, menu.valid_to,
                            user_id));
    return transaction.last_insert_id();
}

// Records who made the change and when, in UTC. The active flag is written too, so a caller must
// pass its current value to keep the menu as it is.
Result<int> update_menu(db::WriteTransaction& transaction, MenuDto const& menu, std::int64_t user_id)
{
    return transaction.execute("UPDATE menus SET name = ?, menu_type = ?, description = ?, notes = ?, "
                               "valid_from = ?, valid_to = ?, active = ?, updated_by = ?, "
                               "updated_at = ? WHERE id = ?",
                               menu.name, menu.menu_type, menu.description, menu.notes, menu.valid_from, menu.valid_to,
                               menu.active, user_id, local_time::utc_timestamp(), menu.id);
}

// Only the flag changes: the dishes stay, and so do updated_by and updated_at.
Result<int> deactivate_menu(db::WriteTransaction& transaction, std::int64_t menu_id)
{
    return transaction.execute("UPDATE menus SET active = 0 WHERE id = ?", menu_id);
}

// SQLite sorts nulls first, so dishes without a category come before the others.
Result<std::vector<MenuItem>> get_menu_items(db::Connection& connection, std::int64_t menu_id)
{
    return connection.query<MenuItem>(std::string(kItemColumns)
                                          + "WHERE mi.menu_id = ? ORDER BY mi.menu_category_id, mi.sort_order, mi.id",
                                      db::read<MenuItem>, menu_id);
}

Result<void> create_menu_item(db::WriteTransaction& transaction, std::int64_t menu_id, MenuItemDto const& item)
{
    TRY(transaction.execute("INSERT INTO menu_items (menu_id, recipe_id, menu_category_id, sort_order, "
                            "portion_price, notes) VALUES (?, ?, ?, ?, ?, ?)",
                            menu_id, item.recipe_id, item.menu_category_id, item.sort_order, item.portion_price,
                            item.notes));
    return {};
}

// Removes all the dishes of the menu in one go and succeeds when there are none. Run it in the
// same transaction as the inserts that follow, or a failure between them would leave the menu
// without dishes.
Result<void> delete_menu_items(db::WriteTransaction& transaction, std::int64_t menu_id)
{
    TRY(transaction.execute("DELETE FROM menu_items WHERE menu_id = ?", menu_id));
    return {};
}

// Each recipe becomes one group, and its cost is the sum of quantity times price. With 0.2 at 10,
// 0.5 at 4 and 3 of a food without a price, the cost is 2 + 2 + 0 = 4.0. The inner COALESCE gives
// that last food a price of 0, and the outer one gives a recipe without foods a cost of 0. The
// category and technique joins go by id; a join that matched several rows per recipe would
// multiply the sum.
Result<std::vector<DishCost>> get_dish_costs(db::Connection& connection)
{
    return connection.query<DishCost>(
        "SELECT r.id AS recipe_id, r.name, mc.name AS menu_category_name, ct.name AS technique_name, "
        "r.porzioni AS servings, r.sale_price, "
        "CAST(COALESCE(SUM(rf.food_quantity * COALESCE(f.purchase_price, 0)), 0) AS REAL) AS dish_cost "
        "FROM recipe r "
        "LEFT JOIN recipe_foods rf ON rf.recipe_id = r.id "
        "LEFT JOIN foods f ON f.id = rf.food_id "
        "LEFT JOIN menu_categories mc ON mc.id = r.categoria_menu_id "
        "LEFT JOIN cooking_techniques ct ON ct.id = r.tecnica_cottura_id "
        "GROUP BY r.id ORDER BY r.name",
        db::read<DishCost>);
}

} // namespace quorbel::menu_repository
