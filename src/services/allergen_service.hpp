#pragma once

#include "db/pool.hpp"
#include "records/allergen_records.hpp"

#include <vector>

namespace quorbel::allergen_service {

// The reference list of allergens, by name.
Result<std::vector<AllergenDto>> get_allergens(db::Pool& pool);

} // namespace quorbel::allergen_service
