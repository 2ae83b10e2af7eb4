#pragma once

// Plain records, and their strict reading and writing as JSON.
//
// Pages and LAN clients show these refusal texts to people verbatim and some
// match on them, so they are fixed character for character. Keep that in mind
// before rewording any message.
//
// A record's own reading and writing, member by member, is not here but in
// records/json_record.hpp, compiled once per record in the unit its records
// header names: a unit that reads or writes records compiles only the calls,
// and a change to how records are read or written recompiles those units
// alone.

#include <boost/describe.hpp>
#include <boost/mp11/algorithm.hpp>
#include <boost/preprocessor/seq/for_each.hpp>
#include <boost/preprocessor/variadic/to_seq.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// Describes a record at namespace scope, right after its struct. Besides the
// Boost.Describe member list, the record needs its own name as text because
// refusals mention it ("expected struct Sale"); the function is found by ADL.
#define QUORBEL_RECORD(Type, Members) QUORBEL_RECORD_EXTENDING(Type, (), Members)

// The same for a record that extends another one: its fields are the base
// record's, then its own.
#define QUORBEL_RECORD_EXTENDING(Type, Bases, Members)                                                                 \
    BOOST_DESCRIBE_STRUCT(Type, Bases, Members)                                                                        \
    [[maybe_unused]] constexpr std::string_view quorbel_record_name(Type const*) noexcept { return #Type; }

// Declares, at the end of a records header, that the JSON reading and
// writing of the records listed is compiled in one unit, which names those
// read with QUORBEL_JSON_READ_HERE and those written with
// QUORBEL_JSON_WRITTEN_HERE (records/json_record.hpp): no other unit
// compiles it. A record read or written nowhere yet is missing there, and its
// first reader or writer then fails to link until it is added.
#define QUORBEL_JSON_COMPILED_ELSEWHERE(...)                                                                           \
    BOOST_PP_SEQ_FOR_EACH(QUORBEL_JSON_READ_INSTANCE, extern, BOOST_PP_VARIADIC_TO_SEQ(__VA_ARGS__))                   \
    BOOST_PP_SEQ_FOR_EACH(QUORBEL_JSON_WRITTEN_INSTANCE, extern, BOOST_PP_VARIADIC_TO_SEQ(__VA_ARGS__))

#define QUORBEL_JSON_READ_INSTANCE(r, extern_or_not, Type)                                                             \
    extern_or_not template std::expected<Type, std::string> quorbel::records::detail::read_record<Type>(               \
        nlohmann::ordered_json const&);
#define QUORBEL_JSON_WRITTEN_INSTANCE(r, extern_or_not, Type)                                                          \
    extern_or_not template void quorbel::records::detail::append_record<Type>(std::string&, Type const&);

namespace quorbel::records {

template <class T>
concept Record = std::is_class_v<T> && boost::describe::has_describe_members<T>::value;

template <class T>
concept DescribedEnum = std::is_enum_v<T> && boost::describe::has_describe_enumerators<T>::value;

// A field that may be left out, and then takes T's default; a present value
// is read as T, so null is refused unless T is optional. `kMayEndArray`: the
// array form of the record may also end before it, for a field added after
// clients began sending the record as an array of its values.
template <class T, bool kMayEndArray = false>
struct DefaultWhenMissing {
    T value {};
};

template <class T>
using AppendedField = DefaultWhenMissing<T, true>;

template <class T>
std::expected<T, std::string> read_json(nlohmann::ordered_json const& value);

// Appends the value's JSON text to `out`, compact and with invalid UTF-8
// replaced: the one writer of records as JSON, single values and lists
// alike. Written straight from the value, so a long list never exists twice
// in memory.
template <class T>
void append_json(std::string& out, T const& value);

// The name of the enumerator `value` holds; none for a value that is not one
// of them.
template <DescribedEnum E>
std::optional<std::string_view> enumerator_name(E value);

// Limits of a request body's JSON: far beyond any record, low enough that a
// hostile text cannot make the parse cost many times its own size.
inline constexpr std::size_t kMostJsonDepth = 64;
inline constexpr std::size_t kMostJsonValues = 100'000;

// Why a text was refused. `malformed`: a syntax error or a text beyond the
// limits; otherwise well-formed JSON that gives one key twice.
struct JsonTextRefusal {
    std::string message;
    bool malformed;
};

// Parses a request body. Any object giving one key twice is refused with
// "duplicate field `key`": the typed readers only ever see one value per key,
// and silently keeping either copy would hide client bugs.
std::expected<nlohmann::ordered_json, JsonTextRefusal> parse_json_text(std::string_view text);

template <Record T>
constexpr std::string_view record_name() noexcept
{
    return quorbel_record_name(static_cast<T const*>(nullptr));
}

namespace detail {

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

template <class T>
inline constexpr bool is_default_when_missing_v = false;
template <class T, bool kMayEndArray>
inline constexpr bool is_default_when_missing_v<DefaultWhenMissing<T, kMayEndArray>> = true;

template <class T>
inline constexpr bool is_appended_field_v = false;
template <class T>
inline constexpr bool is_appended_field_v<AppendedField<T>> = true;

template <class T>
inline constexpr bool is_vector_v = false;
template <class T, class A>
inline constexpr bool is_vector_v<std::vector<T, A>> = true;

template <class>
inline constexpr bool unsupported_v = false;

// A record's fields in declaration order, those of the record it extends first.
template <class T>
using members_of = boost::describe::describe_members<T, boost::describe::mod_public | boost::describe::mod_inherited>;

// "string \"abc\"", "integer `5`", "floating point `1.5`", "boolean `true`",
// "null", "sequence" or "map".
std::string describe_unexpected(nlohmann::ordered_json const& value);
std::string invalid_type(nlohmann::ordered_json const& value, std::string_view expected);
std::string invalid_integer_value(std::string_view digits, std::string_view expected);
std::string unknown_variant(std::string_view variant, std::span<std::string_view const> names);
std::string missing_field(std::string_view name);
std::string too_few_elements(std::size_t given, std::string_view record, std::size_t field_count);
std::string too_many_elements(std::size_t given);
std::string format_float(double value);

void append_json_text(std::string& out, std::string_view text);
void append_json_number(std::string& out, double value);
void append_json_document(std::string& out, nlohmann::ordered_json const& value);

template <std::integral T>
void append_json_integer(std::string& out, T value)
{
    char digits[24];
    auto const end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out.append(digits, end);
}

template <std::integral T>
constexpr std::string_view integer_name() noexcept
{
    constexpr bool is_signed = std::is_signed_v<T>;
    if constexpr (sizeof(T) == 1) {
        return is_signed ? "i8" : "u8";
    } else if constexpr (sizeof(T) == 2) {
        return is_signed ? "i16" : "u16";
    } else if constexpr (sizeof(T) == 4) {
        return is_signed ? "i32" : "u32";
    } else {
        return is_signed ? "i64" : "u64";
    }
}

template <class T>
std::string expected_text()
{
    if constexpr (std::is_same_v<T, bool>) {
        return "a boolean";
    } else if constexpr (std::is_integral_v<T>) {
        return std::string { integer_name<T>() };
    } else if constexpr (std::is_same_v<T, float>) {
        return "f32";
    } else if constexpr (std::is_floating_point_v<T>) {
        return "f64";
    } else if constexpr (std::is_same_v<T, std::string>) {
        return "a string";
    } else if constexpr (is_optional_v<T>) {
        // A present value is read as the inner type, so it is also refused as one.
        return expected_text<typename T::value_type>();
    } else if constexpr (is_default_when_missing_v<T>) {
        return expected_text<decltype(T::value)>();
    } else if constexpr (is_vector_v<T>) {
        return "a sequence";
    } else if constexpr (DescribedEnum<T>) {
        return "variant identifier";
    } else if constexpr (Record<T>) {
        return "struct " + std::string { record_name<T>() };
    } else {
        static_assert(unsupported_v<T>, "unsupported record field type");
    }
}

template <std::integral T>
std::expected<T, std::string> read_integer(nlohmann::ordered_json const& value)
{
    // is_number_integer() is also true for unsigned numbers, hence this order.
    if (value.is_number_unsigned()) {
        auto const number = value.get<std::uint64_t>();
        if (std::in_range<T>(number)) {
            return static_cast<T>(number);
        }
        return std::unexpected(invalid_integer_value(std::to_string(number), integer_name<T>()));
    }
    if (value.is_number_integer()) {
        auto const number = value.get<std::int64_t>();
        if (std::in_range<T>(number)) {
            return static_cast<T>(number);
        }
        return std::unexpected(invalid_integer_value(std::to_string(number), integer_name<T>()));
    }
    return std::unexpected(invalid_type(value, integer_name<T>()));
}

template <DescribedEnum E>
constexpr auto enumerator_names() noexcept
{
    using Enumerators = boost::describe::describe_enumerators<E>;
    std::array<std::string_view, boost::mp11::mp_size<Enumerators>::value> names {};
    std::size_t index = 0;
    boost::mp11::mp_for_each<Enumerators>([&](auto enumerator) { names[index++] = enumerator.name; });
    return names;
}

template <DescribedEnum E>
std::expected<E, std::string> enumerator_named(std::string_view name)
{
    std::optional<E> found;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto enumerator) {
        if (!found && name == enumerator.name) {
            found = enumerator.value;
        }
    });
    if (found) {
        return *found;
    }
    static constexpr auto names = enumerator_names<E>();
    return std::unexpected(unknown_variant(name, names));
}

template <DescribedEnum E>
std::expected<E, std::string> read_enum(nlohmann::ordered_json const& value)
{
    if (value.is_string()) {
        return enumerator_named<E>(value.get_ref<std::string const&>());
    }
    if (!value.is_object()) {
        return std::unexpected(invalid_type(value, expected_text<E>()));
    }
    // Externally tagged form of a unit variant: {"name": null}.
    if (value.size() != 1) {
        return std::unexpected(std::string { "invalid value: map, expected map with a single key" });
    }
    auto const entry = value.begin();
    auto result = enumerator_named<E>(entry.key());
    if (result && !entry.value().is_null()) {
        return std::unexpected(invalid_type(entry.value(), "unit"));
    }
    return result;
}

// The reading and writing of one record, member by member: defined in
// records/json_record.hpp and compiled once per record (see
// QUORBEL_JSON_READ_HERE), so a unit that reads or writes records
// compiles only the calls.
template <Record T>
std::expected<T, std::string> read_record(nlohmann::ordered_json const& value);
template <Record T>
void append_record(std::string& out, T const& record);

} // namespace detail

