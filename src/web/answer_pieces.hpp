#pragma once

#include "ground/errors.hpp"

#include <boost/asio/awaitable.hpp>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace quorbel::web {

// The text of a long answer, made a piece at a time on a thread that may wait
// on the database while the connection's own thread sends the pieces made so
// far. The maker never waits for the client: it ends, and gives its
// connection back to the pool, as soon as its rows are read; each piece is
// given back once sent.
class AnswerPieces {
public:
    // Makes the answer's text, handing each piece on as it is made.
    using Make = std::function<Result<void>(std::function<void(std::string)> const& hand_on)>;

    explicit AnswerPieces(Make make);

    // Runs the maker, on a thread that may wait.
    void make();

    // For the sender, on its connection's thread: waits until a piece is there
    // or the maker has ended.
    boost::asio::awaitable<void> wait_for_piece();
    // Appends the next piece, if one is there, to the text; answers whether
    // more may follow.
    bool take(std::string& text);
    // Why the maker failed, once it has ended so, before any piece was made.
    std::optional<AppError> failed_before_any_piece();
    // Whether the maker failed after some pieces were made: the answer is
    // then cut short, and the client must not take it for whole.
    bool failed() const;

private:
    void end(Result<void> made);

    Make m_make;
    mutable std::mutex m_mutex;
    std::deque<std::string> m_pieces;
    bool m_ended { false };
    bool m_any_made { false };
    std::optional<AppError> m_failure;
    // Wakes a sender waiting for a piece.
    std::function<void()> m_wake;
};

} // namespace quorbel::web
