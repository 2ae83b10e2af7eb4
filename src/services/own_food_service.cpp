/*
 * Saves recipes and reads them back in full, and serves the lookups, food categories and
 * production stock shown beside them. A recipe is assembled from its row, its components, its
 * allergens and three name lists that translate process ids. Saves check the component quantities
 * first, then write the recipe row and its links in one write transaction. They end by reading the
 * recipe through the same path as a plain read, so both answer the same shape.
 */
#include "services/own_food_service.hpp"

#include "repositories/lot_repository.hpp"
#include "repositories/own_food_codes.hpp"
#include "repositories/production_warehouse_repository.hpp"
#include "repositories/recipe_lookup_repository.hpp"
#include "repositories/recipe_repository.hpp"
#include "services/service_support.hpp"
#include "steps/production_run.hpp"

#include <algorithm>
#include <cmath>

namespace quorbel::own_food_service {

namespace {

constexpr std::string_view kInvalidUpdateId = "ID ricetta non valido per l'aggiornamento";

// Every component is consumed by the runs of the recipe: a quantity of 0 or
// less would make products whose ingredient no run takes from a lot, and a
// recall could not find them through it.
Result<void> check_component_quantities(RecipeDto const& recipe)
{
    // The finiteness test is needed beside the comparison: NaN compares false with `<= 0` and
    // would pass, and positive infinity is greater than 0. The first bad component refuses the
    // whole recipe, while a recipe without components passes.
    for (auto const& component : recipe.components)
        if (!std::isfinite(component.quantity) || component.quantity <= 0)
            return refused(std::string(production_run::kBadComponentQuantity));
    return {};
}

// The three lists that turn a recipe's process ids into names.
struct ProcessNames {
    std::vector<LookupRow> cooking_types;
    std::vector<LookupRow> menu_categories;
    std::vector<LookupRow> cooking_techniques;
};

std::vector<LookupItem> items_of(std::vector<LookupRow> const& rows)
{
    std::vector<LookupItem> items;
    items.reserve(rows.size());
    for (auto const& row : rows)
        items.push_back({ .id = row.id, .name = row.name });
    return items;
}

// A list that cannot be read only costs the names it would give; the failure
// is logged where it happened.
std::vector<LookupRow> lookup_or_empty(Result<std::vector<LookupRow>> list)
{
    // The error is dropped here, so a caller cannot tell a failed list from one that is truly
    // empty.
    return list ? std::move(*list) : std::vector<LookupRow> {};
}

// Cannot fail as a whole: each list falls back to empty by itself, so a failure in one leaves the
// names from the other two in place.
ProcessNames read_process_names(db::Connection& connection)
{
    return {
        .cooking_types = lookup_or_empty(recipe_lookup_repository::get_cooking_types(connection)),
        .menu_categories = lookup_or_empty(recipe_lookup_repository::get_menu_categories(connection)),
        .cooking_techniques = lookup_or_empty(recipe_lookup_repository::get_cooking_techniques(connection)),
    };
}

// Gives nullopt both when no id is set and when the id is not in the list. The caller keeps the id
// next to the name, so an id whose name could not be found is still visible.
std::optional<std::string> name_of(std::vector<LookupRow> const& list, std::optional<std::int64_t> id)
{
    if (!id)
        return std::nullopt;
    auto const found = std::ranges::find(list, *id, &LookupRow::id);
    return found == list.end() ? std::nullopt : std::optional(found->name);
}

// A missing unit name or symbol becomes an empty text, because the record's fields are plain
// strings.
RecipeComponent component_of(RecipeComponentRow const& row)
{
    return {
        .food_id = row.food_id,
        .food_name = row.food_name,
        .gtin = row.gtin,
        .quantity = row.food_quantity,
        .unit_of_measure_id = row.default_unit_of_measure_id,
        .um_name = row.um_name.value_or(""),
        .um_symbol = row.um_symbol.value_or(""),
    };
}

// Copies the stored parameters and adds a name beside each of the three ids. The names are
// resolved at read time, so they follow the current lists.
RecipeProcessParams process_params_of(RecipeProcessParamsDto const& process, ProcessNames const& names)
{
    return {
        .maturazione_ore = process.maturazione_ore,
        .pastorizzazione_celsius = process.pastorizzazione_celsius,
        .idratazione_percentuale = process.idratazione_percentuale,
        .lievitazione_ore = process.lievitazione_ore,
        .temperatura_forno_celsius = process.temperatura_forno_celsius,
        .tipo_cottura_id = process.tipo_cottura_id,
        .tipo_cottura_name = name_of(names.cooking_types, process.tipo_cottura_id),
        .porzioni = process.porzioni,
        .categoria_menu_id = process.categoria_menu_id,
        .categoria_menu_name = name_of(names.menu_categories, process.categoria_menu_id),
        .tecnica_cottura_id = process.tecnica_cottura_id,
        .tecnica_cottura_name = name_of(names.cooking_techniques, process.tecnica_cottura_id),
    };
}

// Takes the name lists as an argument so that a caller building many recipes reads them once.
// Components and allergens are read here for each recipe, and a failure in either fails the
// recipe, unlike a missing name list.
Result<Recipe> build_recipe(db::Connection& connection, RecipeRow const& row, ProcessNames const& names)
{
    auto const components = TRY(recipe_repository::get_recipe_components(connection, row.id));
    auto allergens = TRY(recipe_repository::get_recipe_allergens(connection, row.id));
    Recipe recipe {
        .id = row.id,
        .name = row.name,
        .gtin = row.gtin,
        .default_unit_of_measure_id = row.default_unit_of_measure_id,
        .um_name = row.um_name,
        .um_symbol = row.um_symbol,
        .description = row.description,
        .shelf_life_days = row.shelf_life_days,
        .storage_min_temp = row.storage_min_temp,
        .storage_max_temp = row.storage_max_temp,
        .sale_price = row.sale_price,
        .components = {},
        .allergens = std::move(allergens),
        .process_params = process_params_of(row.process, names),
    };
    std::ranges::transform(components, std::back_inserter(recipe.components), component_of);
    return recipe;
}

// Works on any connection, including an open write transaction. The saves depend on this: they
// call it before their transaction ends and get the rows they have just written.
Result<Recipe> read_recipe(db::Connection& connection, std::int64_t recipe_id)
{
    auto const row = TRY(recipe_repository::get_recipe_by_id(connection, recipe_id));
    if (!row)
        return refused(std::string(kRecipeMissing));
    return build_recipe(connection, *row, read_process_names(connection));
}

// Only inserts. The recipe row must already exist, and an update has to clear the old links first
// or they would remain beside the new ones.
Result<void> write_recipe_links(db::WriteTransaction& transaction, std::int64_t recipe_id, RecipeDto const& recipe)
{
    for (auto const& component : recipe.components)
        TRY(recipe_repository::insert_recipe_component(transaction, recipe_id, component.food_id, component.quantity));
    for (auto const allergen_id : recipe.allergen_ids)
        TRY(recipe_repository::insert_recipe_allergen(transaction, recipe_id, allergen_id));
    return {};
}

} // namespace

// Strict where read_process_names is lenient: here the lists are the answer itself, so one that
// cannot be read fails the call instead of coming back empty.
Result<RecipeProcessLookups> get_recipe_process_lookups(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    auto const cooking_types = TRY(recipe_lookup_repository::get_cooking_types(*connection));
    auto const menu_categories = TRY(recipe_lookup_repository::get_menu_categories(*connection));
    auto const cooking_techniques = TRY(recipe_lookup_repository::get_cooking_techniques(*connection));
    return RecipeProcessLookups {
        .cooking_types = items_of(cooking_types),
        .menu_categories = items_of(menu_categories),
        .cooking_techniques = items_of(cooking_techniques),
    };
}

Result<std::vector<FoodCategory>> get_food_categories(db::Pool& pool)
{
    return service_support::read_pooled(pool, recipe_lookup_repository::get_food_categories);
}

Result<std::vector<Recipe>> get_recipes(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    auto const rows = TRY(recipe_repository::get_all_recipes(*connection));
    // Read once for the whole list. For 50 recipes that makes 1 call for the rows, 3 for the names
    // and 2 per recipe, 104 in all; reading the names inside the loop would add 147.
    auto const names = read_process_names(*connection);
    std::vector<Recipe> recipes;
    recipes.reserve(rows.size());
    // One recipe that cannot be built fails the whole list, so a caller never receives a shortened
    // one.
    for (auto const& row : rows)
        recipes.push_back(TRY(build_recipe(*connection, row, names)));
    return recipes;
}

Result<Recipe> get_recipe_by_id(db::Pool& pool, std::int64_t recipe_id)
{
    auto connection = TRY(pool.acquire());
    return read_recipe(*connection, recipe_id);
}

Result<Recipe> create_recipe(db::Pool& pool, RecipeDto const& recipe, std::int64_t user_id)
{
    // Checked before the transaction is opened, so a bad quantity is refused without starting a
    // write.
    TRY(check_component_quantities(recipe));
    return db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) -> Result<Recipe> {
        // The check for an identifier already in use runs on the same transaction as the insert
        // that follows, so no other write can take the code between the two.
        auto const identifier = TRY(own_food_codes::unique_code(own_food_codes::recipe_identifier(), [&](auto code) {
            return recipe_repository::recipe_identifier_in_use(transaction, code);
        }));
        // The new id comes from this insert, which is why the links can only be written after it.
        auto const id = TRY(recipe_repository::insert_recipe(transaction, recipe, identifier, user_id));
        TRY(write_recipe_links(transaction, id, recipe));
        return read_recipe(transaction, id);
    });
}

