#pragma once

#include "ground/errors.hpp"
#include "web/piecewise_body.hpp"

#include <boost/beast/http/file_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <variant>

namespace quorbel::web {

namespace http = boost::beast::http;

using RequestHead = http::request_header<>;
using TextResponse = http::response<http::string_body>;
using FileResponse = http::response<http::file_body>;
using PiecewiseResponse = http::response<PiecewiseBody>;
// Every reply of the LAN server: a body held in memory, a file streamed from
// disk, or a long answer written while it is sent.
using Response = std::variant<TextResponse, FileResponse, PiecewiseResponse>;

inline constexpr std::string_view kTextContentType = "text/plain; charset=utf-8";
inline constexpr std::string_view kJsonContentType = "application/json";

namespace reply {

TextResponse text(http::status status, std::string body);
TextResponse ok_text(std::string body);
TextResponse json(nlohmann::ordered_json const& value);
// 200 with JSON text already written.
TextResponse json_text(std::string body);
TextResponse empty(http::status status);
// 200 with a JSON text that `make` writes in pieces (of about
// PiecewiseBody::kPieceSize) while the first ones are sent (see
// AnswerPieces).
PiecewiseResponse json_pieces(AnswerPieces::Make make);
// 503 with a Retry-After: the records' file is closed while a restored file
// takes its place (and at exit).
TextResponse database_unavailable();

} // namespace reply

} // namespace quorbel::web

namespace quorbel::handlers {

// Status 500 with the error's English description: how every REST handler
// answers a failed service call; the 503 of `database_unavailable` when it
// failed because the records' file was closed.
web::TextResponse internal_error(AppError error);

} // namespace quorbel::handlers
