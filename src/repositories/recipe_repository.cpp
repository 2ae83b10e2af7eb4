/*
 * Stores recipes with their components and allergens, and reads them back. A recipe's own columns
 * are written through one helper that hands the values to both the insert and the update, which
 * fixes their order in one place. Components and allergens sit in tables of their own with
 * separate insert and delete functions, so saving or deleting a whole recipe takes several calls,
 * which belong in one transaction.
 */
#include "repositories/recipe_repository.hpp"

#include "db/row_reading.hpp"
#include "ground/local_time.hpp"

namespace quorbel::recipe_repository {

namespace {

// Ends after the joins so that each reader can add its own WHERE or ORDER BY. The LEFT JOIN keeps
// a recipe without a unit, and COALESCE turns its missing unit name and symbol into empty text.
constexpr char const* kRecipeColumns = R"(
    SELECT r.id, r.identifier, r.name, r.gtin, r.default_unit_of_measure_id, r.description, r.shelf_life_days,
           r.storage_min_temp, r.storage_max_temp, r.sale_price,
           COALESCE(um.name, '') AS um_name, COALESCE(um.symbol, '') AS um_symbol,
           r.maturazione_ore, r.pastorizzazione_celsius, r.idratazione_percentuale, r.lievitazione_ore,
           r.temperatura_forno_celsius, r.tipo_cottura_id, r.porzioni, r.categoria_menu_id, r.tecnica_cottura_id
    FROM recipe r
    LEFT JOIN units_of_measure um ON um.id = r.default_unit_of_measure_id
)";

// The recipe's own columns in the order of both the INSERT and the UPDATE.
template <class Write>
auto with_recipe_values(RecipeDto const& recipe, Write write)
{
    // A recipe without process parameters is written with the values of a default-made
    // RecipeProcessParamsDto. An update therefore overwrites the stored process columns in that
    // case and does not keep them.
    auto const process = recipe.process_params.value_or(RecipeProcessParamsDto {});
    return write(recipe.name, recipe.gtin, recipe.default_unit_of_measure_id, recipe.description,
                 recipe.shelf_life_days, recipe.storage_min_temp, recipe.storage_max_temp, recipe.sale_price,
                 process.maturazione_ore, process.pastorizzazione_celsius, process.idratazione_percentuale,
                 process.lievitazione_ore, process.temperatura_forno_celsius, process.tipo_cottura_id, process.porzioni,
                 process.categoria_menu_id, process.tecnica_cottura_id);
}

} // namespace

Result<std::vector<RecipeRow>> get_all_recipes(db::Connection& connection)
{
    // Recipes that share a name have no fixed order among themselves, as nothing else sorts them.
    return connection.query<RecipeRow>(std::string(kRecipeColumns) + "ORDER BY r.name", db::read<RecipeRow>);
}

Result<std::optional<RecipeRow>> get_recipe_by_id(db::Connection& connection, std::int64_t recipe_id)
{
    // Uses the same columns as the full list, so a recipe reads the same either way; an unknown id
    // answers none.
    return connection.query_optional<RecipeRow>(std::string(kRecipeColumns) + "WHERE r.id = ?", db::read<RecipeRow>,
                                                recipe_id);
}

Result<std::vector<RecipeComponentRow>> get_recipe_components(db::Connection& connection, std::int64_t recipe_id)
{
    // A component whose food no longer exists is dropped by the inner join. A food without a unit
    // stays, but its um_name and um_symbol are NULL, since there is no COALESCE here as there is
    // for the recipe itself.
    return connection.query<RecipeComponentRow>(R"(
        SELECT rf.id, rf.recipe_id, rf.food_id, rf.food_quantity, f.name AS food_name, f.gtin,
               f.default_unit_of_measure_id, um.name AS um_name, um.symbol AS um_symbol
        FROM recipe_foods rf
        JOIN foods f ON f.id = rf.food_id
        LEFT JOIN units_of_measure um ON um.id = f.default_unit_of_measure_id
        WHERE rf.recipe_id = ?
        ORDER BY f.name)",
                                                db::read<RecipeComponentRow>, recipe_id);
}

Result<std::vector<AllergenRef>> get_recipe_allergens(db::Connection& connection, std::int64_t recipe_id)
{
    // A link to an allergen that no longer exists is left out, because the name comes from the
    // joined row.
    return connection.query<AllergenRef>(R"(
        SELECT ra.allergen_id, a.name
        FROM recipe_allergens ra
        JOIN allergens a ON a.id = ra.allergen_id
        WHERE ra.recipe_id = ?
        ORDER BY a.name)",
                                         db::read<AllergenRef>, recipe_id);
}

Result<bool> recipe_identifier_in_use(db::Connection& connection, std::string_view identifier)
{
    // EXISTS answers one row whether or not the identifier is found, so query_one fails only on a
    // database error.
    return db::query_one<bool>(connection, "SELECT EXISTS (SELECT 1 FROM recipe WHERE identifier = ?)", db::read<bool>,
                               identifier);
}

