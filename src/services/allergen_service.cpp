#include "services/allergen_service.hpp"

#include "repositories/allergen_repository.hpp"

namespace quorbel::allergen_service {

Result<std::vector<AllergenDto>> get_allergens(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    return allergen_repository::get_allergens(*connection);
}

} // namespace quorbel::allergen_service
