#pragma once

#include "records/json_record.hpp"
#include "records/list_window.hpp"
#include "records/row_stream.hpp"
#include "web/reply.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The shapes in which a REST handler answers its service's result; a failed
// service call is always the 500 of internal_error.
namespace quorbel::handlers {

// 200 with the value as JSON (null for none), written straight from it.
template <class T>
web::Response json_reply(Result<T> result)
{
    if (!result)
        return internal_error(std::move(result).error());
    return web::reply::json_text(records::json_text(std::move(*result)));
}

// 200 with the rows as a JSON array, the same text as json_reply, for lists
// that grow with time: written row by row as the list is read, on the
// handler's thread, while the first pieces are sent.
template <class T>
web::Response json_rows_reply(records::RowStream<T> rows)
{
    return web::reply::json_pieces([rows = std::move(rows)](auto const& hand_on) {
        return records::write_json_pieces(rows, web::PiecewiseBody::kPieceSize, hand_on);
    });
}

// The same for a list already read whole; each row is given back once
// written.
template <class T>
web::Response json_rows_reply(Result<std::vector<T>> result)
{
    if (!result)
        return internal_error(std::move(result).error());
    return json_rows_reply(records::rows_of(std::move(*result)));
}

// The 400 of a list's query that `window_of` refuses.
web::Response window_refusal(std::string const& reason);

// 200 with a list that grows with time: the window the query asks for
// (`window(query, window)`), or the whole list (`whole()`) when it gives no
// `limit`; 400 when `window_of` refuses the query.
template <class Query, class Whole, class Window>
web::Response windowed_json_reply(Query const& query, Whole whole, Window window)
{
    auto const asked = window_of(query);
    if (!asked)
        return window_refusal(asked.error());
    if (*asked)
        return json_reply(window(query, **asked));
    return json_rows_reply(whole());
}

// 200 with the service's own confirmation text.
web::Response text_reply(Result<std::string> result);
// 200 with a fixed confirmation text.
web::Response text_reply(Result<void> result, std::string_view text);

} // namespace quorbel::handlers
