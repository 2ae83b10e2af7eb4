#include "records/json_record.hpp"

#include "ground/errors.hpp"

#include <charconv>
#include <cstdlib>
#include <unordered_set>

namespace quorbel::records {

namespace {

std::string strip_exception_tag(std::string message)
{
    // nlohmann prefixes "[json.exception.parse_error.101] ", which means nothing to a client.
    if (message.starts_with("[json.exception.")) {
        if (auto const end = message.find("] "); end != std::string::npos) {
            message.erase(0, end + 2);
        }
    }
    return message;
}

} // namespace

namespace detail {

// Shortest round-trip digits as refusal texts show a number: plain notation
// with at least one fractional digit for magnitudes from 1e-5 up to 1e16,
// otherwise an exponent without '+' or leading zeros (1e16, 1.5e-7).
std::string format_float(double value)
{
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    std::string text = std::signbit(value) ? "-" : "";
    if (value == 0) {
        return text + "0.0";
    }

    char buffer[32];
    auto const result = std::to_chars(std::begin(buffer), std::end(buffer), std::abs(value), std::chars_format::scientific);
    std::string_view const scientific{buffer, result.ptr};
    auto const exponent_at = scientific.find('e');
    std::string digits;
    for (char const c : scientific.substr(0, exponent_at)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = 0;
    auto const exponent_text = scientific.substr(exponent_at + 1);
    std::from_chars(exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0),
                    exponent_text.data() + exponent_text.size(), exponent);

    // value = digits * 10^k, and 10^(kk-1) <= value < 10^kk
    auto const length = static_cast<int>(digits.size());
    int const kk = exponent + 1;
    int const k = kk - length;

    if (k >= 0 && kk <= 16) {
        text += digits;
        text.append(static_cast<std::size_t>(k), '0');
        text += ".0";
    } else if (kk > 0 && kk <= 16) {
        text += digits.substr(0, static_cast<std::size_t>(kk));
        text += '.';
        text += digits.substr(static_cast<std::size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-kk), '0');
        text += digits;
    } else {
        text += digits.front();
        if (length > 1) {
            text += '.';
            text += digits.substr(1);
        }
        text += 'e';
        text += std::to_string(kk - 1);
    }
    return text;
}

std::string describe_unexpected(nlohmann::ordered_json const& value)
{
    using Kind = nlohmann::ordered_json::value_t;
    switch (value.type()) {
    case Kind::null:
    case Kind::discarded: return "null";
    case Kind::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Kind::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Kind::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Kind::number_float: return "floating point `" + format_float(value.get<double>()) + "`";
    case Kind::string: return "string " + debug_quoted(value.get_ref<std::string const&>());
    case Kind::array: return "sequence";
    case Kind::object: return "map";
    case Kind::binary: return "byte array";
    }
    return "null";
}

std::string invalid_type(nlohmann::ordered_json const& value, std::string_view expected)
{
    return "invalid type: " + describe_unexpected(value) + ", expected " + std::string{expected};
}

std::string invalid_integer_value(std::string_view digits, std::string_view expected)
{
    return "invalid value: integer `" + std::string{digits} + "`, expected " + std::string{expected};
}

std::string unknown_variant(std::string_view variant, std::span<std::string_view const> names)
{
    std::string message = "unknown variant `" + std::string{variant} + "`, ";
    auto const quoted = [](std::string_view name) { return "`" + std::string{name} + "`"; };
    switch (names.size()) {
    case 0: return message + "there are no variants";
    case 1: return message + "expected " + quoted(names[0]);
    case 2: return message + "expected " + quoted(names[0]) + " or " + quoted(names[1]);
    default:
        message += "expected one of ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            message += (i == 0 ? "" : ", ") + quoted(names[i]);
        }
        return message;
    }
}

std::string missing_field(std::string_view name)
{
    return "missing field `" + std::string{name} + "`";
}

std::string too_few_elements(std::size_t given, std::string_view record, std::size_t field_count)
{
    return "invalid length " + std::to_string(given) + ", expected struct " + std::string{record} + " with " +
           std::to_string(field_count) + (field_count == 1 ? " element" : " elements");
}

std::string too_many_elements(std::size_t given)
{
    return "invalid length " + std::to_string(given) + ", expected fewer elements in array";
}

} // namespace detail

std::expected<nlohmann::ordered_json, std::string> parse_json_text(std::string_view text)
{
    using Json = nlohmann::ordered_json;

    // Keys seen so far in each object still open; the parser reports the
    // events depth first, so the innermost object is always at the back.
    std::vector<std::unordered_set<std::string>> open_objects;
    std::optional<std::string> duplicate;
    auto const watch_keys = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start: open_objects.emplace_back(); break;
        case Json::parse_event_t::object_end: open_objects.pop_back(); break;
        case Json::parse_event_t::key:
            if (!duplicate && !open_objects.back().insert(parsed.get<std::string>()).second) {
                duplicate = parsed.get<std::string>();
            }
            break;
        default: break;
        }
        return true;
    };

    // Parsing stops at the first syntax error, so a duplicate recorded by then
    // came first in the text and is the one to report.
    try {
        auto parsed = Json::parse(text.begin(), text.end(), watch_keys);
        if (duplicate) {
            return std::unexpected("duplicate field `" + *duplicate + "`");
        }
        return parsed;
    } catch (nlohmann::json::exception const& error) {
        if (duplicate) {
            return std::unexpected("duplicate field `" + *duplicate + "`");
        }
        return std::unexpected(strip_exception_tag(error.what()));
    }
}

} // namespace quorbel::records
