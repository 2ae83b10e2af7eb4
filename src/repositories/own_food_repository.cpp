/*
 * Holds the SQL for recipes, production batches and the stock of internal lots, and turns result
 * rows into records by column name, so an alias must change in query and mapper together. Shared
 * query texts stop after their joins, and functions append the WHERE, JOIN or ORDER BY they need.
 * Writes are small steps the caller puts in order: a recipe or batch goes in first, and its
 * answered id then feeds the component, allergen or ingredient inserts. No step begins or commits
 * a transaction, and TRY hands a database error straight back.
 */
#include "repositories/own_food_repository.hpp"

#include "db/row_reading.hpp"
#include "repositories/inventory_repository.hpp"

namespace quorbel::own_food_repository {

namespace {

// Ends after its last join, so a caller can append "WHERE r.id = ?" or "ORDER BY r.name" directly.
// The LEFT JOIN keeps a recipe whose unit row is missing, and COALESCE turns the missing name and
// symbol into '' because map_recipe reads both as plain text, not as optional.
constexpr char const* kRecipeColumns = R"(
    SELECT r.id, r.identifier, r.name, r.gtin, r.default_unit_of_measure_id, r.description, r.shelf_life_days,
           r.storage_min_temp, r.storage_max_temp, r.sale_price,
           COALESCE(um.name, '') AS um_name, COALESCE(um.symbol, '') AS um_symbol,
           r.maturazione_ore, r.pastorizzazione_celsius, r.idratazione_percentuale, r.lievitazione_ore,
           r.temperatura_forno_celsius, r.tipo_cottura_id, r.porzioni, r.categoria_menu_id, r.tecnica_cottura_id
    FROM recipe r
    LEFT JOIN units_of_measure um ON um.id = r.default_unit_of_measure_id
)";

// Fits the four columns that get_lookup selects. Values are fetched by name, so their order in the
// SELECT is free but their names are not.
LookupRow map_lookup(db::Row const& row)
{
    return LookupRow {
        .id = row.integer("id"),
        .name = row.text("name"),
        .description = row.optional_text("description"),
        .sort_order = row.integer("sort_order"),
    };
}

// The table keeps the process values as flat columns, while the record groups them under process.
// Each of them is read as optional, so a value that was never set stays apart from a real 0.
RecipeRow map_recipe(db::Row const& row)
{
    return RecipeRow {
        .id = row.integer("id"),
        .identifier = row.text("identifier"),
        .name = row.text("name"),
        .gtin = row.text("gtin"),
        .default_unit_of_measure_id = row.integer("default_unit_of_measure_id"),
        .description = row.optional_text("description"),
        .shelf_life_days = row.optional_integer("shelf_life_days"),
        .storage_min_temp = row.optional_real("storage_min_temp"),
        .storage_max_temp = row.optional_real("storage_max_temp"),
        .sale_price = row.optional_real("sale_price"),
        .um_name = row.text("um_name"),
        .um_symbol = row.text("um_symbol"),
        .process = {
            .maturazione_ore = row.optional_real("maturazione_ore"),
            .pastorizzazione_celsius = row.optional_real("pastorizzazione_celsius"),
            .idratazione_percentuale = row.optional_real("idratazione_percentuale"),
            .lievitazione_ore = row.optional_real("lievitazione_ore"),
            .temperatura_forno_celsius = row.optional_real("temperatura_forno_celsius"),
            .tipo_cottura_id = row.optional_integer("tipo_cottura_id"),
            .porzioni = row.optional_integer("porzioni"),
            .categoria_menu_id = row.optional_integer("categoria_menu_id"),
            .tecnica_cottura_id = row.optional_integer("tecnica_cottura_id"),
        },
    };
}

// id is that of the recipe_foods link row, and food_id that of the ingredient. The gtin and the
// unit come from the food, not from the link.
RecipeComponentRow map_component(db::Row const& row)
{
    return RecipeComponentRow {
        .id = row.integer("id"),
        .recipe_id = row.integer("recipe_id"),
        .food_id = row.integer("food_id"),
        .food_quantity = row.real("food_quantity"),
        .food_name = row.text("food_name"),
        .gtin = row.text("gtin"),
        .default_unit_of_measure_id = row.integer("default_unit_of_measure_id"),
        .um_name = row.optional_text("um_name"),
        .um_symbol = row.optional_text("um_symbol"),
    };
}

// Tests for existence: the value read is dropped and only the presence of a row counts. The sql
// must hold exactly one placeholder, filled by value, and select one integer, as the "SELECT 1 ...
// LIMIT 1" queries of both in-use checks do.
Result<bool> any_row(db::Connection& connection, std::string const& sql, std::string_view value)
{
    auto const found = TRY(connection.query_optional<std::int64_t>(
        sql, db::read<std::int64_t>, value));
    return found.has_value();
}

// The table name is joined into the text because SQL parameters can stand for values but not for
// table names. Pass only fixed names from the code, as the three callers do, and only tables that
// have all four columns.
Result<std::vector<LookupRow>> get_lookup(db::Connection& connection, std::string const& table)
{
    return connection.query<LookupRow>("SELECT id, name, description, sort_order FROM " + table
                                            + " ORDER BY sort_order, name",
                                        map_lookup);
}

// The recipe's own columns in the order of both the INSERT and the UPDATE.
template <class Write>
auto with_recipe_values(RecipeDto const& recipe, Write write)
{
    // A recipe without process_params is written with the fields of a default-built
    // RecipeProcessParamsDto. An update therefore overwrites the stored process columns in that
    // case too, rather than leaving them as they were.
    auto const process = recipe.process_params.value_or(RecipeProcessParamsDto {});
    // These 17 values are bound by position, so a new column must be added at the same place here,
    // in the INSERT and in the UPDATE. A swap of two neighbours of the same type, such as the
    // storage temperatures, would compile and store them the wrong way round.
    return write(recipe.name, recipe.gtin, recipe.default_unit_of_measure_id, recipe.description,
                 recipe.shelf_life_days, recipe.storage_min_temp, recipe.storage_max_temp, recipe.sale_price,
                 process.maturazione_ore, process.pastorizzazione_celsius, process.idratazione_percentuale,
                 process.lievitazione_ore, process.temperatura_forno_celsius, process.tipo_cottura_id,
                 process.porzioni, process.categoria_menu_id, process.tecnica_cottura_id);
}


// The movement type is tested in the ON clause, not in a WHERE, so a batch whose lot has no
// 'production_output' movement stays in the result with a null quantity. The query relies on at
// most one such movement per lot, since a second would return the batch twice. The unit is that of
// the output lot, not the default unit of the food.
constexpr char const* kBatchColumns = R"(
    SELECT pb.id AS batch_id, pb.batch_code, pb.output_lot_id, l.number AS output_lot_number, pb.production_date,
           f.id AS food_id, f.name AS food_name, f.gtin AS food_gtin, im.quantity AS output_quantity,
           l.expiration_date AS output_expiration_date, um.symbol AS um_symbol, pb.notes, pb.created_at
    FROM production_batches pb
    JOIN lots l ON l.id = pb.output_lot_id
    JOIN foods f ON f.id = l.food_id
    LEFT JOIN inventory_movements im ON im.lot_id = l.id AND im.movement_type = 'production_output'
    LEFT JOIN units_of_measure um ON um.id = l.unit_of_measure_id
)";

