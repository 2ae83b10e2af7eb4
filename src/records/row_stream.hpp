#pragma once

#include "ground/errors.hpp"
#include "records/json_record.hpp"

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorbel::records {

// Hands each row of a list to its reader as the list is read.
template <class T>
using RowVisitor = std::function<void(T const&)>;

// A whole list read row by row while its statement steps: `each(visit)`
// hands every row to `visit` in the list's order and keeps none of them, so
// a long list is written out without ever being held whole.
template <class T>
struct RowStream {
    std::function<Result<void>(RowVisitor<T> const&)> each;
};

// A list already read whole, as a stream that gives each row back once
// handed on.
template <class T>
RowStream<T> rows_of(std::vector<T> rows)
{
    auto held = std::make_shared<std::vector<T>>(std::move(rows));
    return { [held](RowVisitor<T> const& visit) -> Result<void> {
        for (auto& row : *held) {
            visit(row);
            row = T {};
        }
        return {};
    } };
}

// Writes the JSON array of the stream's rows, the same text as append_json
// of their vector, and hands it on in pieces cut between rows: each of at
// least `piece_size` bytes but the last, so that it can be sent and given
// back a piece at a time while the rest is still being read.
template <class T>
Result<void> write_json_pieces(RowStream<T> const& rows, std::size_t piece_size,
                               std::function<void(std::string)> const& hand_on)
{
    std::string piece = "[";
    bool first = true;
    TRY(rows.each([&](T const& row) {
        if (piece.size() >= piece_size) {
            hand_on(std::exchange(piece, std::string()));
            piece.reserve(piece_size + piece_size / 8);
        }
        if (!first)
            piece += ',';
        first = false;
        append_json(piece, row);
    }));
    piece += ']';
    hand_on(std::move(piece));
    return {};
}

// The JSON array of the stream's rows as one text.
template <class T>
Result<std::string> json_text(RowStream<T> const& rows)
{
    std::string text;
    TRY(write_json_pieces(rows, std::numeric_limits<std::size_t>::max(),
                          [&](std::string whole) { text = std::move(whole); }));
    return text;
}

} // namespace quorbel::records
