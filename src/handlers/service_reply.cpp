#include "handlers/service_reply.hpp"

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

} // namespace quorbel::handlers
