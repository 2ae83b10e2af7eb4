/*
 * Reduces the stored owner company to its id, or to a ready response that a handler can return
 * unchanged.
 */
#include "handlers/owner_company.hpp"

#include "services/company_service.hpp"

namespace quorbel::handlers {

std::expected<std::int64_t, web::Response> owner_company_id(WebState const& state)
{
    auto const owner = company_service::get_owner_company(*state.pool);
    // Order matters: *owner may be looked at only once the read itself is known to have succeeded.
    if (!owner || !*owner)
        return std::unexpected(
            web::reply::text(web::http::status::bad_request, "Nessuna azienda proprietaria configurata"));
    return (*owner)->id;
}

} // namespace quorbel::handlers
