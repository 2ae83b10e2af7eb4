#include "repositories/allergen_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::allergen_repository {

Result<std::vector<AllergenDto>> get_allergens(db::Connection& connection)
{
    return connection.query<AllergenDto>("SELECT " + db::columns_of<AllergenDto>() + " FROM allergens ORDER BY name",
                                         db::read<AllergenDto>);
}

Result<std::vector<FoodAllergenRow>> get_all_food_allergens(db::Connection& connection)
{
    return connection.query<FoodAllergenRow>(
        "SELECT fa.food_id, a.id AS allergen_id, a.name, a.category, a.note FROM food_allergens fa "
        "JOIN allergens a ON a.id = fa.allergen_id ORDER BY fa.food_id, a.id",
        db::read<FoodAllergenRow>);
}

Result<std::vector<AllergenDto>> get_allergens_by_food(db::Connection& connection, std::int64_t food_id)
{
    return connection.query<AllergenDto>("SELECT " + db::columns_of<AllergenDto>("a")
                                             + " FROM allergens a JOIN food_allergens fa ON fa.allergen_id = a.id "
                                               "WHERE fa.food_id = ? ORDER BY a.name",
                                         db::read<AllergenDto>, food_id);
}

} // namespace quorbel::allergen_repository
