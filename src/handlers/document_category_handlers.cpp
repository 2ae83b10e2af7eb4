/*
 * Lists, creates, changes and deletes document categories through document_category_service. The
 * list and the saves reply through json_reply, deletion through text_reply with a fixed text. No
 * handler passes the user on: the token is needed to reach the route, not to do the work.
 */
#include "handlers/document_category_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/document_category_service.hpp"

namespace quorbel::handlers {

web::Response get_document_categories(WebState const& state, auth::AuthUser const&)
{
    return json_reply(document_category_service::get_document_categories(*state.pool));
}

web::Response create_document_category(WebState const& state, auth::AuthUser const&,
                                       web::JsonBody<CreateDocumentCategory> body)
{
    return json_reply(document_category_service::create_document_category(*state.pool, body.value));
}

web::Response update_document_category(WebState const& state, auth::AuthUser const&, web::Path<std::int64_t> id,
                                       web::JsonBody<UpdateDocumentCategory> body)
{
    // Must come before the call, since the service gets only the body: a PUT to
    // /api/document-categories/5 whose body says id 9 changes category 5.
    body.value.id = id.value;
    return json_reply(document_category_service::update_document_category(*state.pool, body.value));
}

web::Response delete_document_category(WebState const& state, auth::AuthUser const&, web::Path<std::int64_t> id)
{
    return text_reply(document_category_service::delete_document_category(*state.pool, id.value),
                      "Categoria eliminata");
}

void register_document_category_routes(web::Router& router)
{
    router.get("/api/document-categories", get_document_categories);
    router.post("/api/document-categories", create_document_category);
    router.put("/api/document-categories/{id}", update_document_category);
    router.del("/api/document-categories/{id}", delete_document_category);
}

} // namespace quorbel::handlers
