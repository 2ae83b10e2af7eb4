/*
 * Declares the handlers for recalls, lot consequences and descendant previews. Their bodies and
 * queries use the types from the recall and traceability records. A caller needs only
 * register_recall_routes, which ties each handler to its method and path.
 */
#pragma once

#include "records/recall_records.hpp"
#include "records/traceability_records.hpp"
#include "web/router.hpp"

#include <cstdint>

namespace quorbel::handlers {

web::Response create_recall(WebState const& state, auth::AuthUser const& user, web::JsonBody<NewRecallDto> body);
web::Response apply_lot_consequence(WebState const& state, auth::AuthUser const& user,
                                    web::JsonBody<ApplyConsequenceDto> body);
// Takes a body although no author is passed on; the definition leaves the user unnamed.
web::Response preview_recall(WebState const& state, auth::AuthUser const& user,
                             web::JsonBody<RecallPreviewParams> body);
web::Response get_recalls(WebState const& state, auth::AuthUser const& user, web::Query<RecallQuery> query);
web::Response get_recall_customers(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);
web::Response delete_recall(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);
web::Response get_lot_descendants_preview(WebState const& state, auth::AuthUser const& user,
                                          web::JsonBody<TraceLotParams> body);
web::Response get_blocked_lots(WebState const& state, auth::AuthUser const& user);
// Works on a lot, not on a recall: the service is given the lot id and the reason, and no recall
// id.
web::Response reopen_lot(WebState const& state, auth::AuthUser const& user, web::JsonBody<RecallReopenParams> body);

void register_recall_routes(web::Router& router);

} // namespace quorbel::handlers
