/*
 * Lists the delivery documents by handing the repository's query to the shared pooled read, adding
 * no step of its own.
 */
#include "services/delivery_document_service.hpp"

#include "repositories/delivery_document_repository.hpp"
#include "services/service_support.hpp"

namespace quorbel::delivery_document_service {

Result<std::vector<DeliveryDocument>> list_delivery_documents(db::Pool& pool)
{
    return service_support::read_pooled(pool, delivery_document_repository::get_all);
}

} // namespace quorbel::delivery_document_service
