/*
 * Answers the allergen list by handing the repository's query to the shared pooled read helper.
 */
#include "services/allergen_service.hpp"

#include "repositories/allergen_repository.hpp"
#include "services/service_support.hpp"

namespace quorbel::allergen_service {

Result<std::vector<AllergenDto>> get_allergens(db::Pool& pool)
{
    return service_support::read_pooled(pool, allergen_repository::get_allergens);
}

} // namespace quorbel::allergen_service
