#include "services/inventory_movement_service.hpp"

#include "ground/text.hpp"
#include "repositories/inventory_repository.hpp"

namespace quorbel::inventory_movement_service {

namespace {

// An empty name, like an absent one, narrows nothing.
std::optional<std::string> name_filter(std::optional<std::string> const& name)
{
    auto trimmed = name ? std::optional(std::string(text::trim(*name))) : std::nullopt;
    if (trimmed && trimmed->empty())
        trimmed.reset();
    return trimmed;
}

} // namespace

Result<std::vector<WarehouseSituationRow>> get_warehouse_situation(db::Pool& pool, WarehouseSituationQuery const& query)
{
    auto connection = TRY(pool.acquire());
    return inventory_repository::get_warehouse_situation(*connection, name_filter(query.supplier));
}

Result<WarehouseSituationWindow> list_warehouse_window(db::Pool& pool, WarehouseSituationQuery const& query,
                                                       ListWindow const& window)
{
    auto connection = TRY(pool.acquire());
    inventory_repository::WarehouseFilter const filter { .supplier = name_filter(query.supplier),
                                                         .producer = name_filter(query.producer) };
    auto rows = TRY(inventory_repository::list_warehouse_window(*connection, filter, window));
    auto const total = TRY(inventory_repository::count_warehouse_foods(*connection, filter, window));
    return WarehouseSituationWindow { .rows = std::move(rows), .total = total };
}

Result<std::vector<WarehouseMovementRow>> get_movements_by_gtin(db::Pool& pool, std::string const& gtin)
{
    // A food without a GTIN stores the empty text, like every other food
    // without one: the text names no food, so it opens no food's movements.
    if (text::trim(gtin).empty())
        return std::vector<WarehouseMovementRow> {};
    auto connection = TRY(pool.acquire());
    return inventory_repository::get_movements_by_gtin(*connection, gtin);
}

} // namespace quorbel::inventory_movement_service
