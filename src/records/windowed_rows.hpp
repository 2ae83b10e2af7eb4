#pragma once

#include "ground/errors.hpp"
#include "records/row_stream.hpp"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorbel::records {

// A whole list read a window at a time, in the list's own order: `next(after,
// rows)` reads at most `rows` rows of those that follow the row `after` (from
// the first row when it is null) on a pooled connection that it gives back
// before it returns, so that no connection or read is held while the rows
// wait for their reader. A window with fewer rows than asked is the last.
template <class T>
struct WindowedRows {
    std::function<Result<std::vector<T>>(T const* after, std::size_t rows)> next;
};

// A whole list whose order no key of its rows follows (its ties are left to
// the statement), read a window at a time all the same: `read_keys` reads
// every row's key in the list's own order (a few bytes a row, read whole
// before any row is handed on), then `read_rows` the rows of a run of those
// keys, in any order; each window puts them in the keys' order. A row gone
// since its key was read is left out; one added since is not listed.
template <class T, class Key>
WindowedRows<T> windowed_by_keys(std::function<Result<std::vector<Key>>()> read_keys,
                                 std::function<Result<std::vector<T>>(std::vector<Key> const&)> read_rows,
                                 std::function<Key(T const&)> key_of)
{
    struct Reading {
        std::vector<Key> keys;
        std::size_t next {};
    };
    auto const reading = std::make_shared<Reading>();
    return { [=](T const* after, std::size_t rows) -> Result<std::vector<T>> {
        if (!after)
            *reading = { .keys = TRY(read_keys()), .next = 0 };
        std::vector<T> window;
        // Rows gone since their keys were read must not make the window
        // short, which would end the list: more keys are read instead.
        while (window.size() < rows && reading->next < reading->keys.size()) {
            auto const from = reading->keys.begin() + static_cast<std::ptrdiff_t>(reading->next);
            auto const count = std::min(rows - window.size(), reading->keys.size() - reading->next);
            std::vector<Key> const run(from, from + static_cast<std::ptrdiff_t>(count));
            reading->next += count;
            std::map<Key, std::size_t> place;
            for (std::size_t index = 0; index < run.size(); ++index)
                place.emplace(run[index], index);
            std::vector<std::optional<T>> placed(run.size());
            for (auto& row : TRY(read_rows(run))) {
                auto const found = place.find(key_of(row));
                if (found != place.end())
                    placed[found->second] = std::move(row);
            }
            for (auto& row : placed) {
                if (row)
                    window.push_back(std::move(*row));
            }
        }
        return window;
    } };
}

// How many rows a window holds: the first few, the next about as many as
// fill one piece of the answer by the bytes the rows so far took, so that
// rows of any length hold about one piece in memory at a time.
struct WindowSizes {
    static constexpr std::size_t kFirst = 16;
    static constexpr std::size_t kMost = 4096;

    static std::size_t next(std::size_t last, std::size_t rows_written, std::size_t bytes_handed_on,
                            std::size_t piece_size)
    {
        if (bytes_handed_on == 0)
            return std::min(last * 2, kMost);
        auto const filling_a_piece = piece_size * rows_written / bytes_handed_on;
        return std::clamp<std::size_t>(filling_a_piece, 1, kMost);
    }
};

// Writes the JSON array of the list's rows, the same text as append_json of
// the whole list's vector, in pieces as write_json_pieces cuts them. A window
// is read only once the previous one is written and the reader took its
// pieces (a hand-on waits while the reader is behind), so a reader that
// stops reading stops the reads; once it wants no more, no window follows.
template <class T>
Result<void> write_json_windows(WindowedRows<T> const& list, std::size_t piece_size, PieceReader const& hand_on)
{
    bool wanted = true;
    std::size_t bytes_handed_on = 0;
    std::size_t rows_written = 0;
    PieceReader const counted_hand_on = [&](std::string piece) {
        bytes_handed_on += piece.size();
        wanted = hand_on(std::move(piece));
        return wanted;
    };
    RowStream<T> const windows { [&](RowVisitor<T> const& visit) -> Result<void> {
        std::optional<T> last;
        for (auto asked = WindowSizes::kFirst; wanted;
             asked = WindowSizes::next(asked, rows_written, bytes_handed_on, piece_size)) {
            auto rows = TRY(list.next(last ? &*last : nullptr, asked));
            for (auto& row : rows) {
                if (!wanted)
                    return {};
                visit(row);
                ++rows_written;
                // What the row held is given back once written; the last
                // row keeps its place for the next window.
                if (&row != &rows.back())
                    row = T {};
            }
            if (rows.size() < asked)
                return {};
            last = std::move(rows.back());
        }
        return {};
    } };
    return write_json_pieces(windows, piece_size, counted_hand_on);
}

} // namespace quorbel::records
