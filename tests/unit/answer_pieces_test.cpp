#include "web/piecewise_body.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/http/message.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace quorbel::web {
namespace {

namespace asio = boost::asio;

// What the connection's thread sends of an answer made on another thread:
// the text of each write, then how the body ended.
struct Sent {
    std::vector<std::string> writes;
    bool cut_off { false };
};

Sent send_while_made(AnswerPieces::Make make)
{
    auto pieces = std::make_shared<AnswerPieces>(std::move(make));
    boost::beast::http::response_header<> head;
    PiecewiseBody::writer writer(head, pieces);
    Sent sent;
    asio::io_context connection_thread;
    asio::co_spawn(
        connection_thread,
        [&]() -> asio::awaitable<void> {
            for (;;) {
                co_await pieces->wait_for_piece();
                boost::beast::error_code ec;
                auto const written = writer.get(ec);
                sent.cut_off = ec.failed();
                if (!written)
                    co_return;
                sent.writes.emplace_back(static_cast<char const*>(written->first.data()), written->first.size());
                if (!written->second)
                    co_return;
            }
        },
        asio::detached);
    std::thread maker([&] { pieces->make(); });
    connection_thread.run();
    maker.join();
    return sent;
}

TEST(AnswerPiecesTest, PiecesMadeElsewhereAreSentInOrderAndTheAnswerEnds)
{
    auto const sent = send_while_made([](auto const& hand_on) -> Result<void> {
        for (auto const* piece : { "[1", ",2", ",3]" }) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            hand_on(piece);
        }
        return {};
    });
    std::string whole;
    for (auto const& write : sent.writes)
        whole += write;
    EXPECT_EQ(whole, "[1,2,3]");
    EXPECT_FALSE(sent.cut_off);
}

TEST(AnswerPiecesTest, AMakerThatFailsHalfWayCutsTheAnswerOff)
{
    auto const sent = send_while_made([](auto const& hand_on) -> Result<void> {
        hand_on("[1");
        return std::unexpected(AppError::from_db_error({ .description = "disk I/O error", .debug = "", .code = 10 }));
    });
    EXPECT_EQ(sent.writes, std::vector<std::string> { "[1" });
    EXPECT_TRUE(sent.cut_off) << "the answer must not end as if whole";
}

TEST(AnswerPiecesTest, AMakerThatFailsBeforeAnyPieceGivesItsError)
{
    AnswerPieces pieces([](auto const&) -> Result<void> { return std::unexpected(AppError::not_found()); });
    pieces.make();
    auto const failure = pieces.failed_before_any_piece();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), "Record not found");

    AnswerPieces made([](auto const& hand_on) -> Result<void> {
        hand_on("[");
        return std::unexpected(AppError::not_found());
    });
    made.make();
    EXPECT_FALSE(made.failed_before_any_piece()) << "once a piece is made the status is sent";
}

template <class Done>
bool within_seconds(Done done)
{
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// A maker keeps only a few pieces ahead of a sender that takes none; once
// the answer is given up it is told to stop, and a maker that had not begun
// then never runs.
TEST(AnswerPiecesTest, AMakerWaitsForItsSenderAndStopsWhenTheAnswerIsGivenUp)
{
    std::atomic<std::size_t> handed { 0 };
    std::atomic<bool> told_to_stop { false };
    AnswerPieces pieces([&](auto const& hand_on) -> Result<void> {
        while (hand_on("piece"))
            ++handed;
        told_to_stop = true;
        return {};
    });
    std::thread maker([&] { pieces.make(); });
    ASSERT_TRUE(within_seconds([&] { return handed == AnswerPieces::kMostPiecesAhead; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(handed, AnswerPieces::kMostPiecesAhead);
    std::string taken;
    EXPECT_TRUE(pieces.take(taken));
    EXPECT_TRUE(within_seconds([&] { return handed == AnswerPieces::kMostPiecesAhead + 1; }));
    pieces.abandon();
    maker.join();
    EXPECT_TRUE(told_to_stop);
    EXPECT_EQ(handed, AnswerPieces::kMostPiecesAhead + 1);

    bool began = false;
    AnswerPieces given_up([&](auto const&) -> Result<void> {
        began = true;
        return {};
    });
    given_up.abandon();
    given_up.make();
    EXPECT_FALSE(began);
}

} // namespace
} // namespace quorbel::web
