/*
 * Reads the reference lists for recipes. The process lookups share one query that differs only in
 * its table, while the food categories have their own. The ingredient foods are described once in
 * ingredient_list, from which the full read, the window and the count each derive their SQL, so
 * the three agree on which foods match. Whoever runs those statements must bind the search first
 * and the food filter second.
 */
#include "repositories/recipe_lookup_repository.hpp"

#include "db/row_reading.hpp"

#include <array>

namespace quorbel::recipe_lookup_repository {

namespace {

// SQL cannot bind a table name as a parameter, so it is joined into the text; pass only names
// fixed in the code, as the callers below do. Every such table needs the columns of LookupRow,
// sort_order and name among them.
Result<std::vector<LookupRow>> get_lookup(db::Connection& connection, std::string const& table)
{
    return connection.query<LookupRow>(
        "SELECT " + db::columns_of<LookupRow>() + " FROM " + table + " ORDER BY sort_order, name", db::read<LookupRow>);
}

} // namespace

Result<std::vector<LookupRow>> get_cooking_types(db::Connection& connection)
{
    return get_lookup(connection, "cooking_types");
}

Result<std::vector<LookupRow>> get_menu_categories(db::Connection& connection)
{
    return get_lookup(connection, "menu_categories");
}

Result<std::vector<LookupRow>> get_cooking_techniques(db::Connection& connection)
{
    return get_lookup(connection, "cooking_techniques");
}

Result<std::vector<FoodCategory>> get_food_categories(db::Connection& connection)
{
    // The column list is derived from the record, so a field added to FoodCategory is also
    // selected and must exist in the table.
    static std::string const sql = "SELECT " + db::columns_of<FoodCategory>() + " FROM food_categories ORDER BY name";
    return connection.query<FoodCategory>(sql, db::read<FoodCategory>);
}

namespace {

// The ingredients as the recipe form's table shows them; the search looks
// at the name and the barcode only. The nearest expiry and the stock come
// from the foods' lots afterwards (own_food_service).
constexpr std::array kIngredientColumns {
    db::ListColumn { .heading = "nome", .kind = db::CellKind::text, .source = "f.name" },
    db::ListColumn { .heading = "lotin-food-in-list-barcode-th", .kind = db::CellKind::text, .source = "f.gtin" },
    db::ListColumn {
        .heading = "lotin-food-in-list-um-th", .kind = db::CellKind::text, .source = "um.symbol", .searched = false },
};

} // namespace

// Every food with its default unit; the filter ?2 keeps one food.
db::ListDescription const ingredient_list {
    .record = "f.id AS food_id, f.name AS food_name, f.gtin, f.default_unit_of_measure_id AS unit_of_measure_id, "
              "um.name AS um_name, um.symbol AS um_symbol",
    .from = "FROM foods f LEFT JOIN units_of_measure um ON um.id = f.default_unit_of_measure_id",
    .columns = kIngredientColumns,
    .filters = "?2 IS NULL OR f.id = ?2",
    .order = "ORDER BY f.name, f.id",
    .next_parameter = 3,
};

Result<std::vector<IngredientFoodRow>> get_ingredient_foods(db::Connection& connection)
{
    // The two nulls below fill ?1, the search, and ?2, the food. With ?2 null the filter is true
    // for every food, so nothing is left out.
    static std::string const sql = db::rows_sql(ingredient_list);
    return connection.query<IngredientFoodRow>(sql, db::read<IngredientFoodRow>, nullptr, nullptr);
}

Result<std::vector<IngredientFoodRow>> get_ingredient_food_window(db::Connection& connection, ListWindow const& window,
                                                                  std::optional<std::int64_t> food_id)
{
    // The values are bound in the order of their numbers: search ?1, food ?2, then limit and
    // offset from ?3 on, where next_parameter starts. An empty `food_id` binds null and turns the
    // filter off; 12 keeps food 12 alone, and only if it matches the search as well.
    static std::string const sql = db::window_sql(ingredient_list);
    return connection.query<IngredientFoodRow>(sql, db::read<IngredientFoodRow>, window.search_pattern(), food_id,
                                               window.limit, window.offset);
}

Result<std::int64_t> count_ingredient_foods(db::Connection& connection, ListWindow const& window,
                                            std::optional<std::int64_t> food_id)
{
    // Takes the same search and food as the window but no limit or offset. Pass both functions the
    // same values, or the total will not belong to the rows shown.
    static std::string const sql = db::count_sql(ingredient_list);
    return db::count_rows(connection, sql, window.search_pattern(), food_id);
}

} // namespace quorbel::recipe_lookup_repository