// Quantity and unit symbol are optional because their LEFT JOINs in kBatchColumns may match
// nothing; the lot and food ids come from inner joins, so a returned row has both.
ProductionBatch map_batch(db::Row const& row)
{
    return ProductionBatch {
        .batch_id = row.integer("batch_id"),
        .batch_code = db::text_or_empty(row, "batch_code"),
        .production_date = db::text_or_empty(row, "production_date"),
        .food_id = row.integer("food_id"),
        .food_name = db::text_or_empty(row, "food_name"),
        .food_gtin = db::text_or_empty(row, "food_gtin"),
        .output_lot_id = row.integer("output_lot_id"),
        .output_lot_number = db::text_or_empty(row, "output_lot_number"),
        .output_quantity = row.optional_real("output_quantity"),
        .output_expiration_date = db::text_or_empty(row, "output_expiration_date"),
        .um_symbol = row.optional_text("um_symbol"),
        .notes = row.optional_text("notes"),
        .created_at = db::text_or_empty(row, "created_at"),
    };
}

// Reads the alias "counted", so a query that uses this mapper must give its COUNT(*) that name.
std::int64_t map_count(db::Row const& row) { return row.integer("counted"); }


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

// Does not go through get_lookup, because that helper selects and sorts by sort_order, which this
// query does without.
Result<std::vector<FoodCategory>> get_food_categories(db::Connection& connection)
{
    return connection.query<FoodCategory>("SELECT id, name, description FROM food_categories ORDER BY name",
                                          [](db::Row const& row) {
                                              return FoodCategory { .id = row.integer("id"),
                                                                    .name = row.text("name"),
                                                                    .description = row.optional_text("description") };
                                          });
}

