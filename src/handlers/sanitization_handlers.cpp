/*
 * Serves sanitization plans and logs. Each kind has one save handler for POST and PUT, which goes
 * through save_by_body_id; that template picks the service's create or update function and calls
 * it with the pool, the record and the user's id. The saved record comes back as JSON, while
 * deletes answer with a fixed text. Plans are listed by one service call, logs through
 * windowed_json_reply.
 */
#include "handlers/sanitization_handlers.hpp"

#include "handlers/service_reply.hpp"
#include "services/sanitization_service.hpp"

namespace quorbel::handlers {

namespace {

// Pointer to a create or update function of the service. Dto is the full parameter type, reference
// included, so it fits functions that take the record by const reference as well as by value.
// Create and update of one kind must share that signature, or the call to save_by_body_id does not
// compile.
template <class Dto, class Saved>
using Save = Result<Saved> (*)(db::Pool&, Dto, std::int64_t);

// The body's id alone chooses: 0 creates, any other value updates that record.
template <class Dto, class Saved>
web::Response save_by_body_id(WebState const& state, auth::AuthUser const& user, Dto record, Save<Dto, Saved> create,
                              Save<Dto, Saved> update)
{
    // The id is read before the record is moved from. An id of 0 selects create; 7 selects update,
    // and so does a negative one.
    auto const save = record.id == 0 ? create : update;
    return json_reply(save(*state.pool, std::move(record), user.user_id));
}

} // namespace

web::Response get_sanitization_plans(WebState const& state, auth::AuthUser const&)
{
    return json_reply(sanitization_service::get_sanitization_plans(*state.pool));
}

web::Response save_sanitization_plan(WebState const& state, auth::AuthUser const& user,
                                     web::JsonBody<SanitizationPlanDto> body)
{
    // Dto is spelled out because deduction never yields a reference for a by-value parameter. With
    // a const reference the record is not copied on the way, and the std::move in save_by_body_id
    // moves nothing: a const rvalue simply binds to the service's const reference.
    return save_by_body_id<SanitizationPlanDto const&, SanitizationPlan>(
        state, user, body.value, sanitization_service::create_sanitization_plan,
        sanitization_service::update_sanitization_plan);
}

web::Response delete_sanitization_plan(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id)
{
    return text_reply(sanitization_service::delete_sanitization_plan(*state.pool, id.value, user.user_id),
                      "Piano eliminato");
}

web::Response get_sanitization_logs(WebState const& state, auth::AuthUser const&,
                                    web::Query<SanitizationLogQuery> query)
{
    // Only the second loader is given the log filters; it borrows state, while the first has its
    // own pool handle.
    return windowed_json_reply(
        query.value, [pool = state.pool] { return sanitization_service::get_sanitization_logs(*pool); },
        [&](SanitizationLogQuery const& filters, ListWindow const& window) {
            return sanitization_service::get_sanitization_log_window(*state.pool, filters, window);
        });
}

web::Response save_sanitization_log(WebState const& state, auth::AuthUser const& user,
                                    web::JsonBody<SanitizationLogDto> body)
{
    // Here Dto is a plain value: the record is moved out of the body and then on into the service,
    // so body.value is spent.
    return save_by_body_id<SanitizationLogDto, SanitizationLog>(state, user, std::move(body.value),
                                                                sanitization_service::create_sanitization_log,
                                                                sanitization_service::update_sanitization_log);
}

web::Response delete_sanitization_log(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id)
{
    return text_reply(sanitization_service::delete_sanitization_log(*state.pool, id.value, user.user_id),
                      "Voce eliminata");
}

void register_sanitization_routes(web::Router& router)
{
    router.get("/api/sanitization-plans", get_sanitization_plans);
    router.post("/api/sanitization-plans", save_sanitization_plan);
    router.put("/api/sanitization-plans/{id}", save_sanitization_plan);
    router.del("/api/sanitization-plans/{id}", delete_sanitization_plan);
    router.get("/api/sanitization-logs", get_sanitization_logs);
    router.post("/api/sanitization-logs", save_sanitization_log);
    router.put("/api/sanitization-logs/{id}", save_sanitization_log);
    router.del("/api/sanitization-logs/{id}", delete_sanitization_log);
}

} // namespace quorbel::handlers
