#include "handlers/service_reply.hpp"

#include "web/extract.hpp"

namespace quorbel::handlers {

web::Response text_reply(Result<std::string> result)
{
    if (!result)
        return internal_error(std::move(result).error());
    return web::reply::ok_text(std::move(*result));
}

web::Response text_reply(Result<void> result, std::string_view text)
{
    if (!result)
        return internal_error(std::move(result).error());
    return web::reply::ok_text(std::string(text));
}

// Refused as the query string itself is when it does not read as the list's
// query.
web::Response window_refusal(std::string const& reason) { return web::detail::invalid_query(reason); }

} // namespace quorbel::handlers