Result<std::vector<RecipeRow>> get_all_recipes(db::Connection& connection)
{
    return connection.query<RecipeRow>(std::string(kRecipeColumns) + "ORDER BY r.name", map_recipe);
}

// An unknown id gives an empty optional inside a successful result, so the caller must check both
// levels: first the database error, then whether a recipe was found.
Result<std::optional<RecipeRow>> get_recipe_by_id(db::Connection& connection, std::int64_t recipe_id)
{
    return connection.query_optional<RecipeRow>(std::string(kRecipeColumns) + "WHERE r.id = ?", map_recipe,
                                                recipe_id);
}

// A food without a matching unit row still appears, with null unit name and symbol. Rows are not
// merged, so two link rows for the same food come back as two components.
Result<std::vector<RecipeComponentRow>> get_recipe_components(db::Connection& connection, std::int64_t recipe_id)
{
    return connection.query<RecipeComponentRow>(R"(
        SELECT rf.id, rf.recipe_id, rf.food_id, rf.food_quantity, f.name AS food_name, f.gtin,
               f.default_unit_of_measure_id, um.name AS um_name, um.symbol AS um_symbol
        FROM recipe_foods rf
        JOIN foods f ON f.id = rf.food_id
        LEFT JOIN units_of_measure um ON um.id = f.default_unit_of_measure_id
        WHERE rf.recipe_id = ?
        ORDER BY f.name)",
                                                map_component, recipe_id);
}

Result<std::vector<AllergenRef>> get_recipe_allergens(db::Connection& connection, std::int64_t recipe_id)
{
    return connection.query<AllergenRef>(R"(
        SELECT ra.allergen_id, a.name
        FROM recipe_allergens ra
        JOIN allergens a ON a.id = ra.allergen_id
        WHERE ra.recipe_id = ?
        ORDER BY a.name)",
                                         [](db::Row const& row) {
                                             return AllergenRef { .allergen_id = row.integer("allergen_id"),
                                                                  .name = row.text("name") };
                                         },
                                         recipe_id);
}

// Fits the in_use test of unique_code. The answer holds only until another writer adds the
// identifier, so the check and the insert that relies on it belong in one transaction.
Result<bool> recipe_identifier_in_use(db::Connection& connection, std::string_view identifier)
{
    return any_row(connection, "SELECT 1 AS found FROM recipe WHERE identifier = ? LIMIT 1", identifier);
}

// The 20 placeholders are the identifier, the 17 shared values and the user twice, since a new
// recipe has the same author and last editor. Components and allergens are separate rows, added
// afterwards with the id answered here.
Result<std::int64_t> insert_recipe(db::Connection& transaction, RecipeDto const& recipe, std::string_view identifier,
                                   std::int64_t user_id)
{
    // The lambda receives references, some of them into a local of with_recipe_values, so the
    // statement has to run inside the call and the values must not be kept for later. TRY leaves
    // on failure, before an id of some earlier insert could be read.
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
    // The connection remembers just its latest insert, so the id has to be read before any
    // component or allergen row is added.
    return transaction.last_insert_id();
}

// The 19 placeholders are the 17 shared values, the editing user and the recipe id, in that order.
// SQLite counts matched rows even when the values stay the same, so 0 means that no recipe has
// this id. The statement leaves components and allergens alone; to replace those, delete them and
// insert the new set.
Result<int> update_recipe(db::Connection& transaction, RecipeDto const& recipe, std::int64_t user_id)
{
    return with_recipe_values(recipe, [&](auto const&... values) {
        return transaction.execute(R"(
            UPDATE recipe SET name = ?, gtin = ?, default_unit_of_measure_id = ?, description = ?,
                              shelf_life_days = ?, storage_min_temp = ?, storage_max_temp = ?, sale_price = ?,
                              maturazione_ore = ?, pastorizzazione_celsius = ?, idratazione_percentuale = ?,
                              lievitazione_ore = ?, temperatura_forno_celsius = ?, tipo_cottura_id = ?,
                              porzioni = ?, categoria_menu_id = ?, tecnica_cottura_id = ?, updated_by = ?,
                              updated_at = CURRENT_TIMESTAMP
            WHERE id = ?)",
                                   values..., user_id, recipe.id);
    });
}

