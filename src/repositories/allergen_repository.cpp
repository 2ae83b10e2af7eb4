#include "repositories/allergen_repository.hpp"

namespace quorbel::allergen_repository {

namespace {

AllergenDto map_allergen(db::Row const& row)
{
    return AllergenDto {
        .id = row.integer("id"),
        .name = row.text("name"),
        .category = row.text("category"),
        .note = row.optional_text("note"),
    };
}

} // namespace

Result<std::vector<AllergenDto>> get_allergens(db::Connection& connection)
{
    return connection.query<AllergenDto>("SELECT id, name, category, note FROM allergens ORDER BY name", map_allergen);
}

Result<std::vector<FoodAllergenRow>> get_all_food_allergens(db::Connection& connection)
{
    return connection.query<FoodAllergenRow>(
        "SELECT fa.food_id, a.id AS allergen_id, a.name, a.category, a.note FROM food_allergens fa "
        "JOIN allergens a ON a.id = fa.allergen_id ORDER BY fa.food_id, a.id",
        [](db::Row const& row) {
            return FoodAllergenRow {
                .food_id = row.integer("food_id"),
                .allergen_id = row.integer("allergen_id"),
                .name = row.text("name"),
                .category = row.text("category"),
                .note = row.optional_text("note"),
            };
        });
}

Result<std::vector<AllergenDto>> get_allergens_by_food(db::Connection& connection, std::int64_t food_id)
{
    return connection.query<AllergenDto>("SELECT a.id, a.name, a.category, a.note FROM allergens a "
                                         "JOIN food_allergens fa ON fa.allergen_id = a.id "
                                         "WHERE fa.food_id = ? ORDER BY a.name",
                                         map_allergen, food_id);
}

} // namespace quorbel::allergen_repository
