#pragma once

#include "records/document_records.hpp"
#include "web/router.hpp"

#include <cstdint>

// Paths that LAN clients file are trusted less than the desktop user's: see
// document_service::get_document_file.
namespace quorbel::handlers {

web::Response get_documents(WebState const& state, auth::AuthUser const& user, web::Query<DocumentListQuery> query);
web::Response create_document(WebState const& state, auth::AuthUser const& user, web::JsonBody<CreateDocument> body);
// The path's id names the document; the body's `id` must be present but is
// not used.
web::Response update_document(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id,
                              web::JsonBody<UpdateDocument> body);
web::Response delete_document(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);
web::Response get_document_reference_options(WebState const& state, auth::AuthUser const& user,
                                             web::Query<ReferenceOptionQuery> query);

// Stores the form's part "file" as a new file of the archive folder and
// answers where, to file a document with; records nothing.
web::Response upload_document_file(WebState const& state, auth::AuthUser const& user, web::MultipartBody form);
// The file of a document, withdrawn or not, when it may be reached.
web::Response download_document_file(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);

void register_document_routes(web::Router& router);

} // namespace quorbel::handlers