// The row stores no unit. get_recipe_components shows the quantity with the default unit of the
// food, so a quantity of 2 stored under kilograms would read as 2 grams if that default were
// changed to grams.
Result<void> insert_recipe_component(db::Connection& transaction, std::int64_t recipe_id, std::int64_t food_id,
                                     double quantity)
{
    TRY(transaction.execute("INSERT INTO recipe_foods (recipe_id, food_id, food_quantity) VALUES (?, ?, ?)",
                            recipe_id, food_id, quantity));
    return {};
}

Result<void> insert_recipe_allergen(db::Connection& transaction, std::int64_t recipe_id, std::int64_t allergen_id)
{
    TRY(transaction.execute("INSERT INTO recipe_allergens (recipe_id, allergen_id) VALUES (?, ?)", recipe_id,
                            allergen_id));
    return {};
}

// Clears the whole set so that a new one can be inserted. Deleting and inserting should share a
// transaction, or a failure between them leaves the recipe without ingredients. A recipe that has
// none is a success too.
Result<void> delete_recipe_components(db::Connection& transaction, std::int64_t recipe_id)
{
    TRY(transaction.execute("DELETE FROM recipe_foods WHERE recipe_id = ?", recipe_id));
    return {};
}

// Works like delete_recipe_components, and needs the same shared transaction when the allergens
// are being replaced.
Result<void> delete_recipe_allergens(db::Connection& transaction, std::int64_t recipe_id)
{
    TRY(transaction.execute("DELETE FROM recipe_allergens WHERE recipe_id = ?", recipe_id));
    return {};
}

// There is no WHERE, so foods that were themselves made from a recipe are offered as well, and one
// recipe can use the product of another. A food with no unit row stays in the list with null unit
// texts.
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

// The counterpart of recipe_identifier_in_use for batch codes, with the same need to check and
// insert in one transaction.
Result<bool> batch_code_in_use(db::Connection& connection, std::string_view batch_code)
{
    return any_row(connection, "SELECT 1 AS found FROM production_batches WHERE batch_code = ? LIMIT 1", batch_code);
}

// The output lot must exist beforehand, because its id is stored in the batch and the batch lists
// join through it. A batch with an id that matches no lot would be stored but not listed.
Result<std::int64_t> insert_production_batch(db::Connection& transaction, std::string_view batch_code,
                                             std::int64_t output_lot_id, std::string_view production_date,
                                             std::int64_t responsible_user_id)
{
    TRY(transaction.execute("INSERT INTO production_batches (batch_code, output_lot_id, production_date, "
                            "responsible_user_id, notes) VALUES (?, ?, ?, ?, ?)",
                            batch_code, output_lot_id, production_date, responsible_user_id, db::Null {}));
    // This is the batch_id that insert_batch_ingredient needs, so it is read before the ingredient
    // rows replace it as the latest insert.
    return transaction.last_insert_id();
}

// Unlike a recipe component, an ingredient row keeps its own unit, so a later change to the
// default unit of the food does not alter what was recorded. The row is a record of use and not a
// stock booking: the warehouse queries below compute balances from lot_movement_totals and do not
// look here.
Result<void> insert_batch_ingredient(db::Connection& transaction, std::int64_t batch_id, std::int64_t source_lot_id,
                                     double quantity, std::int64_t unit_of_measure_id)
{
    TRY(transaction.execute("INSERT INTO production_batch_ingredients (production_batch_id, source_lot_id, quantity, "
                            "unit_of_measure_id) VALUES (?, ?, ?, ?)",
                            batch_id, source_lot_id, quantity, unit_of_measure_id));
    return {};
}

Result<std::vector<ProductionBatch>> list_production_batches(db::Connection& connection)
{
    // The id breaks ties between batches recorded in the same second.
    return connection.query<ProductionBatch>(std::string(kBatchColumns) + "ORDER BY pb.created_at DESC, pb.id DESC",
                                             map_batch);
}

namespace {

// The listed batches (with their output lot and its food) that match the
// search (?1; none matches all).
constexpr char const* kMatchingBatches
    = "FROM production_batches pb JOIN lots l ON l.id = pb.output_lot_id JOIN foods f ON f.id = l.food_id "
      "WHERE ?1 IS NULL OR pb.batch_code LIKE ?1 ESCAPE '\\' OR pb.production_date LIKE ?1 ESCAPE '\\' "
      "OR pb.notes LIKE ?1 ESCAPE '\\' OR l.number LIKE ?1 ESCAPE '\\' OR f.name LIKE ?1 ESCAPE '\\' "
      "OR f.gtin LIKE ?1 ESCAPE '\\' ";

} // namespace