template <class T>
std::expected<T, std::string> read_json(nlohmann::ordered_json const& value)
{
    if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (value.is_boolean()) {
            return value.get<bool>();
        }
        return std::unexpected(detail::invalid_type(value, detail::expected_text<T>()));
    } else if constexpr (std::is_integral_v<T>) {
        return detail::read_integer<T>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (value.is_number()) {
            return static_cast<T>(value.get<double>());
        }
        return std::unexpected(detail::invalid_type(value, detail::expected_text<T>()));
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (value.is_string()) {
            return value.get<std::string>();
        }
        return std::unexpected(detail::invalid_type(value, detail::expected_text<T>()));
    } else if constexpr (detail::is_optional_v<T>) {
        if (value.is_null()) {
            return T {};
        }
        auto inner = records::read_json<typename T::value_type>(value);
        if (!inner) {
            return std::unexpected(std::move(inner.error()));
        }
        return T { std::move(*inner) };
    } else if constexpr (detail::is_default_when_missing_v<T>) {
        auto inner = records::read_json<decltype(T::value)>(value);
        if (!inner) {
            return std::unexpected(std::move(inner.error()));
        }
        return T { std::move(*inner) };
    } else if constexpr (detail::is_vector_v<T>) {
        if (!value.is_array()) {
            return std::unexpected(detail::invalid_type(value, detail::expected_text<T>()));
        }
        T elements;
        elements.reserve(value.size());
        for (auto const& item : value) {
            auto element = records::read_json<typename T::value_type>(item);
            if (!element) {
                return std::unexpected(std::move(element.error()));
            }
            elements.push_back(std::move(*element));
        }
        return elements;
    } else if constexpr (DescribedEnum<T>) {
        return detail::read_enum<T>(value);
    } else if constexpr (Record<T>) {
        return detail::read_record<T>(value);
    } else {
        static_assert(detail::unsupported_v<T>, "unsupported record field type");
    }
}

