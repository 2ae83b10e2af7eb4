/*
 * Turns JSON text into a checked document, and holds the text helpers that the record templates
 * share. Incoming text goes through parse_json_text, which feeds the parser's events to
 * CheckedBuilder; that class applies the limits and the duplicate check before a DOM builder
 * stores the value. A refusal comes back as a message with a malformed flag. In the other
 * direction, the append functions add strings, numbers and whole documents to the caller's buffer.
 * The remaining helpers word the messages for values, variants and array lengths that do not fit.
 */
#include "records/record.hpp"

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
            // The +2 drops both the bracket and the space after it. A message without "] " is left
            // whole.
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
    // signbit also sees the sign of negative zero, which a comparison with 0 would miss, so -0.0
    // gives "-0.0".
    std::string text = std::signbit(value) ? "-" : "";
    if (value == 0) {
        return text + "0.0";
    }

    // Large enough without checking the result: at most 17 digits, a point, 'e', a sign and three
    // exponent digits.
    char buffer[32];
    auto const result = std::to_chars(std::begin(buffer), std::end(buffer), std::abs(value),
                                      std::chars_format::scientific);
    std::string_view const scientific { buffer, result.ptr };
    auto const exponent_at = scientific.find('e');
    std::string digits;
    // Collects the significant digits without the point: 1234.5 arrives as "1.2345e+03" and leaves
    // "12345".
    for (char const c : scientific.substr(0, exponent_at)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = 0;
    auto const exponent_text = scientific.substr(exponent_at + 1);
    // from_chars accepts a leading '-' but not a '+', so the plus sign has to be skipped.
    std::from_chars(exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0),
                    exponent_text.data() + exponent_text.size(), exponent);

    // value = digits * 10^k, and 10^(kk-1) <= value < 10^kk
    auto const length = static_cast<int>(digits.size());
    // kk is the number of digits before the decimal point. For 1234.5 the exponent is 3, so kk is
    // 4 and k is 4 - 5 = -1.
    int const kk = exponent + 1;
    int const k = kk - length;

    // Whole numbers: 1500 has digits "15", kk 4 and k 2, so two zeros are added to give "1500.0".
    // 1e16 has kk 17 and falls through to the exponent form.
    if (k >= 0 && kk <= 16) {
        text += digits;
        text.append(static_cast<std::size_t>(k), '0');
        text += ".0";
    } else if (kk > 0 && kk <= 16) {
        // Here k is negative, so at least one digit is left after the point: kk 4 splits "12345"
        // into "1234.5".
        text += digits.substr(0, static_cast<std::size_t>(kk));
        text += '.';
        text += digits.substr(static_cast<std::size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        // 0.00015 has digits "15" and kk -3, so three zeros go between "0." and the digits.
        text += "0.";
        text.append(static_cast<std::size_t>(-kk), '0');
        text += digits;
    } else {
        // One digit stands before the point, so the exponent is kk - 1: 1.5e-7 has kk -6 and
        // prints -7. A single digit gets no point, as in "1e16".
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

namespace {

// True when the text is well-formed UTF-8 (no overlong forms, surrogates or
// code points beyond U+10FFFF): then every byte from 0x80 up is copied as it is.
bool is_valid_utf8(std::string_view text)
{
    std::size_t index = 0;
    while (index < text.size()) {
        auto const lead = static_cast<unsigned char>(text[index]);
        if (lead < 0x80) {
            ++index;
            continue;
        }
        std::size_t length = 0;
        // These bounds apply to the second byte alone, the one place where overlong forms,
        // surrogates and too large code points show. Later bytes use the full 0x80 to 0xBF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After 0xE0, a second byte below 0xA0 would encode a code point that fits in two
            // bytes; after 0xED, one above 0x9F would be a surrogate.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // After 0xF0, a second byte below 0x90 would be overlong; after 0xF4, one above 0x8F
            // would pass U+10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            // A continuation byte with no lead, 0xC0, 0xC1, or 0xF5 and above.
            return false;
        }
        // A sequence cut off by the end of the text; this check also keeps the loop below within
        // bounds.
        if (index + length > text.size()) {
            return false;
        }
        for (std::size_t next = 1; next < length; ++next) {
            auto const byte = static_cast<unsigned char>(text[index + next]);
            if (byte < (next == 1 ? low : 0x80) || byte > (next == 1 ? high : 0xBF)) {
                return false;
            }
        }
        index += length;
    }
    return true;
}

} // namespace

// Appends the text as a quoted JSON string. Stretches that need no escape are copied in one go:
// plain_from marks where the current stretch starts, and each escaped byte flushes it and moves
// the mark past itself.
void append_json_text(std::string& out, std::string_view text)
{
    if (!is_valid_utf8(text)) {
        // Rare: the document's own writer knows exactly where it puts U+FFFD.
        append_json_document(out, nlohmann::ordered_json(std::string { text }));
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain_from = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        auto const byte = static_cast<unsigned char>(text[index]);
        if (byte >= 0x20 && byte != '"' && byte != '\\') {
            continue;
        }
        out.append(text.substr(plain_from, index - plain_from));
        plain_from = index + 1;
        switch (byte) {
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    // Copies what follows the last escape, which is the whole text when nothing was escaped.
    out.append(text.substr(plain_from));
    out += '"';
}

void append_json_number(std::string& out, double value)
{
    // JSON has no form for NaN or infinity, and the digit routine below requires a finite value.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char digits[64];
    // Writes no terminating zero, so the returned end pointer bounds the append.
    auto const end = nlohmann::detail::to_chars(std::begin(digits), std::end(digits), value);
    out.append(digits, end);
}

void append_json_document(std::string& out, nlohmann::ordered_json const& value)
{
    // -1 keeps the output on one line, false leaves non-ASCII characters unescaped, and replace
    // puts U+FFFD in place of invalid UTF-8 where the default handler would throw.
    // append_json_text relies on that last setting.
    out += value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string describe_unexpected(nlohmann::ordered_json const& value)
{
    using Kind = nlohmann::ordered_json::value_t;
    switch (value.type()) {
    case Kind::null:
    case Kind::discarded:
        return "null";
    case Kind::boolean:
        return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    // The parser stores non-negative integers as unsigned and negative ones as signed, so each
    // kind is read with its own type to keep the full 64-bit range.
    case Kind::number_unsigned:
        return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Kind::number_integer:
        return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Kind::number_float:
        return "floating point `" + format_float(value.get<double>()) + "`";
    case Kind::string:
        return "string " + debug_quoted(value.get_ref<std::string const&>());
    case Kind::array:
        return "sequence";
    case Kind::object:
        return "map";
    case Kind::binary:
        return "byte array";
    }
    return "null";
}

// For the number 5 and the expected text "a string" this gives "invalid type: integer `5`,
// expected a string".
std::string invalid_type(nlohmann::ordered_json const& value, std::string_view expected)
{
    return "invalid type: " + describe_unexpected(value) + ", expected " + std::string { expected };
}

// Takes the digits as text, so a number too large for any integer type can still be quoted.
std::string invalid_integer_value(std::string_view digits, std::string_view expected)
{
    return "invalid value: integer `" + std::string { digits } + "`, expected " + std::string { expected };
}

std::string unknown_variant(std::string_view variant, std::span<std::string_view const> names)
{
    std::string message = "unknown variant `" + std::string { variant } + "`, ";
    auto const quoted = [](std::string_view name) { return "`" + std::string { name } + "`"; };
    switch (names.size()) {
    case 0:
        return message + "there are no variants";
    case 1:
        return message + "expected " + quoted(names[0]);
    case 2:
        return message + "expected " + quoted(names[0]) + " or " + quoted(names[1]);
    default:
        message += "expected one of ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            message += (i == 0 ? "" : ", ") + quoted(names[i]);
        }
        return message;
    }
}

std::string missing_field(std::string_view name) { return "missing field `" + std::string { name } + "`"; }

// The count given is how many elements were read before the array ended: two elements for a
// three-field record R read "invalid length 2, expected struct R with 3 elements".
std::string too_few_elements(std::size_t given, std::string_view record, std::size_t field_count)
{
    return "invalid length " + std::to_string(given) + ", expected struct " + std::string { record } + " with "
        + std::to_string(field_count) + (field_count == 1 ? " element" : " elements");
}

std::string too_many_elements(std::size_t given)
{
    return "invalid length " + std::to_string(given) + ", expected fewer elements in array";
}

} // namespace detail

namespace {

using Json = nlohmann::ordered_json;

// Builds the value while it checks the text: the syntax, the limits and the
// keys of every object. Stops at a syntax error or at a limit, so a refused
// text never costs more than the limits allow; keeps going after a duplicate
// key, so that a malformed text is still told apart.
class CheckedBuilder {
public:
    // The builder fills result by reference, so result must outlive it. The false turns off
    // exceptions in the DOM builder.
    explicit CheckedBuilder(Json& result)
        : m_builder(result, false)
    {
    }

    // Set when parsing stops, by a syntax error or a limit. It can be set together with duplicate.
    std::optional<std::string> failure;
    std::optional<std::string> duplicate;

    // In each event the count comes first, so a value over the limit is never stored; the false
    // that results makes the parser stop.
    bool null() { return counted() && m_builder.null(); }
    bool boolean(bool value) { return counted() && m_builder.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return counted() && m_builder.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return counted() && m_builder.number_unsigned(value); }
    bool number_float(Json::number_float_t value, Json::string_t const& text)
    {
        return counted() && m_builder.number_float(value, text);
    }
    bool string(Json::string_t& value) { return counted() && m_builder.string(value); }
    bool binary(Json::binary_t& value) { return counted() && m_builder.binary(value); }

    bool start_object(std::size_t size)
    {
        // Pushed before the depth check; a failed check ends the parse, so the unmatched set does
        // no harm.
        m_open_keys.emplace_back();
        return opened() && m_builder.start_object(size);
    }

    bool start_array(std::size_t size) { return opened() && m_builder.start_array(size); }

    bool key(Json::string_t& name)
    {
        // Only the first repeated name is kept, and after it names are no longer collected. Names
        // also count as values, so {"a":1} counts three: the object, the name and the number.
        if (!duplicate && !m_open_keys.back().insert(name).second) {
            duplicate = name;
        }
        return counted() && m_builder.key(name);
    }

    bool end_object()
    {
        // Brings the enclosing object's names back to the top for the keys that follow.
        m_open_keys.pop_back();
        --m_depth;
        return m_builder.end_object();
    }

    bool end_array()
    {
        --m_depth;
        return m_builder.end_array();
    }

    // The parser calls this for syntax errors, not when an event returns false, so a limit's
    // message is not overwritten.
    bool parse_error(std::size_t, std::string const&, nlohmann::detail::exception const& error)
    {
        failure = strip_exception_tag(error.what());
        return false;
    }

private:
    bool counted()
    {
        if (++m_values > kMostJsonValues) {
            failure = "more than " + std::to_string(kMostJsonValues) + " values";
            return false;
        }
        return true;
    }

    bool opened()
    {
        // Objects and arrays share one depth count, and exactly kMostJsonDepth levels are still
        // accepted.
        if (++m_depth > kMostJsonDepth) {
            failure = "nested deeper than " + std::to_string(kMostJsonDepth) + " levels";
            return false;
        }
        return counted();
    }

    nlohmann::detail::json_sax_dom_parser<Json> m_builder;
    std::size_t m_values = 0;
    std::size_t m_depth = 0;
    // One set of names for each open object, the innermost last.
    std::vector<std::unordered_set<std::string>> m_open_keys;
};

} // namespace

std::expected<nlohmann::ordered_json, JsonTextRefusal> parse_json_text(std::string_view text)
{
    Json result;
    CheckedBuilder builder(result);
    // The returned flag can be ignored because the builder records why it stopped.
    Json::sax_parse(text.begin(), text.end(), &builder);
    // The first fault in the text is the one to report.
    if (builder.duplicate) {
        // {"a":1,"a":2} is refused with malformed false; without its closing brace the message is
        // the same but malformed is true.
        return std::unexpected(JsonTextRefusal { .message = "duplicate field `" + *builder.duplicate + "`",
                                                 .malformed = builder.failure.has_value() });
    }
    if (builder.failure) {
        return std::unexpected(JsonTextRefusal { .message = *builder.failure, .malformed = true });
    }
    return result;
}

} // namespace quorbel::records