// Pages are cut by position, so a batch recorded between two requests pushes the older ones down,
// and the last batch of one page can show up again on the next.
Result<std::vector<ProductionBatch>> list_production_batch_window(db::Connection& connection,
                                                                  ListWindow const& window)
{
    // The inner query picks the batch ids of the page, and the outer one fetches their columns.
    // With limit 20 and offset 40 it picks the 41st to the 60th match. Cutting before the movement
    // join makes LIMIT count batches, not joined rows. The sort is repeated outside because a join
    // need not keep the order of the inner query. The text never varies, so it is built once.
    static std::string const sql = std::string("WITH window_batches AS (SELECT pb.id ") + kMatchingBatches
        + "ORDER BY pb.created_at DESC, pb.id DESC LIMIT ?2 OFFSET ?3) " + kBatchColumns
        + " JOIN window_batches w ON w.id = pb.id ORDER BY pb.created_at DESC, pb.id DESC";
    // The arguments fill ?1, ?2 and ?3 in this order. The pattern is bound once although many
    // tests use it, and a null pattern makes the first test true for all batches.
    return connection.query<ProductionBatch>(sql, map_batch, window.search_pattern(), window.limit, window.offset);
}

Result<std::int64_t> count_production_batches(db::Connection& connection, ListWindow const& window)
{
    // Shares its filter with the window query, so the total agrees with the pages. Only the
    // pattern is bound; limit and offset play no part. Leaving out the movement join means that a
    // batch is counted once.
    static std::string const sql = std::string("SELECT COUNT(*) AS total ") + kMatchingBatches;
    return db::count_rows(connection, sql, window.search_pattern());
}

Result<ProductionBatch> get_production_batch(db::Connection& connection, std::int64_t batch_id)
{
    return db::query_one<ProductionBatch>(connection, std::string(kBatchColumns) + "WHERE pb.id = ?", map_batch,
                                          batch_id);
}

// Lot and food are those of the source lot that was used up, not of the lot the batch produced. A
// food drawn from two lots gives two rows, each with its own quantity. The unit is the one stored
// with the ingredient, and '' stands in when its row is missing.
Result<std::vector<ProductionIngredient>> get_batch_ingredients(db::Connection& connection, std::int64_t batch_id)
{
    return connection.query<ProductionIngredient>(R"(
        SELECT pbi.id, pbi.production_batch_id, pbi.source_lot_id, l.number AS lot_number, f.id AS food_id,
               f.name AS food_name, pbi.quantity, pbi.unit_of_measure_id, COALESCE(um.symbol, '') AS um_symbol
        FROM production_batch_ingredients pbi
        JOIN lots l ON l.id = pbi.source_lot_id
        JOIN foods f ON f.id = l.food_id
        LEFT JOIN units_of_measure um ON um.id = pbi.unit_of_measure_id
        WHERE pbi.production_batch_id = ?
        ORDER BY f.name)",
                                                  [](db::Row const& row) {
                                                      return ProductionIngredient {
                                                          .source_lot_id = row.integer("source_lot_id"),
                                                          .lot_number = db::text_or_empty(row, "lot_number"),
                                                          .food_id = row.integer("food_id"),
                                                          .food_name = db::text_or_empty(row, "food_name"),
                                                          .quantity = row.real("quantity"),
                                                          .um_symbol = row.text("um_symbol"),
                                                      };
                                                  },
                                                  batch_id);
}

// Call this before delete_production_batch, because the ingredient rows refer to the batch by id
// and would otherwise be left naming a batch that is gone, or block its deletion where foreign
// keys are enforced.
Result<void> delete_batch_ingredients(db::Connection& transaction, std::int64_t batch_id)
{
    TRY(transaction.execute("DELETE FROM production_batch_ingredients WHERE production_batch_id = ?", batch_id));
    return {};
}

// The statement names the batch row alone; the output lot and its movements need their own calls.
// An answer of 0 means that no batch had this id.
Result<int> delete_production_batch(db::Connection& transaction, std::int64_t batch_id)
{
    return transaction.execute("DELETE FROM production_batches WHERE id = ?", batch_id);
}

