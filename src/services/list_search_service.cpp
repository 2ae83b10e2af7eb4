#include "services/list_search_service.hpp"

#include "db/list_search_index.hpp"
#include "repositories/delivery_repository.hpp"
#include "repositories/document_reference_repository.hpp"
#include "repositories/document_repository.hpp"

#include <array>

namespace quorbel::list_search_service {

Result<void> keep_search_indexes(db::Pool& pool, db::KeptWhen when)
{
    static std::array const lists { &delivery_repository::delivery_list, &delivery_repository::controls_register };
    TRY(db::drop_unmade_triggers(pool, lists));
    for (auto const* list : lists)
        TRY(db::keep_list_index(pool, *list, when));
    for (auto const* list : document_reference_repository::kept_labels())
        TRY(db::keep_list_index(pool, *list, when));
    TRY(db::keep_list_index(pool, document_repository::document_list, when));
    return {};
}

} // namespace quorbel::list_search_service
