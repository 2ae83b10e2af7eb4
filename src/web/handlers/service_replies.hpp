#pragma once

#include "records/json_record.hpp"
#include "web/reply.hpp"

#include <string>
#include <utility>

namespace quorbel::handlers {

// 200 with the service's value as JSON, or the 500 of its error.
template <class T>
web::Response json_or_error(Result<T> result)
{
    if (!result)
        return internal_error(std::move(result).error());
    return web::reply::json(records::to_json(*result));
}

// 200 with a plain text, or the 500 of the service's error.
template <class T>
web::Response text_or_error(Result<T> result, std::string text)
{
    if (!result)
        return internal_error(std::move(result).error());
    return web::reply::ok_text(std::move(text));
}

// 200 with the text the service answered, or the 500 of its error.
inline web::Response service_text(Result<std::string> result)
{
    if (!result)
        return internal_error(std::move(result).error());
    return web::reply::ok_text(std::move(*result));
}

} // namespace quorbel::handlers