Result<Recipe> update_recipe(db::Pool& pool, RecipeDto const& recipe, std::int64_t user_id)
{
    // Only 0 is caught here, as the mark of a record without an id. Another id that names no
    // recipe reaches the update below and is refused there.
    if (recipe.id == 0)
        return refused(std::string(kInvalidUpdateId));
    TRY(check_component_quantities(recipe));
    return db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) -> Result<Recipe> {
        // The number of rows changed doubles as the existence check: 0 means that no recipe has
        // this id. It must come before the link changes, which would otherwise run for a recipe
        // that is not there.
        if (TRY(recipe_repository::update_recipe(transaction, recipe, user_id)) == 0)
            return refused(std::string(kRecipeMissing));
        // Links are replaced as a whole, not compared. If the stored components are A and B and
        // the request has B and C, both old rows go and B and C are inserted. A request with an
        // empty list therefore leaves the recipe with none.
        TRY(recipe_repository::delete_recipe_components(transaction, recipe.id));
        TRY(recipe_repository::delete_recipe_allergens(transaction, recipe.id));
        TRY(write_recipe_links(transaction, recipe.id, recipe));
        return read_recipe(transaction, recipe.id);
    });
}

Result<std::vector<ProductionQcLot>> get_production_qc_lots(db::Pool& pool, std::int64_t food_id)
{
    // The connection is held until the read returns, and the repository's result, error included,
    // is passed on as it is.
    auto connection = TRY(pool.acquire());
    return lot_repository::get_production_qc_lots(*connection, food_id);
}

Result<std::vector<ProductionWarehouseItem>> get_production_warehouse(db::Pool& pool)
{
    return service_support::read_pooled(pool, production_warehouse_repository::get_production_warehouse);
}

} // namespace quorbel::own_food_service
