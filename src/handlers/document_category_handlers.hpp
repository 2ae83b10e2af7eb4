#pragma once

#include "records/document_category_records.hpp"
#include "web/router.hpp"

#include <cstdint>

namespace quorbel::handlers {

web::Response get_document_categories(WebState const& state, auth::AuthUser const& user);
web::Response create_document_category(WebState const& state, auth::AuthUser const& user,
                                       web::JsonBody<CreateDocumentCategory> body);
// The path's id names the category; the body's `id` must be present but is
// not used.
web::Response update_document_category(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id,
                                       web::JsonBody<UpdateDocumentCategory> body);
web::Response delete_document_category(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);

void register_document_category_routes(web::Router& router);

} // namespace quorbel::handlers
