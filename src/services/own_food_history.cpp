// What was produced: the history, a batch's detail, a produced lot's
// movements, the production warehouse, and undoing a run or a recipe.
#include "services/own_food_service.hpp"

#include "repositories/inventory_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "repositories/production_batch_repository.hpp"
#include "repositories/production_warehouse_repository.hpp"
#include "repositories/recipe_repository.hpp"
#include "repositories/sale_repository.hpp"
#include "services/audited_write.hpp"
#include "services/service_support.hpp"

#include <fmt/format.h>

namespace quorbel::own_food_service {

namespace {

using inventory_repository::MovementType;
using inventory_repository::Origin;
using inventory_repository::OriginKind;

// Names the audited table for deletions of a run; recipe deletion below does not go through
// audited_write.
constexpr std::string_view kBatchTable = "production_batches";

// A guard on the output lot: the count of its uses of one kind, and the
// refusal when there are any.
struct OutputLotGuard {
    // A plain function pointer, so the table below can be constexpr and a new guard is one more
    // row: a count taking a connection and a lot id, with its refusal text.
    Result<std::int64_t> (*count)(db::Connection&, std::int64_t);
    std::string_view refusal;
};

// Undoing a run whose output lot went further would leave those records
// pointing at a lot that no longer exists.
constexpr OutputLotGuard kOutputLotGuards[] = {
    { lot_repository::count_production_usage, kProductionUsedAsIngredient },
    { sale_repository::count_sale_items_of_lot, kProductionSold },
    { sale_repository::count_sale_movements_of_lot, kProductionSold },
    { lot_repository::count_quality_controls_of_lot, kProductionQualityControlled },
    { lot_repository::count_recalls_of_lot, kProductionRecalled },
};

// Stops at the first guard that finds a use, so the order of the table decides which refusal the
// user sees. A lot both used as an ingredient and sold is refused as an ingredient, because that
// row comes first. A count that fails ends the check with its error instead of passing for zero.
Result<void> check_output_lot_unused(db::Connection& transaction, std::int64_t lot_id)
{
    for (auto const& guard : kOutputLotGuards)
        if (TRY(guard.count(transaction, lot_id)) > 0)
            return refused(std::string(guard.refusal));
    return {};
}

// Gives every consumed quantity back to its lot, then removes the output lot
// with everything the run wrote for it; answers the batch rows removed.
Result<int> remove_run(db::WriteTransaction& transaction, ProductionBatch const& batch)
{
    // Ties the movement deletions to this run. If batches 7 and 8 both drew on one source lot,
    // undoing 7 passes 7 as the origin, so the movements of 8 are not the ones asked for.
    Origin const origin { .kind = OriginKind::ProductionBatch, .id = batch.batch_id };
    // Stock comes back by deleting the consuming movements, not by writing opposite ones. The
    // source lots are known only from the ingredient rows, so this loop has to run before those
    // rows are deleted.
    for (auto const& ingredient : TRY(production_batch_repository::get_batch_ingredients(transaction, batch.batch_id)))
        TRY(inventory_repository::delete_movements(transaction, ingredient.source_lot_id, MovementType::ProductionInput,
                                                   origin));
    TRY(production_batch_repository::delete_batch_ingredients(transaction, batch.batch_id));
    TRY(inventory_repository::delete_movements(transaction, batch.output_lot_id, MovementType::ProductionOutput,
                                               origin));
    TRY(lot_repository::delete_lot_storage(transaction, batch.output_lot_id));
    // The batch row names the output lot, so it goes before the lot itself. Its row count is kept
    // for the answer, since the lot is still to be deleted.
    auto const removed = TRY(production_batch_repository::delete_production_batch(transaction, batch.batch_id));
    TRY(lot_repository::delete_lot(transaction, batch.output_lot_id));
    return removed;
}

} // namespace

records::RowStream<ProductionBatch> list_production_batches(db::Pool& pool)
{
    return service_support::pooled_rows(pool, production_batch_repository::for_each_production_batch);
}

records::WindowedRows<ProductionBatch> list_production_batches_by_window(db::Pool& pool)
{
    // Each window acquires its own connection, so none is held between two windows. The lambda
    // keeps a reference to the pool, which must outlive the returned object.
    return { [&pool](ProductionBatch const* after, std::size_t batches) -> Result<std::vector<ProductionBatch>> {
        auto connection = TRY(pool.acquire());
        // A null `after` asks for the first window and becomes an empty key. Otherwise the key
        // pairs the creation time with the id: batches 41 and 42 recorded at the same instant
        // still give different keys, so the place to resume from stays unambiguous.
        auto const key = after ? std::optional(production_batch_repository::ProductionBatchKey {
                             .created_at = after->created_at, .id = after->batch_id })
                               : std::nullopt;
        return production_batch_repository::get_production_batches_after(*connection, key,
                                                                         static_cast<std::int64_t>(batches));
    } };
}

Result<ProductionHistoryWindow> list_production_batch_window(db::Pool& pool, ProductionHistoryQuery const&,
                                                             ListWindow const& window)
{
    auto connection = TRY(pool.acquire());
    return production_batch_repository::get_production_batch_window(*connection, window);
}

Result<ProductionDetail> get_production_batch_detail(db::Pool& pool, std::int64_t batch_id)
{
    auto connection = TRY(pool.acquire());
    // Read first, so that an id without a batch ends here with the repository's error and is not
    // mistaken for a batch without ingredients.
    auto batch = TRY(production_batch_repository::get_production_batch(*connection, batch_id));
    auto ingredients = TRY(production_batch_repository::get_batch_ingredients(*connection, batch_id));
    return ProductionDetail { .batch = std::move(batch), .ingredients = std::move(ingredients) };
}

Result<std::string> delete_production_batch(db::Pool& pool, std::int64_t batch_id, std::int64_t user_id)
{
    // The guards read inside the deleting transaction, so a use of the output
    // lot recorded meanwhile cannot slip between check and deletion.
    std::string food_name;
    // Everything the undo reads or deletes goes through the one transaction audited_write
    // supplies. The guards must pass before remove_run, which deletes without checking anything
    // itself.
    auto const removal = [&](db::WriteTransaction& transaction) -> Result<int> {
        auto const batch = TRY(production_batch_repository::get_production_batch(transaction, batch_id));
        TRY(check_output_lot_unused(transaction, batch.output_lot_id));
        // Copied out because `batch` ends with the callback, while the confirmation is built after
        // the removal has succeeded.
        food_name = batch.food_name;
        return remove_run(transaction, batch);
    };
    // A refusal from a guard comes back through this call as an error, so the confirmation below
    // is reached only when the removal went through.
    TRY(audited_write::remove(pool, { kBatchTable, user_id }, batch_id, removal));
    return fmt::format("Produzione '{}' eliminata con successo.", food_name);
}

Result<std::string> delete_recipe(db::Pool& pool, std::int64_t recipe_id)
{
    // The count of productions and the deletions share one write transaction, so the answer the
    // check relies on still holds when the rows are removed.
    return db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) -> Result<std::string> {
        auto const recipe = TRY(recipe_repository::get_recipe_by_id(transaction, recipe_id));
        if (!recipe)
            return refused(std::string(kRecipeMissing));
        auto const productions = TRY(recipe_repository::count_recipe_productions(transaction, recipe_id));
        // One production is enough to refuse, and the message carries the count: with 3 it reads
        // "ci sono 3 produzioni". The user has to delete those runs first, each through
        // delete_production_batch and its guards.
        if (productions > 0)
            return refused(fmt::format("Impossibile eliminare la ricetta: ci sono {} produzioni che la utilizzano. "
                                       "Elimina prima le produzioni.",
                                       productions));
        // The allergen links and components carry the recipe's id, so they are removed before the
        // row they refer to. A failure in any of the three steps leaves the callback with an error
        // instead of a confirmation.
        TRY(recipe_repository::delete_recipe_allergens(transaction, recipe_id));
        TRY(recipe_repository::delete_recipe_components(transaction, recipe_id));
        TRY(recipe_repository::delete_recipe(transaction, recipe_id));
        return fmt::format("Ricetta '{}' eliminata con successo.", recipe->name);
    });
}

Result<std::vector<LotMovement>> get_production_lot_movements(db::Pool& pool, std::int64_t lot_id)
{
    auto connection = TRY(pool.acquire());
    return production_warehouse_repository::get_production_lot_movements(*connection, lot_id);
}

Result<std::vector<ProductionWarehouseLot>> get_production_warehouse_lots(db::Pool& pool, std::int64_t food_id)
{
    auto connection = TRY(pool.acquire());
    return production_warehouse_repository::get_production_warehouse_lots(*connection, food_id);
}

} // namespace quorbel::own_food_service
