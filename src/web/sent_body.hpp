#pragma once

#include "web/reply.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/optional/optional.hpp>

#include <utility>
#include <variant>

namespace quorbel::web {

// The body of any answer, text, file or pieces, as one body type: the
// connection's write loop, a coroutine over TLS, is then compiled once
// instead of once for each body type. It points into the answer, which
// outlives its write, and hands each write to that body's own writer, so the
// bytes sent are the same.
struct SentBody {
    template <class Body>
    struct Held {
        typename Body::value_type* body;
    };
    using value_type = std::variant<Held<http::string_body>, Held<http::file_body>, Held<PiecewiseBody>>;

    class writer {
    public:
        using const_buffers_type = boost::asio::const_buffer;

        template <bool isRequest, class Fields>
        writer(http::header<isRequest, Fields>& head, value_type& body)
            : m_writer(std::visit(
                [&]<class Body>(Held<Body> held) {
                    return Writers(std::in_place_type<typename Body::writer>, head, *held.body);
                },
                body))
        {
        }

        void init(boost::beast::error_code& ec)
        {
            std::visit([&](auto& own) { own.init(ec); }, m_writer);
        }

        boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec)
        {
            return std::visit([&](auto& own) { return own.get(ec); }, m_writer);
        }

    private:
        using Writers = std::variant<http::string_body::writer, http::file_body::writer, PiecewiseBody::writer>;
        Writers m_writer;
    };
};

} // namespace quorbel::web
