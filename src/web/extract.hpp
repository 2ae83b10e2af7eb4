#pragma once

// What a REST handler takes, read from the request before the handler runs.
//
// A handler names its inputs as parameters, in the order they are read:
// `WebState` (its copy of the router state), `auth::AuthUser` (the Bearer
// check), `Path<T>` (the pattern's one parameter), `Query<T>` (the query
// string as a record), and at most one body reader as the last parameter:
// `JsonBody<T>` or `MultipartBody`. The first one that refuses answers the
// request; the handler then does not run, and no body is read before every
// reader of the head has accepted it.

#include "records/record.hpp"
#include "web/auth.hpp"
#include "web/multipart.hpp"
#include "web/request_parts.hpp"

#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>

#include <charconv>
#include <concepts>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::web {

template <std::integral T>
struct Path {
    T value {};
};

template <records::Record T>
struct Query {
    T value;
};

// A JSON body is one record or a list of them.
template <class T>
concept BodyRecord = records::Record<T> ||(records::detail::is_vector_v<T>&& records::Record<typename T::value_type>);

template <BodyRecord T>
struct JsonBody {
    T value;
};

// A multipart/form-data body as received, with its boundary: a handler
// reads only the part it needs (`find_part`).
struct MultipartBody {
    std::string body;
    std::string boundary;
};

template <class T>
struct Extractor;

// Readers of the head answer `from_head`; body readers answer `check_head`
// before the body is read, `from_body` once it is, and `too_large` for a body
// over the size limit.
template <class T>
concept BodyExtractor = requires(RequestHead const& head, std::string body)
{
    {
        Extractor<T>::check_head(head)
        } -> std::same_as<std::optional<Response>>;
    {
        Extractor<T>::from_body(head, std::move(body))
        } -> std::same_as<std::expected<T, Response>>;
    {
        Extractor<T>::too_large()
        } -> std::same_as<Response>;
};

namespace detail {

TextResponse invalid_url(std::string_view detail);
TextResponse invalid_query(std::string_view detail);
// A decimal integer with an optional sign and nothing else; empty otherwise.
std::optional<std::int64_t> parse_signed(std::string_view text);
std::optional<std::uint64_t> parse_unsigned(std::string_view text);
std::optional<std::string> decode_path_segment(std::string_view encoded);

template <std::integral T>
std::optional<T> parse_integer(std::string_view text)
{
    if constexpr (std::is_signed_v<T>) {
        auto const number = parse_signed(text);
        return number && std::in_range<T>(*number) ? std::optional<T>(static_cast<T>(*number)) : std::nullopt;
    } else {
        auto const number = parse_unsigned(text);
        return number && std::in_range<T>(*number) ? std::optional<T>(static_cast<T>(*number)) : std::nullopt;
    }
}

// One query value read as a record field of type T.
template <class T>
std::expected<T, std::string> query_value(std::string const& text)
{
    if constexpr (records::detail::is_optional_v<T>) {
        auto inner = query_value<typename T::value_type>(text);
        if (!inner)
            return std::unexpected(std::move(inner.error()));
        return T { std::move(*inner) };
    } else if constexpr (std::is_same_v<T, std::string>) {
        return text;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (text == "true" || text == "false")
            return text == "true";
        return std::unexpected(std::string("provided string was not `true` or `false`"));
    } else if constexpr (std::is_integral_v<T>) {
        if (auto const number = parse_integer<T>(text))
            return *number;
        return std::unexpected(std::string("invalid digit found in string"));
    } else if constexpr (std::is_floating_point_v<T>) {
        double number = 0;
        auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error == std::errc() && end == text.data() + text.size())
            return static_cast<T>(number);
        return std::unexpected(std::string("invalid float literal"));
    } else {
        static_assert(records::detail::unsupported_v<T>, "unsupported query field type");
    }
}

