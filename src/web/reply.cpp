#include "web/reply.hpp"

#include <memory>

namespace quorbel::web::reply {

namespace {

// Seconds a client is asked to wait while the records' file is closed.
constexpr std::string_view kRetryAfterSeconds = "5";

TextResponse with_body(http::status status, std::string_view content_type, std::string body)
{
    TextResponse response { status, 11 };
    response.set(http::field::content_type, content_type);
    response.body() = std::move(body);
    response.prepare_payload();
    return response;
}

} // namespace

TextResponse text(http::status status, std::string body)
{
    return with_body(status, kTextContentType, std::move(body));
}

TextResponse ok_text(std::string body) { return text(http::status::ok, std::move(body)); }

TextResponse json(nlohmann::ordered_json const& value)
{
    return json_text(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

TextResponse json_text(std::string body) { return with_body(http::status::ok, kJsonContentType, std::move(body)); }

PiecewiseResponse json_pieces(AnswerPieces::Make make)
{
    PiecewiseResponse response { http::status::ok, 11 };
    response.set(http::field::content_type, kJsonContentType);
    response.body() = std::make_shared<AnswerPieces>(std::move(make));
    return response;
}

TextResponse empty(http::status status)
{
    TextResponse response { status, 11 };
    response.prepare_payload();
    return response;
}

// A client is told to come back rather than given a failure that reads like
// a fault in its request or in the data.
TextResponse database_unavailable()
{
    auto response = text(http::status::service_unavailable,
                         "Database momentaneamente non disponibile (sostituzione in corso): riprovare tra "
                         "qualche secondo.");
    response.set(http::field::retry_after, kRetryAfterSeconds);
    return response;
}

} // namespace quorbel::web::reply

namespace quorbel::handlers {

web::TextResponse internal_error(AppError error)
{
    if (error.has_cause(DatabaseFailure::Cause::Closed))
        return web::reply::database_unavailable();
    return web::reply::text(web::http::status::internal_server_error, error.description());
}

} // namespace quorbel::handlers
