#pragma once

#include "records/json_record.hpp"
#include "web/reply.hpp"

#include <string>
#include <string_view>

// The shapes in which a REST handler answers its service's result; a failed
// service call is always the 500 of internal_error.
namespace quorbel::handlers {

// 200 with the value as JSON (null for none).
template <class T>
web::Response json_reply(Result<T> result)
{
    if (!result)
        return internal_error(std::move(result).error());
    return web::reply::json(records::to_json(*result));
}

// 200 with the service's own confirmation text.
web::Response text_reply(Result<std::string> result);
// 200 with a fixed confirmation text.
web::Response text_reply(Result<void> result, std::string_view text);

} // namespace quorbel::handlers
