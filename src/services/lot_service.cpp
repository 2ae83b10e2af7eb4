#include "services/lot_service.hpp"

#include "repositories/lot_repository.hpp"

namespace quorbel::lot_service {

Result<Lot> get_lot_by_id(db::Pool& pool, std::int64_t lot_id)
{
    auto connection = TRY(pool.acquire());
    return lot_repository::get_lot_by_id(*connection, lot_id);
}

} // namespace quorbel::lot_service
