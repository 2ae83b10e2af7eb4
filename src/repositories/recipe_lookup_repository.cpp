#include "repositories/recipe_lookup_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::recipe_lookup_repository {

namespace {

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
    static std::string const sql = "SELECT " + db::columns_of<FoodCategory>() + " FROM food_categories ORDER BY name";
    return connection.query<FoodCategory>(sql, db::read<FoodCategory>);
}

namespace {

constexpr char const* kIngredientFoods = R"(
        SELECT f.id AS food_id, f.name AS food_name, f.gtin, f.default_unit_of_measure_id AS unit_of_measure_id,
               um.name AS um_name, um.symbol AS um_symbol
        FROM foods f
        LEFT JOIN units_of_measure um ON um.id = f.default_unit_of_measure_id )";

// The search (?1) and the one food (?2); NULL narrows nothing.
constexpr char const* kMatchingIngredientFoods
    = " WHERE (?2 IS NULL OR f.id = ?2) AND (?1 IS NULL OR f.name LIKE ?1 ESCAPE '\\' OR f.gtin LIKE ?1 ESCAPE '\\') ";

} // namespace

Result<std::vector<IngredientFoodRow>> get_ingredient_foods(db::Connection& connection)
{
    return connection.query<IngredientFoodRow>(std::string(kIngredientFoods) + "ORDER BY f.name",
                                               db::read<IngredientFoodRow>);
}

Result<std::vector<IngredientFoodRow>> get_ingredient_food_window(db::Connection& connection, ListWindow const& window,
                                                                  std::optional<std::int64_t> food_id)
{
    return connection.query<IngredientFoodRow>(
        std::string(kIngredientFoods) + kMatchingIngredientFoods + "ORDER BY f.name, f.id LIMIT ?3 OFFSET ?4",
        db::read<IngredientFoodRow>, window.search_pattern(), food_id, window.limit, window.offset);
}

Result<std::int64_t> count_ingredient_foods(db::Connection& connection, ListWindow const& window,
                                            std::optional<std::int64_t> food_id)
{
    return db::count_rows(connection, std::string("SELECT COUNT(*) AS total FROM foods f") + kMatchingIngredientFoods,
                          window.search_pattern(), food_id);
}

} // namespace quorbel::recipe_lookup_repository
