#include "services/list_search_service.hpp"

#include "db/list_search_index.hpp"
#include "repositories/delivery_repository.hpp"
#include "repositories/recall_repository.hpp"
#include "repositories/sale_repository.hpp"

namespace quorbel::list_search_service {

Result<void> keep_search_indexes(db::Pool& pool, db::KeptWhen when)
{
    for (auto const* list : { &delivery_repository::delivery_list, &delivery_repository::controls_register,
                              &sale_repository::sale_list, &recall_repository::recall_list })
        TRY(db::keep_list_index(pool, *list, when));
    return {};
}

} // namespace quorbel::list_search_service
