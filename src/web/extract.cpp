/*
 * Reads typed values out of request text and headers, and builds the error replies for input that
 * does not fit. The parsers signal failure with an empty optional that carries no reason, while
 * separate helpers pair a status with a message. The JSON check works on the header alone. A
 * multipart form goes through two steps: its head is checked for a boundary, then the body is
 * moved in beside that boundary, still unparsed. Nothing here keeps state between calls.
 */
#include "web/extract.hpp"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/url/pct_string_view.hpp>

namespace quorbel::web::detail {

namespace {

// The result is a view into the header's own storage, so it must not outlive `head`. Letter case
// is kept: "Application/JSON ; charset=utf-8" gives "Application/JSON", and callers must compare
// without case.
std::string_view media_type(RequestHead const& head)
{
    auto const header = head.find(http::field::content_type);
    if (header == head.end())
        return {};
    std::string_view type = header->value();
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
        type.remove_suffix(1);
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t'))
        type.remove_prefix(1);
    return type;
}

template <class T>
std::optional<T> parse_digits(std::string_view text)
{
    T number {};
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The end check makes trailing text a failure: "12a" parses as 12 but stops early. A number
    // too large for T fails through `error`.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

} // namespace

TextResponse invalid_url(std::string_view detail)
{
    return reply::text(http::status::bad_request, "Invalid URL: " + std::string(detail));
}

TextResponse invalid_query(std::string_view detail)
{
    return reply::text(http::status::bad_request, "Failed to deserialize query string: " + std::string(detail));
}

std::optional<std::int64_t> parse_signed(std::string_view text)
{
    // from_chars takes a minus but no plus, so "+5" loses its sign first. "+-5" keeps its plus and
    // fails; stripped, it would be read as -5.
    if (text.starts_with('+') && !text.substr(1).starts_with('-'))
        text.remove_prefix(1);
    return parse_digits<std::int64_t>(text);
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text)
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    return parse_digits<std::uint64_t>(text);
}

std::optional<std::string> decode_path_segment(std::string_view encoded)
{
    // Decoding needs valid escapes, so "%zz" is rejected here. A segment "a%2Fb" decodes to "a/b":
    // the result may itself contain a slash.
    auto const checked = boost::urls::make_pct_string_view(encoded);
    if (!checked)
        return std::nullopt;
    return checked->decode();
}

bool is_json_content_type(RequestHead const& head)
{
    auto const type = media_type(head);
    auto const slash = type.find('/');
    if (slash == std::string_view::npos || !boost::iequals(type.substr(0, slash), "application"))
        return false;
    auto const subtype = type.substr(slash + 1);
    // The suffix form admits types such as "application/problem+json".
    return boost::iequals(subtype, "json") || boost::iends_with(subtype, "+json");
}

TextResponse unsupported_json_content_type()
{
    return reply::text(http::status::unsupported_media_type, "Expected request with `Content-Type: application/json`");
}

TextResponse json_body_refusal(records::JsonTextRefusal const& refusal)
{
    // Text that is not JSON gets 400; JSON of the wrong shape gets 422.
    if (!refusal.malformed)
        return shape_refusal(refusal.message);
    return reply::text(http::status::bad_request, "Failed to parse the request body as JSON: " + refusal.message);
}

TextResponse shape_refusal(std::string const& detail)
{
    return reply::text(http::status::unprocessable_entity,
                       "Failed to deserialize the JSON body into the target type: " + detail);
}

TextResponse multipart_refusal(std::string_view detail)
{
    return reply::text(http::status::bad_request, std::string(detail));
}

TextResponse body_too_large()
{
    return reply::text(http::status::payload_too_large, "Failed to buffer the request body: length limit exceeded");
}

} // namespace quorbel::web::detail

namespace quorbel::web {

std::optional<Response> Extractor<MultipartBody>::check_head(RequestHead const& head)
{
    auto const header = head.find(http::field::content_type);
    if (header == head.end() || !multipart_boundary(header->value()))
        return detail::multipart_refusal("Invalid `boundary` for `multipart/form-data` request");
    return std::nullopt;
}

std::expected<MultipartBody, Response> Extractor<MultipartBody>::from_body(RequestHead const& head, std::string body)
{
    // A missing header reads as an empty value here, and a missing boundary becomes an empty
    // string, not an error; check_head is what refuses such a request.
    auto boundary = multipart_boundary(head[http::field::content_type]);
    return MultipartBody { std::move(body), std::move(boundary).value_or(std::string()) };
}

// An upload over the limit is the client's to shrink, as a JSON body is; it
// says nothing about whether the form could be read.
Response Extractor<MultipartBody>::too_large() { return detail::body_too_large(); }

} // namespace quorbel::web
