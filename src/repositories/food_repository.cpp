/*
 * Reads and writes foods and their allergen links, for bought foods and own products alike. Single
 * foods are read through one SELECT built from the Food record, while the two searchable lists are
 * descriptions from which the window and count statements are generated. Both lists share source,
 * filter and order, and differ in the columns they show and search. Barcode, price, name and
 * allergen links each have a writer of their own, so a full edit of a food takes several calls in
 * one transaction.
 */
#include "repositories/food_repository.hpp"

#include "db/list_description.hpp"
#include "db/row_reading.hpp"
#include "ground/text.hpp"

#include <array>
#include <span>

namespace quorbel::food_repository {

namespace {

// The column list comes from the record type that db::read fills, so the two stay in step. The
// names carry no table prefix, and the space at the end lets callers append a clause.
std::string select_foods() { return "SELECT " + db::columns_of<Food>() + " FROM foods "; }

// The food list of the receiving page: every cell is searched, the unit as
// the row writes it ("Chilogrammo (kg)"), the allergens one per line.
constexpr std::array kFoodColumns {
    db::ListColumn { .heading = "lotin-food-list-barcode-th", .kind = db::CellKind::text, .source = "foods.gtin" },
    db::ListColumn { .heading = "companies-new-company-name-th", .kind = db::CellKind::text, .source = "foods.name" },
    db::ListColumn { .heading = "lotin-food-list-um-th",
                     .kind = db::CellKind::composite,
                     .source = "(SELECT u.name || ' (' || u.symbol || ')' FROM units_of_measure u "
                               "WHERE u.id = foods.default_unit_of_measure_id)" },
    db::ListColumn { .heading = "lotin-food-list-country-th", .kind = db::CellKind::text, .source = "foods.country" },
    db::ListColumn {
        .heading = "lotin-food-list-producer-th", .kind = db::CellKind::company, .source = "foods.producer_id" },
    db::ListColumn { .heading = "lotin-food-list-allergens-th",
                     .kind = db::CellKind::composite,
                     .source = "(SELECT group_concat(a.name, char(10)) FROM food_allergens fa "
                               "JOIN allergens a ON a.id = fa.allergen_id WHERE fa.food_id = foods.id)" },
};

// The menu's purchase prices: the name, then the price in a field.
constexpr std::array kPriceColumns {
    db::ListColumn { .heading = "ingrediente", .kind = db::CellKind::text, .source = "foods.name" },
    db::ListColumn {
        .heading = "prezzo-acq", .kind = db::CellKind::quantity, .source = "foods.purchase_price", .searched = false },
};

// Must stay above food_list and price_list: objects in one source file are initialized in the
// order of their definitions, and both descriptions are built from this string.
std::string const kFoodRecord = db::columns_of<Food>();

// The foods by name, showing `columns`; the filter ?2 leaves out the foods
// of one producer (the owner company's).
db::ListDescription foods_showing(std::span<db::ListColumn const> columns)
{
    // IS NOT compares NULL as a value, so foods without a producer stay in the list: with ?2 = 7,
    // producer 7 goes, while producer 3 and NULL stay. With <> the NULL ones would vanish. The id
    // in the order settles equal names, so that a food does not move between windows.
    return {
        .record = kFoodRecord,
        .from = "FROM foods",
        .columns = columns,
        .filters = "?2 IS NULL OR producer_id IS NOT ?2",
        .order = "ORDER BY name, id",
        .next_parameter = 3,
    };
}

} // namespace

db::ListDescription const food_list = foods_showing(kFoodColumns);

db::ListDescription const price_list = foods_showing(kPriceColumns);

Result<Food> get_food_by_id(db::Connection& connection, std::int64_t id)
{
    return db::query_one<Food>(connection, select_foods() + "WHERE id = ?", db::read<Food>, id);
}

Result<std::vector<Food>> get_all_foods(db::Connection& connection)
{
    return connection.query<Food>(select_foods() + "ORDER BY name", db::read<Food>);
}

Result<std::vector<Food>> list_food_window(db::Connection& connection, ListWindow const& window,
                                           std::optional<std::int64_t> except_producer_id, FoodRows rows)
{
    // Indexed by FoodRows, so the order must be that of the enumerators: kFoodList is 0, kPrices
    // is 1. A value beyond the array makes at() throw. The statements are built once, on the first
    // call.
    static std::array const sql { db::window_sql(food_list), db::window_sql(price_list) };
    // The pattern is ?1 and the producer ?2; limit and offset follow from ?3, the next_parameter
    // of the description.
    return connection.query<Food>(sql.at(static_cast<std::size_t>(rows)), db::read<Food>, window.search_pattern(),
                                  except_producer_id, window.limit, window.offset);
}

Result<std::int64_t> count_matching_foods(db::Connection& connection, ListWindow const& window,
                                          std::optional<std::int64_t> except_producer_id, FoodRows rows)
{
    // Pass the same window, producer and rows as for the window itself, or the total will not fit
    // the rows shown. The choice of rows matters: a text found only in a barcode matches in the
    // food list but not among the prices.
    static std::array const sql { db::count_sql(food_list), db::count_sql(price_list) };
    return db::count_rows(connection, sql.at(static_cast<std::size_t>(rows)), window.search_pattern(),
                          except_producer_id);
}

Result<std::optional<Food>> get_food_by_gtin(db::Connection& connection, std::string_view gtin)
{
    // Several foods may share a barcode; ordering by id makes the answer the same on every call.
    return connection.query_optional<Food>(select_foods() + "WHERE gtin = ? ORDER BY id LIMIT 1", db::read<Food>, gtin);
}

Result<int> update_food(db::WriteTransaction& transaction, FoodDto const& food)
{
    // The barcode in the request is not read here; a changed one has to go through update_gtin.
    return transaction.execute("UPDATE foods SET name = ?, default_unit_of_measure_id = ?, category_id = ?, "
                               "producer_id = ?, country = ?, description = ?, shelf_life_days = ?, "
                               "storage_min_temp = ?, storage_max_temp = ? WHERE id = ?",
                               food.name, food.default_unit_of_measure_id, food.category_id, food.producer_id,
                               food.country, food.description, food.shelf_life_days, food.storage_min_temp,
                               food.storage_max_temp, food.id);
}

Result<void> update_gtin(db::WriteTransaction& transaction, std::string_view gtin, std::int64_t id)
{
    // The number of changed rows is dropped, so an id that names no food also ends in success.
    TRY(transaction.execute("UPDATE foods SET gtin = ? WHERE id = ?", gtin, id));
    return {};
}

Result<int> delete_food_allergens(db::WriteTransaction& transaction, std::int64_t food_id)
{
    return transaction.execute("DELETE FROM food_allergens WHERE food_id = ?", food_id);
}

Result<std::int64_t> insert_food_allergen(db::WriteTransaction& transaction, std::int64_t food_id,
                                          std::int64_t allergen_id)
{
    // Adds a single link. To replace a food's allergens, call delete_food_allergens first and then
    // this once per allergen, in the same transaction.
    TRY(transaction.execute("INSERT INTO food_allergens (food_id, allergen_id) VALUES (?, ?)", food_id, allergen_id));
    return transaction.last_insert_id();
}

Result<std::int64_t> count_food_references(db::Connection& connection, std::int64_t id)
{
    // The id is bound four times, once per placeholder. Two lots, one recipe line and three
    // component links give 6. The OR counts a component row once even if it names the food on both
    // sides. Allergen links are not part of the sum.
    return db::query_one<std::int64_t>(
        connection,
        "SELECT (SELECT COUNT(*) FROM lots WHERE food_id = ?)"
        " + (SELECT COUNT(*) FROM recipe_foods WHERE food_id = ?)"
        " + (SELECT COUNT(*) FROM food_components WHERE component_food_id = ? OR parent_food_id = ?) AS total",
        db::read<std::int64_t>, id, id, id, id);
}

Result<void> delete_food(db::WriteTransaction& transaction, std::int64_t id)
{
    // Deletes the foods row alone and does not look at references first. A caller that needs to
    // know them asks count_food_references before this, and removes allergen links with
    // delete_food_allergens.
    TRY(transaction.execute("DELETE FROM foods WHERE id = ?", id));
    return {};
}

Result<int> update_purchase_price(db::WriteTransaction& transaction, std::optional<double> purchase_price,
                                  std::int64_t id)
{
    // An empty price is stored as NULL, which is different from a price of 0.
    return transaction.execute("UPDATE foods SET purchase_price = ? WHERE id = ?", purchase_price, id);
}

Result<bool> food_exists(db::Connection& connection, std::int64_t id)
{
    return db::exists(connection, "SELECT EXISTS (SELECT 1 FROM foods WHERE id = ?) AS found", id);
}

Result<std::int64_t> insert_bought_food(db::WriteTransaction& transaction, FoodDto const& food, std::int64_t user_id)
{
    // The literals 0 and 1 mark the food as not of own production and as active. The purchase
    // price is not among the columns and is set through update_purchase_price. Description comes
    // before country here, the reverse of update_food, so the argument lists cannot be copied from
    // one to the other.
    TRY(transaction.execute(
        "INSERT INTO foods (food_uuid, gtin, name, default_unit_of_measure_id, category_id, "
        "producer_id, description, country, shelf_life_days, storage_min_temp, storage_max_temp, "
        "internal_production, active, created_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 1, ?)",
        text::random_uuid(), food.gtin, food.name, food.default_unit_of_measure_id, food.category_id, food.producer_id,
        food.description, food.country, food.shelf_life_days, food.storage_min_temp, food.storage_max_temp, user_id));
    return transaction.last_insert_id();
}

Result<std::optional<std::int64_t>> get_category_id_by_name(db::Connection& connection, std::string_view name)
{
    // Without an ORDER BY, which of several categories of the same name is returned is left open.
    return connection.query_optional<std::int64_t>("SELECT id FROM food_categories WHERE name = ? LIMIT 1",
                                                   db::read<std::int64_t>, name);
}

Result<std::optional<std::int64_t>> get_food_id_by_source_recipe(db::Connection& connection, std::int64_t recipe_id)
{
    // Finds the link that insert_own_food stores in source_recipe_id; none means that no food
    // points to this recipe yet.
    return connection.query_optional<std::int64_t>("SELECT id FROM foods WHERE source_recipe_id = ? LIMIT 1",
                                                   db::read<std::int64_t>, recipe_id);
}

Result<void> update_food_name(db::WriteTransaction& transaction, std::string_view name, std::int64_t food_id)
{
    TRY(transaction.execute("UPDATE foods SET name = ? WHERE id = ?", name, food_id));
    return {};
}

Result<std::int64_t> insert_own_food(db::WriteTransaction& transaction, NewOwnFood const& food)
{
    // The country and the two flags are literals in the middle of the values, so the arguments
    // skip them: after the description comes the shelf life. The recipe id goes last, as its
    // column does.
    TRY(transaction.execute("INSERT INTO foods (food_uuid, gtin, name, default_unit_of_measure_id, category_id, "
                            "producer_id, description, country, shelf_life_days, storage_min_temp, storage_max_temp, "
                            "internal_production, active, created_by, source_recipe_id) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, 'IT', ?, ?, ?, 1, 1, ?, ?)",
                            text::random_uuid(), food.gtin, food.name, food.default_unit_of_measure_id,
                            food.category_id, food.producer_id, food.description, food.shelf_life_days,
                            food.storage_min_temp, food.storage_max_temp, food.created_by, food.source_recipe_id));
    return transaction.last_insert_id();
}

} // namespace quorbel::food_repository