// The link runs from the recipe through foods.source_recipe_id to lots and on to the batches that
// produced them. If two foods come from the recipe, with 3 and 1 batches, the answer is 4. Lots
// that are no batch's output do not count. COUNT yields a row even when nothing matches, so a
// recipe without production gives 0 and not a row-not-found error.
Result<std::int64_t> count_recipe_productions(db::Connection& connection, std::int64_t recipe_id)
{
    return db::query_one<std::int64_t>(connection, R"(
        SELECT COUNT(*) AS counted FROM production_batches pb
        JOIN lots l ON l.id = pb.output_lot_id
        JOIN foods f ON f.id = l.food_id
        WHERE f.source_recipe_id = ?)",
                                       map_count, recipe_id);
}

// Deletes the recipe row alone, so its components and allergens should be deleted first. An
// unknown id is a success as well, because the number of removed rows is not passed on.
Result<void> delete_recipe(db::Connection& transaction, std::int64_t recipe_id)
{
    TRY(transaction.execute("DELETE FROM recipe WHERE id = ?", recipe_id));
    return {};
}

// The label depends on two columns that must agree: origin_kind decides which join can match, and
// movement_type decides which code is shown. A 'waste' movement with origin_id 7 and kind 'recall'
// finds no controlled lot, so COALESCE moves on to the code of recall 7. A 'sale' movement of any
// other kind gets ''. Types that the CASE does not name get '' too. The id settles the order of
// movements with an equal date.
Result<std::vector<LotMovement>> get_production_lot_movements(db::Connection& connection, std::int64_t lot_id)
{
    // Origin ids of different tables overlap, so each origin is joined by its
    // kind: a waste movement names its control through the controlled-lot
    // row, or its recall, never whatever control shares the number.
    return connection.query<LotMovement>(R"(
        SELECT im.id, im.lot_id, im.movement_type, im.quantity, im.movement_date, im.notes, um.symbol AS um_symbol,
               CASE
                   WHEN im.movement_type IN ('production_output', 'production_input') THEN COALESCE(pb.batch_code, '')
                   WHEN im.movement_type = 'sale' THEN COALESCE(s.document_number, '')
                   WHEN im.movement_type = 'waste' THEN COALESCE(qc.protocol_number, r.recall_code, '')
                   ELSE ''
               END AS origin_label
        FROM inventory_movements im
        LEFT JOIN units_of_measure um ON um.id = im.unit_of_measure_id
        LEFT JOIN production_batches pb ON pb.id = im.origin_id AND im.origin_kind = 'production_batch'
        LEFT JOIN sales s ON s.id = im.origin_id AND im.origin_kind = 'sale'
        LEFT JOIN quality_control_lots qcl ON qcl.id = im.origin_id AND im.origin_kind = 'quality_control_lot'
        LEFT JOIN quality_controls qc ON qc.id = qcl.quality_control_id
        LEFT JOIN recalls r ON r.id = im.origin_id AND im.origin_kind = 'recall'
        WHERE im.lot_id = ?
        ORDER BY im.movement_date ASC, im.id ASC)",
                                         [](db::Row const& row) {
                                             // origin_label can be read as plain text because each
                                             // branch of the CASE ends in '' when no code is
                                             // found.
                                             return LotMovement {
                                                 .id = row.integer("id"),
                                                 .lot_id = row.integer("lot_id"),
                                                 .movement_type = row.text("movement_type"),
                                                 .quantity = row.real("quantity"),
                                                 .movement_date = db::text_or_empty(row, "movement_date"),
                                                 .notes = row.optional_text("notes"),
                                                 .um_symbol = row.optional_text("um_symbol"),
                                                 .origin_label = row.text("origin_label"),
                                             };
                                         },
                                         lot_id);
}

