#pragma once

#include "records/record.hpp"
#include "records/list_window.hpp"
#include "records/row_stream.hpp"
#include "records/windowed_rows.hpp"
#include "web/reply.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The shapes in which a REST handler answers its service's result; a failed
// service call is always the 500 of internal_error.
namespace quorbel::handlers {

// 200 with the value as JSON, written straight from it.
template <class T>
web::TextResponse json_value_reply(T value)
{
    return web::reply::json_text(records::json_text(std::move(value)));
}

// 200 with the service's value as JSON (null for none).
template <class T>
web::Response json_reply(Result<T> result)
{
    if (!result)
        return internal_error(std::move(result).error());
    return json_value_reply(std::move(*result));
}

// A whole list written as JSON pieces for hand_on: read whole, the
// connection it was read on back in the pool before the first piece waits
// for its client, and each row given back once written; or, a list read a
// window at a time, only one window of rows held at any time.
template <class T>
Result<void> write_whole_list(Result<std::vector<T>> rows, records::PieceReader const& hand_on)
{
    return records::write_json_pieces(records::rows_of(TRY(std::move(rows))), web::PiecewiseBody::kPieceSize, hand_on);
}
template <class T>
Result<void> write_whole_list(records::RowStream<T> const& rows, records::PieceReader const& hand_on)
{
    return write_whole_list(records::read_all(rows), hand_on);
}
template <class T>
Result<void> write_whole_list(records::WindowedRows<T> const& rows, records::PieceReader const& hand_on)
{
    return records::write_json_windows(rows, web::PiecewiseBody::kPieceSize, hand_on);
}

// 200 with the rows as a JSON array, the same text as json_reply, for lists
// that grow with time. The list is read (`whole()`) only when its answer's
// turn to be made comes, and written a piece at a time as the client takes
// them. `whole` must hold what it reads from (the pool) by value: it runs
// after the handler has returned.
template <class Whole>
web::Response json_rows_reply(Whole whole)
{
    return web::reply::json_pieces([whole = std::move(whole)](records::PieceReader const& hand_on) -> Result<void> {
        return write_whole_list(whole(), hand_on);
    });
}

// The 400 of a list's query that `window_of` refuses.
web::Response window_refusal(std::string const& reason);

// 200 with a list that grows with time: the window the query asks for
// (`window(query, window)`), or the whole list (`whole()`, see
// json_rows_reply) when it gives no `limit`; 400 when `window_of` refuses the
// query.
template <class Query, class Whole, class Window>
web::Response windowed_json_reply(Query const& query, Whole whole, Window window)
{
    auto const asked = window_of(query);
    if (!asked)
        return window_refusal(asked.error());
    if (*asked)
        return json_reply(window(query, **asked));
    return json_rows_reply(std::move(whole));
}

// 200 with the service's own confirmation text.
web::Response text_reply(Result<std::string> result);
// 200 with a fixed confirmation text.
web::Response text_reply(Result<void> result, std::string_view text);

} // namespace quorbel::handlers