Result<std::int64_t> insert_recipe(db::WriteTransaction& transaction, RecipeDto const& recipe,
                                   std::string_view identifier, std::int64_t user_id)
{
    // The helper passes 17 values, which the lambda places between the identifier and the two user
    // ids: 1 + 17 + 2 makes the 20 placeholders. A new recipe column has to be added to the
    // helper, to this column list with one more placeholder, and to the UPDATE, all at the same
    // position. Values bind by position, so a swap would store them in the wrong columns without
    // an error. The creator is also recorded as the last to update.
    TRY(with_recipe_values(recipe, [&](auto const&... values) {
        return transaction.execute(R"(
            INSERT INTO recipe (identifier, name, gtin, default_unit_of_measure_id, description, shelf_life_days,
                                storage_min_temp, storage_max_temp, sale_price, maturazione_ore,
                                pastorizzazione_celsius, idratazione_percentuale, lievitazione_ore,
                                temperatura_forno_celsius, tipo_cottura_id, porzioni, categoria_menu_id,
                                tecnica_cottura_id, created_by, updated_by)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
                                   identifier, values..., user_id, user_id);
    }));
    return transaction.last_insert_id();
}

Result<int> update_recipe(db::WriteTransaction& transaction, RecipeDto const& recipe, std::int64_t user_id)
{
    // The same 17 values come first here, followed by the user, the time in UTC and the id for the
    // WHERE. The identifier and created_by are not in the SET list, so they stay as inserted. The
    // count of changed rows passes back through the helper; 0 means that no recipe has this id.
    return with_recipe_values(recipe, [&](auto const&... values) {
        return transaction.execute(R"(
            UPDATE recipe SET name = ?, gtin = ?, default_unit_of_measure_id = ?, description = ?,
                              shelf_life_days = ?, storage_min_temp = ?, storage_max_temp = ?, sale_price = ?,
                              maturazione_ore = ?, pastorizzazione_celsius = ?, idratazione_percentuale = ?,
                              lievitazione_ore = ?, temperatura_forno_celsius = ?, tipo_cottura_id = ?,
                              porzioni = ?, categoria_menu_id = ?, tecnica_cottura_id = ?, updated_by = ?,
                              updated_at = ?
            WHERE id = ?)",
                                   values..., user_id, local_time::utc_timestamp(), recipe.id);
    });
}

Result<void> insert_recipe_component(db::WriteTransaction& transaction, std::int64_t recipe_id, std::int64_t food_id,
                                     double quantity)
{
    // Adds a row and replaces none. To rewrite a recipe's components, call
    // delete_recipe_components first in the same transaction.
    TRY(transaction.execute("INSERT INTO recipe_foods (recipe_id, food_id, food_quantity) VALUES (?, ?, ?)", recipe_id,
                            food_id, quantity));
    return {};
}

Result<void> insert_recipe_allergen(db::WriteTransaction& transaction, std::int64_t recipe_id, std::int64_t allergen_id)
{
    // As with the components, the old links have to be deleted first when the set is rewritten.
    TRY(transaction.execute("INSERT INTO recipe_allergens (recipe_id, allergen_id) VALUES (?, ?)", recipe_id,
                            allergen_id));
    return {};
}

Result<void> delete_recipe_components(db::WriteTransaction& transaction, std::int64_t recipe_id)
{
    // Succeeds also when the recipe has no components, since the number of deleted rows is not
    // looked at.
    TRY(transaction.execute("DELETE FROM recipe_foods WHERE recipe_id = ?", recipe_id));
    return {};
}

Result<void> delete_recipe_allergens(db::WriteTransaction& transaction, std::int64_t recipe_id)
{
    // Removes the recipe's links only; the allergens themselves stay for other recipes.
    TRY(transaction.execute("DELETE FROM recipe_allergens WHERE recipe_id = ?", recipe_id));
    return {};
}

Result<std::int64_t> count_recipe_productions(db::Connection& connection, std::int64_t recipe_id)
{
    // A batch has no direct link to the recipe in this query: it is reached through its output
    // lot, the lot's food and that food's source_recipe_id. If recipe 3 is the source of food 12
    // and two batches each produced a lot of it, the answer is 2. A batch whose output lot or food
    // is gone is not counted.
    return db::count_rows(connection, R"(
        SELECT COUNT(*) AS counted FROM production_batches pb
        JOIN lots l ON l.id = pb.output_lot_id
        JOIN foods f ON f.id = l.food_id
        WHERE f.source_recipe_id = ?)",
                          recipe_id);
}

Result<void> delete_recipe(db::WriteTransaction& transaction, std::int64_t recipe_id)
{
    // Deletes the recipe's own row and nothing else by itself; the components and allergens have
    // their own delete functions. An id that matches no recipe is still a success.
    TRY(transaction.execute("DELETE FROM recipe WHERE id = ?", recipe_id));
    return {};
}

} // namespace quorbel::recipe_repository
