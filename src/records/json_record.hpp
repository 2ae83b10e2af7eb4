#pragma once

// How a record is read from JSON and written as JSON, member by member
// (records/record.hpp declares it). Only the units that compile a record's
// JSON include this file, each naming its records with QUORBEL_JSON_READ_HERE
// and QUORBEL_JSON_WRITTEN_HERE; every other unit calls the code they
// compile.

#include "records/record.hpp"

#include <boost/mp11/algorithm.hpp>
#include <boost/preprocessor/seq/for_each.hpp>
#include <boost/preprocessor/variadic/to_seq.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

// Compiles the JSON reading, or the writing, of the records listed, which
// their header declared with QUORBEL_JSON_COMPILED_ELSEWHERE.
#define QUORBEL_JSON_READ_HERE(...)                                                                                    \
    BOOST_PP_SEQ_FOR_EACH(QUORBEL_JSON_READ_INSTANCE, , BOOST_PP_VARIADIC_TO_SEQ(__VA_ARGS__))
#define QUORBEL_JSON_WRITTEN_HERE(...)                                                                                 \
    BOOST_PP_SEQ_FOR_EACH(QUORBEL_JSON_WRITTEN_INSTANCE, , BOOST_PP_VARIADIC_TO_SEQ(__VA_ARGS__))

namespace quorbel::records::detail {

template <Record T>
std::expected<T, std::string> read_record_from_object(nlohmann::ordered_json const& value)
{
    using Members = members_of<T>;
    constexpr std::size_t field_count = boost::mp11::mp_size<Members>::value;

    T record {};
    std::array<bool, field_count> seen {};
    std::optional<std::string> failure;

    // Present values are read in the object's own order, so a wrongly typed
    // value is reported before any missing field, whatever the field order.
    for (auto entry = value.begin(); entry != value.end() && !failure; ++entry) {
        std::string const& key = entry.key();
        std::size_t index = 0;
        boost::mp11::mp_for_each<Members>([&](auto member) {
            if (!failure && !seen[index] && key == member.name) {
                seen[index] = true;
                using Field = std::remove_cvref_t<decltype(record.*member.pointer)>;
                if (auto field = records::read_json<Field>(entry.value())) {
                    record.*member.pointer = std::move(*field);
                } else {
                    failure = std::move(field.error());
                }
            }
            ++index;
        });
    }

    std::size_t index = 0;
    boost::mp11::mp_for_each<Members>([&](auto member) {
        using Field = std::remove_cvref_t<decltype(record.*member.pointer)>;
        if (!failure && !seen[index]) {
            if constexpr (is_optional_v<Field> || is_default_when_missing_v<Field>) {
                // Overrides any default member initialiser: absent means no
                // value, or the type's own default.
                record.*member.pointer = Field {};
            } else {
                failure = missing_field(member.name);
            }
        }
        ++index;
    });

    if (failure) {
        return std::unexpected(std::move(*failure));
    }
    return record;
}

template <Record T>
std::expected<T, std::string> read_record_from_array(nlohmann::ordered_json const& value)
{
    using Members = members_of<T>;
    constexpr std::size_t field_count = boost::mp11::mp_size<Members>::value;

    T record {};
    std::optional<std::string> failure;
    std::size_t index = 0;
    boost::mp11::mp_for_each<Members>([&](auto member) {
        if (failure) {
            return;
        }
        using Field = std::remove_cvref_t<decltype(record.*member.pointer)>;
        if (index >= value.size()) {
            // Every field takes a position here, optional ones included, but
            // the array may end before the fields appended later.
            if constexpr (!is_appended_field_v<Field>)
                failure = too_few_elements(index, record_name<T>(), field_count);
            return;
        }
        if (auto field = records::read_json<Field>(value[index])) {
            record.*member.pointer = std::move(*field);
        } else {
            failure = std::move(field.error());
        }
        ++index;
    });

    if (!failure && value.size() > field_count) {
        failure = too_many_elements(value.size());
    }
    if (failure) {
        return std::unexpected(std::move(*failure));
    }
    return record;
}

template <Record T>
std::expected<T, std::string> read_record(nlohmann::ordered_json const& value)
{
    if (value.is_object()) {
        return read_record_from_object<T>(value);
    }
    if (value.is_array()) {
        return read_record_from_array<T>(value);
    }
    return std::unexpected(invalid_type(value, expected_text<T>()));
}

template <Record T>
void append_record(std::string& out, T const& record)
{
    out += '{';
    bool first = true;
    boost::mp11::mp_for_each<members_of<T>>([&](auto member) {
        if (!first) {
            out += ',';
        }
        first = false;
        append_json_text(out, member.name);
        out += ':';
        records::append_json(out, record.*member.pointer);
    });
    out += '}';
}

} // namespace quorbel::records::detail
