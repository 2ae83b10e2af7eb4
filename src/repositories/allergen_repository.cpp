/*
 * Reads the allergen reference list and the links between foods and allergens. The two reads of
 * links share one SELECT and one ORDER BY, so the filtered rows have the same shape and order as
 * the full list.
 */
#include "repositories/allergen_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::allergen_repository {

Result<std::vector<AllergenDto>> get_allergens(db::Connection& connection)
{
    return connection.query<AllergenDto>("SELECT " + db::columns_of<AllergenDto>() + " FROM allergens ORDER BY name",
                                         db::read<AllergenDto>);
}

namespace {

// The trailing space lets a WHERE clause follow directly. The inner join drops a link whose
// allergen has no row.
constexpr char const* kFoodAllergenRows = "SELECT fa.food_id, a.id AS allergen_id, a.name, a.category, a.note "
                                          "FROM food_allergens fa JOIN allergens a ON a.id = fa.allergen_id ";
constexpr char const* kFoodAllergenOrder = " ORDER BY fa.food_id, a.id";

} // namespace

Result<std::vector<FoodAllergenRow>> get_all_food_allergens(db::Connection& connection)
{
    return connection.query<FoodAllergenRow>(std::string(kFoodAllergenRows) + kFoodAllergenOrder,
                                             db::read<FoodAllergenRow>);
}

Result<std::vector<FoodAllergenRow>> get_food_allergens_of(db::Connection& connection,
                                                           std::vector<std::int64_t> const& food_ids)
{
    // The ids are bound as one JSON array, so the statement keeps one parameter for any number of
    // foods. A repeated id repeats no rows, as IN only tests membership.
    return connection.query<FoodAllergenRow>(
        std::string(kFoodAllergenRows) + "WHERE fa.food_id IN (SELECT value FROM json_each(?))" + kFoodAllergenOrder,
        db::read<FoodAllergenRow>, db::id_array(food_ids));
}

Result<std::vector<AllergenDto>> get_allergens_by_food(db::Connection& connection, std::int64_t food_id)
{
    // The columns carry the prefix `a` because the join brings in a second table whose column
    // names could clash.
    return connection.query<AllergenDto>("SELECT " + db::columns_of<AllergenDto>("a")
                                             + " FROM allergens a JOIN food_allergens fa ON fa.allergen_id = a.id "
                                               "WHERE fa.food_id = ? ORDER BY a.name",
                                         db::read<AllergenDto>, food_id);
}

} // namespace quorbel::allergen_repository
