#pragma once

#include "web/answer_pieces.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional/optional.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

namespace quorbel::web {

// A body written while it is sent: the text of a long answer is made a piece
// at a time (see AnswerPieces), so it is never held whole. It has no size, so
// HTTP/1.1 sends it chunked and HTTP/1.0 ends it by closing. The sender waits
// for a piece (AnswerPieces::wait_for_piece) before each write.
struct PiecewiseBody {
    using value_type = std::shared_ptr<AnswerPieces>;

    // How much text a piece holds: large enough that the chunk framing costs
    // nothing, small enough to stay in the cache.
    static constexpr std::size_t kPieceSize = 256 * 1024;

    class writer {
    public:
        using const_buffers_type = boost::asio::const_buffer;

        template <bool isRequest, class Fields>
        writer(boost::beast::http::header<isRequest, Fields> const&, value_type& pieces)
            : m_pieces(*pieces)
        {
        }

        void init(boost::beast::error_code& ec) { ec = {}; }

        // An answer whose maker failed half-way is cut off after the pieces
        // it made, without its end, so that the client cannot take it for
        // whole; so is one with no piece to send yet, which an empty chunk
        // would end.
        boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec)
        {
            ec = {};
            m_piece.clear();
            bool const more = m_pieces.take(m_piece);
            bool const cut_off = m_pieces.failed();
            if (m_piece.empty()) {
                if (more || cut_off)
                    ec = boost::asio::error::operation_aborted;
                return boost::none;
            }
            return std::pair { const_buffers_type(m_piece.data(), m_piece.size()), more || cut_off };
        }

    private:
        AnswerPieces& m_pieces;
        std::string m_piece;
    };
};

} // namespace quorbel::web
