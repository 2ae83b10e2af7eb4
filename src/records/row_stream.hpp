#pragma once

#include "ground/errors.hpp"
#include "records/record.hpp"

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

// Takes the next piece of a text; answers whether its reader still wants
// the rest.
using PieceReader = std::function<bool(std::string)>;

// Writes the JSON array of the stream's rows, the same text as append_json
// of their vector, and hands it on in pieces cut between rows: each of at
// least `piece_size` bytes but the last, so that it can be sent and given
// back a piece at a time while the rest is still being read. Once the reader
// wants no more, the remaining rows are passed over unwritten.
template <class T>
Result<void> write_json_pieces(RowStream<T> const& rows, std::size_t piece_size, PieceReader const& hand_on)
{
    std::string piece = "[";
    bool first = true;
    bool wanted = true;
    TRY(rows.each([&](T const& row) {
        if (!wanted)
            return;
        if (piece.size() >= piece_size) {
            wanted = hand_on(std::exchange(piece, std::string()));
            if (!wanted)
                return;
            piece.reserve(piece_size + piece_size / 8);
        }
        if (!first)
            piece += ',';
        first = false;
        append_json(piece, row);
    }));
    if (wanted) {
        piece += ']';
        hand_on(std::move(piece));
    }
    return {};
}

// The JSON array of the stream's rows as one text.
template <class T>
Result<std::string> json_text(RowStream<T> const& rows)
{
    std::string text;
    TRY(write_json_pieces(rows, std::numeric_limits<std::size_t>::max(), [&](std::string whole) {
        text = std::move(whole);
        return true;
    }));
    return text;
}

// Every row of the stream, read while its statement steps.
template <class T>
Result<std::vector<T>> read_all(RowStream<T> const& rows)
{
    std::vector<T> read;
    TRY(rows.each([&](T const& row) { read.push_back(row); }));
    return read;
}

} // namespace quorbel::records