template <DescribedEnum E>
std::optional<std::string_view> enumerator_name(E value)
{
    std::optional<std::string_view> name;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto enumerator) {
        if (!name && value == enumerator.value) {
            name = enumerator.name;
        }
    });
    return name;
}

template <class T>
void append_json(std::string& out, T const& value)
{
    if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
        detail::append_json_document(out, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        detail::append_json_integer(out, value);
    } else if constexpr (std::is_floating_point_v<T>) {
        detail::append_json_number(out, static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, std::string>) {
        detail::append_json_text(out, value);
    } else if constexpr (detail::is_optional_v<T>) {
        if (value) {
            records::append_json(out, *value);
        } else {
            out += "null";
        }
    } else if constexpr (detail::is_default_when_missing_v<T>) {
        records::append_json(out, value.value);
    } else if constexpr (detail::is_vector_v<T>) {
        out += '[';
        for (std::size_t index = 0; index < value.size(); ++index) {
            if (index > 0) {
                out += ',';
            }
            records::append_json(out, value[index]);
        }
        out += ']';
    } else if constexpr (DescribedEnum<T>) {
        if (auto const name = records::enumerator_name(value)) {
            detail::append_json_text(out, *name);
        } else {
            detail::append_json_integer(out, static_cast<std::underlying_type_t<T>>(value));
        }
    } else if constexpr (Record<T>) {
        detail::append_record(out, value);
    } else {
        static_assert(detail::unsupported_v<T>, "unsupported record field type");
    }
}

// Writes a list as its JSON array a row at a time, the same text as
// append_json(rows). Each row gives its memory back once written, so a long
// list and its text are never both held whole.
template <class T>
class JsonRowsWriter {
public:
    explicit JsonRowsWriter(std::vector<T> rows)
        : m_rows(std::move(rows))
    {
    }

    // Appends the next row, with the array's opening or closing, and answers
    // whether more follows.
    bool append_next(std::string& out)
    {
        if (m_rows.empty()) {
            out += "[]";
            return false;
        }
        out += m_next == 0 ? '[' : ',';
        records::append_json(out, m_rows[m_next]);
        m_rows[m_next] = T {};
        if (++m_next < m_rows.size()) {
            return true;
        }
        out += ']';
        return false;
    }

private:
    std::vector<T> m_rows;
    std::size_t m_next { 0 };
};

// The value's JSON text, the same as append_json(value); a list's rows are
// given back while they are written.
template <class T>
std::string json_text(T value)
{
    std::string out;
    if constexpr (detail::is_vector_v<T>) {
        JsonRowsWriter<typename T::value_type> rows(std::move(value));
        while (rows.append_next(out)) { }
    } else {
        records::append_json(out, value);
    }
    return out;
}

} // namespace quorbel::records