// Foods appear here through their internal lots, so one whose lots are all used up is still
// listed, with a total of 0, while a food without internal lots is not.
Result<std::vector<ProductionWarehouseItem>> get_production_warehouse(db::Connection& connection)
{
    // Balances are summed per lot first, since next_expiration must skip lots with nothing left.
    // With one lot at 0 expiring 2024-05-01 and one at 3 expiring 2024-06-01, the food shows 2
    // lots, a total of 3 and 2024-06-01. Dates are compared as text, so NULLIF removes '', which
    // would otherwise sort lowest and win MIN. The date is not compared with today and may be
    // past. The casts keep sums of whole numbers real for row.real.
    static std::string const sql
        = "WITH lot_stock AS (SELECT l.id, l.food_id, l.expiration_date, CAST(COALESCE(SUM("
        + inventory_repository::signed_quantity_sql("t.movement_type", "t.quantity")
        + "), 0.0) AS REAL) AS balance FROM lots l LEFT JOIN lot_movement_totals t ON t.lot_id = l.id "
          "WHERE l.lot_type = 'internal' GROUP BY l.id) "
          "SELECT f.id AS food_id, f.gtin, f.name AS food_name, f.default_unit_of_measure_id AS unit_of_measure_id, "
          "um.symbol AS um_symbol, fc.name AS food_category, COUNT(*) AS lots_count, "
          "CAST(COALESCE(SUM(s.balance), 0.0) AS REAL) AS total_quantity, "
          "MIN(CASE WHEN s.balance > 0 THEN NULLIF(s.expiration_date, '') END) AS next_expiration "
          "FROM lot_stock s JOIN foods f ON f.id = s.food_id "
          "LEFT JOIN units_of_measure um ON um.id = f.default_unit_of_measure_id "
          "LEFT JOIN food_categories fc ON fc.id = f.category_id "
          "GROUP BY f.id ORDER BY f.name";
    // next_expiration is null when no lot with stock left has a date. Symbol and category are null
    // when their LEFT JOINs match nothing.
    return connection.query<ProductionWarehouseItem>(sql, [](db::Row const& row) {
        return ProductionWarehouseItem {
            .food_id = row.integer("food_id"),
            .gtin = db::text_or_empty(row, "gtin"),
            .food_name = db::text_or_empty(row, "food_name"),
            .unit_of_measure_id = db::integer_or_zero(row, "unit_of_measure_id"),
            .um_symbol = row.optional_text("um_symbol"),
            .food_category = row.optional_text("food_category"),
            .lots_count = row.integer("lots_count"),
            .total_quantity = row.real("total_quantity"),
            .next_expiration = row.optional_text("next_expiration"),
        };
    });
}

// Lots with a zero or negative balance are listed too, and so are recalled ones, so a caller that
// wants usable stock has to look at available, recalled and the status.
Result<std::vector<ProductionWarehouseLot>> get_production_warehouse_lots(db::Connection& connection,
                                                                          std::int64_t food_id)
{
    // Subqueries give the balance and the recall flag so that a lot stays one row, even with
    // several movement totals or recalls. ROUND trims floating-point residue, but the warehouse
    // total is not rounded: two lots of 1.004 each show 1.0 here and 2.008 there. The first sort
    // key is 0 for a dated lot and 1 for a null or empty date, which puts undated lots last;
    // without it they would come first.
    static std::string const sql = "SELECT l.id AS lot_id, l.number AS lot_number, l.expiration_date, "
                                   "CAST(ROUND(COALESCE((SELECT SUM("
        + inventory_repository::signed_quantity_sql("t.movement_type", "t.quantity")
        + ") FROM lot_movement_totals t WHERE t.lot_id = l.id), 0.0), 2) AS REAL) AS available, "
          "um.symbol AS um_symbol, "
          "CAST(EXISTS (SELECT 1 FROM recall_lots rl WHERE rl.lot_id = l.id) AS INTEGER) AS recalled, "
          "l.status_id, ls.code AS status_code "
          "FROM lots l "
          "LEFT JOIN units_of_measure um ON um.id = l.unit_of_measure_id "
          "LEFT JOIN lot_status ls ON ls.id = l.status_id "
          "WHERE l.food_id = ? AND l.lot_type = 'internal' "
          "ORDER BY NULLIF(l.expiration_date, '') IS NULL, l.expiration_date ASC, l.number ASC";
    return connection.query<ProductionWarehouseLot>(
        sql,
        [](db::Row const& row) {
            // recalled is the integer 0 or 1 from EXISTS, not the number of recalls that name the
            // lot.
            return ProductionWarehouseLot {
                .lot_id = row.integer("lot_id"),
                .lot_number = row.text("lot_number"),
                .expiration_date = row.optional_text("expiration_date"),
                .available = row.real("available"),
                .um_symbol = row.optional_text("um_symbol"),
                .recalled = row.integer("recalled"),
                .status_id = row.integer("status_id"),
                .status_code = row.optional_text("status_code"),
            };
        },
        food_id);
}

} // namespace quorbel::own_food_repository
