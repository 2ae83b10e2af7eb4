#include "records/windowed_rows.hpp"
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

// A whole list read a window at a time for a client that takes nothing:
// the maker stops reading once its few pieces wait, reads on only as the
// client takes them, and reads nothing more once the answer is given up.
TEST(AnswerPiecesTest, AListReadInWindowsIsReadNoFurtherThanItsClientTakes)
{
    constexpr std::size_t kRows = 100'000;
    constexpr std::size_t kPieceSize = 4096;
    std::atomic<std::size_t> rows_read { 0 };
    records::WindowedRows<std::string> const list { [&](std::string const* after, std::size_t rows) {
        auto const from = after ? std::stoul(*after) + 1 : 0;
        std::vector<std::string> window;
        for (auto row = from; row < std::min(kRows, from + rows); ++row)
            window.push_back(std::to_string(row) + std::string(1000, 'x'));
        rows_read += window.size();
        return Result<std::vector<std::string>>(std::move(window));
    } };
    AnswerPieces pieces([&](auto const& hand_on) { return records::write_json_windows(list, kPieceSize, hand_on); });
    std::thread maker([&] { pieces.make(); });
    auto const settled = [&] {
        auto const before = rows_read.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return rows_read.load() == before;
    };
    ASSERT_TRUE(within_seconds(settled));
    // The rows of a few pieces: those waiting, the one the maker holds and
    // the rest of its window.
    auto const rows_per_piece = kPieceSize / 1000 + 1;
    EXPECT_LE(rows_read, records::WindowSizes::kFirst + (AnswerPieces::kMostPiecesAhead + 2) * rows_per_piece);
    auto const before_taking = rows_read.load();
    std::string taken;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(within_seconds([&] {
            if (taken.empty())
                pieces.take(taken);
            return !taken.empty();
        }));
        taken.clear();
    }
    ASSERT_TRUE(within_seconds(settled));
    EXPECT_GT(rows_read, before_taking);
    EXPECT_LE(rows_read, before_taking + 8 * rows_per_piece + records::WindowSizes::kFirst);
    pieces.abandon();
    maker.join();
    auto const at_end = rows_read.load();
    EXPECT_LT(at_end, kRows);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(rows_read, at_end);
}

} // namespace
} // namespace quorbel::web
