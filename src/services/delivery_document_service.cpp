#include "services/delivery_document_service.hpp"

#include "repositories/delivery_document_repository.hpp"

namespace quorbel::delivery_document_service {

Result<std::vector<DeliveryDocument>> list_delivery_documents(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    return delivery_document_repository::get_all(*connection);
}

} // namespace quorbel::delivery_document_service