template <records::Record T>
std::expected<T, std::string> read_query(boost::urls::url_view const& target)
{
    boost::urls::encoding_opts options;
    options.space_as_plus = true;
    auto const params = target.params(options);
    T record {};
    std::optional<std::string> failure;
    boost::mp11::mp_for_each<records::detail::members_of<T>>([&](auto member) {
        if (failure)
            return;
        using Field = std::remove_cvref_t<decltype(record.*member.pointer)>;
        std::optional<std::string> text;
        for (auto const& param : params) {
            if (param.key != member.name)
                continue;
            if (text) {
                failure = "duplicate field `" + std::string(member.name) + "`";
                return;
            }
            text = param.value;
        }
        if (!text) {
            if constexpr (!records::detail::is_optional_v<Field>)
                failure = records::detail::missing_field(member.name);
            return;
        }
        if (auto value = query_value<Field>(*text))
            record.*member.pointer = std::move(*value);
        else
            failure = std::move(value.error());
    });
    if (failure)
        return std::unexpected(std::move(*failure));
    return record;
}

bool is_json_content_type(RequestHead const& head);
TextResponse unsupported_json_content_type();
// Syntax errors answer 400, JSON of the wrong shape (duplicate keys included) 422.
TextResponse json_body_refusal(records::JsonTextRefusal const& refusal);
TextResponse shape_refusal(std::string const& detail);
TextResponse multipart_refusal(std::string_view detail);
TextResponse body_too_large();

} // namespace detail

template <>
struct Extractor<WebState> {
    static std::expected<WebState, Response> from_head(RequestParts const& parts) { return parts.state; }
};

template <>
struct Extractor<auth::AuthUser> {
    static std::expected<auth::AuthUser, Response> from_head(RequestParts const& parts)
    {
        auto user = auth::AuthUser::extract(parts.head, parts.state);
        if (user)
            parts.proof.accept(auth::token_hash_of(parts.head));
        return user;
    }
};

template <std::integral T>
struct Extractor<Path<T>> {
    static std::expected<Path<T>, Response> from_head(RequestParts const& parts)
    {
        auto const decoded = detail::decode_path_segment(parts.path_param);
        if (!decoded)
            return std::unexpected(detail::invalid_url("Cannot percent-decode the path parameter"));
        if (auto const value = detail::parse_integer<T>(*decoded))
            return Path<T> { *value };
        return std::unexpected(detail::invalid_url("Cannot parse `" + std::string(parts.path_param_name)
                                                   + "` with value `" + *decoded + "` to a `"
                                                   + std::string(records::detail::integer_name<T>()) + "`"));
    }
};

template <records::Record T>
struct Extractor<Query<T>> {
    static std::expected<Query<T>, Response> from_head(RequestParts const& parts)
    {
        auto record = detail::read_query<T>(parts.target);
        if (!record)
            return std::unexpected(detail::invalid_query(record.error()));
        return Query<T> { std::move(*record) };
    }
};

template <BodyRecord T>
struct Extractor<JsonBody<T>> {
    static std::optional<Response> check_head(RequestHead const& head)
    {
        if (detail::is_json_content_type(head))
            return std::nullopt;
        return detail::unsupported_json_content_type();
    }

    static std::expected<JsonBody<T>, Response> from_body(RequestHead const&, std::string body)
    {
        auto const parsed = records::parse_json_text(body);
        if (!parsed)
            return std::unexpected(detail::json_body_refusal(parsed.error()));
        auto record = records::read_json<T>(*parsed);
        if (!record)
            return std::unexpected(detail::shape_refusal(record.error()));
        return JsonBody<T> { std::move(*record) };
    }

    static Response too_large() { return detail::body_too_large(); }
};

template <>
struct Extractor<MultipartBody> {
    static std::optional<Response> check_head(RequestHead const& head);
    static std::expected<MultipartBody, Response> from_body(RequestHead const& head, std::string body);
    // A form runs over the limit while it is read, which fails like a broken one.
    static Response too_large();
};

} // namespace quorbel::web
