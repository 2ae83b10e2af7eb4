#pragma once

// Readers shared by the repositories on top of Connection and Row.

#include "db/changed_rows.hpp"
#include "db/sqlite_connection.hpp"
#include "records/record.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorbel::db {

// A read that expects exactly one row; none fails it (`WhenMissing::ReadFails`).
template <class T, class... Args>
Result<T> query_one(Connection& connection, std::string const& sql, std::function<T(Row const&)> const& map,
                    Args const&... args)
{
    return require_found(connection.query_optional<T>(sql, map, args...), WhenMissing::ReadFails);
}

// An integer column read into a 32-bit field; a stored value out of that
// range fails the read like any other decoding error.
std::int32_t integer32(Row const& row, char const* column);

namespace detail {

// Fails the read of a row that does not answer exactly the columns `reader` reads.
void expect_column_count(Row const& row, std::size_t expected, std::string_view reader);
[[noreturn]] void throw_out_of_range(char const* column);

// Calls `visit(name, field)` for each column field of `record`, in order. A
// field that is itself a record stands for its own fields, so a row type that
// holds the public record beside the columns callers never see reads flat. A
// list field is no column: it is left empty, for the lines a second
// statement reads.
template <class T, class Visit>
void for_each_column_field(T& record, Visit&& visit)
{
    boost::mp11::mp_for_each<records::detail::members_of<std::remove_const_t<T>>>([&](auto member) {
        auto& field = record.*member.pointer;
        using Field = std::remove_cvref_t<decltype(field)>;
        if constexpr (records::Record<Field>)
            for_each_column_field(field, visit);
        else if constexpr (!records::detail::is_vector_v<Field>)
            visit(member.name, field);
    });
}

template <class T>
std::size_t column_field_count()
{
    T const probe {};
    std::size_t count = 0;
    for_each_column_field(probe, [&](char const*, auto const&) { ++count; });
    return count;
}

template <std::integral Field>
Field from_integer(std::int64_t value, char const* column)
{
    if constexpr (std::is_same_v<Field, bool>) {
        return value != 0;
    } else {
        if (!std::in_range<Field>(value))
            throw_out_of_range(column);
        return static_cast<Field>(value);
    }
}

template <class Field>
Field read_field(Row const& row, char const* column)
{
    if constexpr (records::detail::is_optional_v<Field>) {
        using Value = typename Field::value_type;
        if constexpr (std::is_same_v<Value, std::string>) {
            return row.optional_text(column);
        } else if constexpr (std::is_floating_point_v<Value>) {
            auto const value = row.optional_real(column);
            return value ? Field { static_cast<Value>(*value) } : std::nullopt;
        } else if constexpr (std::is_integral_v<Value>) {
            auto const value = row.optional_integer(column);
            return value ? Field { from_integer<Value>(*value, column) } : std::nullopt;
        } else {
            static_assert(records::detail::unsupported_v<Field>, "unsupported column type");
        }
    } else if constexpr (std::is_same_v<Field, std::string>) {
        return row.text(column);
    } else if constexpr (std::is_floating_point_v<Field>) {
        return static_cast<Field>(row.real(column));
    } else if constexpr (std::is_integral_v<Field>) {
        return from_integer<Field>(row.integer(column), column);
    } else {
        static_assert(records::detail::unsupported_v<Field>, "unsupported column type");
    }
}

} // namespace detail

// The SELECT list that `read<T>` reads: T's column names in order, each
// prefixed with `table` ("d.id AS id, d.code AS code") when one is given.
template <records::Record T>
std::string columns_of(std::string_view table = {})
{
    T const probe {};
    std::string columns;
    detail::for_each_column_field(probe, [&](char const* name, auto const&) {
        if (!columns.empty())
            columns += ", ";
        if (!table.empty())
            columns.append(table).append(".").append(name).append(" AS ");
        columns += name;
    });
    return columns;
}

// Reads a row into a record, each field from the column of its own name with
// the strict types of Row, or a single-column row into a plain value (an
// integer, a real, a text or an optional of one). A row whose columns are not
// exactly the fields, by count and by name, fails the read: a SELECT list out
// of step with its record is a bug to report, never a record half filled.
// A mapper is written by hand only for a field computed in C++.
template <class T>
T read(Row const& row)
{
    if constexpr (records::Record<T>) {
        static std::size_t const field_count = detail::column_field_count<T>();
        detail::expect_column_count(row, field_count, records::record_name<T>());
        T record {};
        detail::for_each_column_field(record, [&](char const* name, auto& field) {
            field = detail::read_field<std::remove_cvref_t<decltype(field)>>(row, name);
        });
        return record;
    } else {
        detail::expect_column_count(row, 1, "a single value");
        return detail::read_field<T>(row, row.column_name(0));
    }
}

// The count that `sql`, a "SELECT COUNT(*) ..." statement, answers: how many
// rows of a list match its search and filters.
template <class... Args>
Result<std::int64_t> count_rows(Connection& connection, std::string const& sql, Args const&... args)
{
    return query_one<std::int64_t>(connection, sql, read<std::int64_t>, args...);
}

// Whether `sql`, a "SELECT EXISTS (...)" bound to one id, found a row.
inline Result<bool> exists(Connection& connection, std::string const& sql, std::int64_t id)
{
    return query_one<bool>(connection, sql, read<bool>, id);
}

// Columns that records keep as plain values although the table allows NULL.
std::string text_or_empty(Row const& row, char const* column);
std::int64_t integer_or_zero(Row const& row, char const* column);

// Ids as the JSON array text that `json_each(?)` reads: a set of rows bound
// as one parameter, so that one statement serves the whole set.
std::string id_array(std::vector<std::int64_t> const& ids);

} // namespace quorbel::db
