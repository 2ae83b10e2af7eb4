#include "repositories/recipe_lookup_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::recipe_lookup_repository {

namespace {

Result<std::vector<LookupRow>> get_lookup(db::Connection& connection, std::string const& table)
{
    return connection.query<LookupRow>("SELECT " + db::columns_of<LookupRow>() + " FROM " + table
                                           + " ORDER BY sort_order, name",
                                       db::read<LookupRow>);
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
    static std::string const sql = "SELECT " + db::columns_of<FoodCategory>() + " FROM food_categories ORDER BY name";
    return connection.query<FoodCategory>(sql, db::read<FoodCategory>);
}

Result<std::vector<IngredientFoodRow>> get_ingredient_foods(db::Connection& connection)
{
    return connection.query<IngredientFoodRow>(R"(
        SELECT f.id AS food_id, f.name AS food_name, f.gtin, f.default_unit_of_measure_id AS unit_of_measure_id,
               um.name AS um_name, um.symbol AS um_symbol
        FROM foods f
        LEFT JOIN units_of_measure um ON um.id = f.default_unit_of_measure_id
        ORDER BY f.name)",
                                               db::read<IngredientFoodRow>);
}

} // namespace quorbel::recipe_lookup_repository
