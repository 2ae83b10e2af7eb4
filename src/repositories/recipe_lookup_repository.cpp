#include "repositories/recipe_lookup_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::recipe_lookup_repository {

namespace {

LookupRow map_lookup(db::Row const& row)
{
    return LookupRow {
        .id = row.integer("id"),
        .name = row.text("name"),
        .description = row.optional_text("description"),
        .sort_order = row.integer("sort_order"),
    };
}

Result<std::vector<LookupRow>> get_lookup(db::Connection& connection, std::string const& table)
{
    return connection.query<LookupRow>("SELECT id, name, description, sort_order FROM " + table
                                            + " ORDER BY sort_order, name",
                                        map_lookup);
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
    return connection.query<FoodCategory>("SELECT id, name, description FROM food_categories ORDER BY name",
                                          [](db::Row const& row) {
                                              return FoodCategory { .id = row.integer("id"),
                                                                    .name = row.text("name"),
                                                                    .description = row.optional_text("description") };
                                          });
}

Result<std::vector<IngredientFoodRow>> get_ingredient_foods(db::Connection& connection)
{
    return connection.query<IngredientFoodRow>(R"(
        SELECT f.id, f.name, f.gtin, f.default_unit_of_measure_id, um.name AS um_name, um.symbol AS um_symbol
        FROM foods f
        LEFT JOIN units_of_measure um ON um.id = f.default_unit_of_measure_id
        ORDER BY f.name)",
                                               [](db::Row const& row) {
                                                   return IngredientFoodRow {
                                                       .food_id = row.integer("id"),
                                                       .food_name = row.text("name"),
                                                       .gtin = row.text("gtin"),
                                                       .unit_of_measure_id = row.integer("default_unit_of_measure_id"),
                                                       .um_name = row.optional_text("um_name"),
                                                       .um_symbol = row.optional_text("um_symbol"),
                                                   };
                                               });
}

} // namespace quorbel::recipe_lookup_repository
