#include "services/inventory_movement_service.hpp"

#include "ground/text.hpp"
#include "repositories/inventory_repository.hpp"

namespace quorbel::inventory_movement_service {

Result<std::vector<WarehouseSituationRow>> get_warehouse_situation(db::Pool& pool,
                                                                   WarehouseSituationQuery const& query)
{
    auto connection = TRY(pool.acquire());
    // An empty supplier, like an absent one, asks for every food.
    auto supplier = query.supplier ? std::optional(std::string(text::trim(*query.supplier))) : std::nullopt;
    if (supplier && supplier->empty())
        supplier.reset();
    return inventory_repository::get_warehouse_situation(*connection, supplier);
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
