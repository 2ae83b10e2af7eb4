#pragma once

#include "ground/errors.hpp"
#include "records/row_stream.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace quorbel::web {

// The text of a long answer, made a piece at a time on a thread that may wait
// on the database while the connection's own thread sends the pieces made so
// far. The maker keeps only a few pieces ahead of the client: a client that
// stops reading stops the maker, so its answer never piles up in memory.
// Each piece is given back once sent.
class AnswerPieces {
public:
    // How many pieces may wait to be sent before the maker waits for the
    // client to take one.
    static constexpr std::size_t kMostPiecesAhead = 2;

    // Makes the answer's text, handing each piece on as it is made; the
    // hand-on answers false once nobody will send the answer, and the maker
    // then stops early.
    using Make = std::function<Result<void>(records::PieceReader const& hand_on)>;

    explicit AnswerPieces(Make make);

    // Runs the maker, on a thread that may wait, unless the answer was given
    // up before; gives the memory it used back in any case.
    void make();
    // For the sender, once the answer has ended however it ended: the pieces
    // not sent are dropped, and the maker, waiting or not yet begun, stops.
    void abandon();

    // For the sender, on its connection's thread: waits until a piece is there
    // or the maker has ended (true), or until `until` (false).
    boost::asio::awaitable<bool> wait_for_piece(std::chrono::steady_clock::time_point until
                                                = std::chrono::steady_clock::time_point::max());
    // For the sender whose answer waited too long for its turn: gives the
    // answer up unless its maker has begun (true when given up).
    bool give_up_unless_begun();
    // Appends the next piece, if one is there, to the text; answers whether
    // more may follow.
    bool take(std::string& text);
    // Why the maker failed, once it has ended so, before any piece was made.
    std::optional<AppError> failed_before_any_piece();
    // Whether the maker failed after some pieces were made: the answer is
    // then cut short, and the client must not take it for whole.
    bool failed() const;

private:
    bool hand_on(std::string piece);
    void end(Result<void> made);
    void wake_sender(std::unique_lock<std::mutex>& lock);

    Make m_make;
    mutable std::mutex m_mutex;
    std::condition_variable m_room;
    std::deque<std::string> m_pieces;
    bool m_begun { false };
    bool m_ended { false };
    bool m_any_made { false };
    bool m_abandoned { false };
    std::optional<AppError> m_failure;
    // Wakes a sender waiting for a piece.
    std::function<void()> m_wake;
};

} // namespace quorbel::web
