#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional/optional.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace quorbel::web {

// A body written while it is sent: the text of a long answer is made a piece
// at a time as the client takes it, so it is never held whole. It has no
// size, so HTTP/1.1 sends it chunked and HTTP/1.0 ends it by closing.
struct PiecewiseBody {
    // Appends the next part of the answer to the text and answers whether
    // more follows.
    using value_type = std::function<bool(std::string&)>;

    class writer {
    public:
        using const_buffers_type = boost::asio::const_buffer;

        template <bool isRequest, class Fields>
        writer(boost::beast::http::header<isRequest, Fields> const&, value_type& next)
            : m_next(next)
        {
        }

        void init(boost::beast::error_code& ec) { ec = {}; }

        boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec)
        {
            ec = {};
            m_piece.clear();
            while (m_more && m_piece.size() < kPieceSize)
                m_more = m_next(m_piece);
            if (m_piece.empty())
                return boost::none;
            return std::pair { const_buffers_type(m_piece.data(), m_piece.size()), m_more };
        }

    private:
        // Large enough that the chunk framing costs nothing, small enough to
        // stay in the cache.
        static constexpr std::size_t kPieceSize = 256 * 1024;

        value_type& m_next;
        std::string m_piece;
        bool m_more { true };
    };
};

} // namespace quorbel::web
