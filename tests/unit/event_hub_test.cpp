/*
 * Follows events from the hub to windows through a callback that records each delivery as one line
 * of text. An event sent to every window reaches current listeners only, while one addressed to a
 * single open window waits until that window listens. Waiting events survive a listener reset, end
 * with the window and are limited in number.
 */
#include "shell/event_hub.hpp"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using Json = nlohmann::ordered_json;

class EventHubTest : public ::testing::Test {
protected:
    // Empties the record as it returns it, so each check sees only what was delivered since the
    // last one.
    std::vector<std::string> take()
    {
        auto delivered = std::move(m_delivered);
        m_delivered.clear();
        return delivered;
    }

    // Declared before the hub, whose callback writes into it: members are destroyed in reverse
    // order, so the vector outlives the hub.
    std::vector<std::string> m_delivered;
    shell::EventHub m_hub { [this](std::string const& label, std::string const& event, Json const& payload) {
        m_delivered.push_back(label + " " + event + " " + payload.dump());
    } };
};

TEST_F(EventHubTest, EventsToEveryWindowReachOnlyThoseListening)
{
    m_hub.open_window("main");
    m_hub.open_window("stampa-anomalia");
    m_hub.listen("main", "lan:status-changed");
    m_hub.emit("lan:status-changed", Json { { "running", true } });
    // No window listens for this event, so it is dropped; listening for it later delivers nothing.
    m_hub.emit("i18n:locale_changed", "en");
    EXPECT_EQ(take(), std::vector<std::string> { "main lan:status-changed {\"running\":true}" });

    m_hub.listen("stampa-anomalia", "i18n:locale_changed");
    EXPECT_EQ(take(), std::vector<std::string> {});
}

TEST_F(EventHubTest, AnEventToOneWindowWaitsForItsListenerAcrossANewDocument)
{
    m_hub.open_window("print-food-label");
    m_hub.emit_to("print-food-label", "init", Json { { "id", 1 } });
    m_hub.emit_to("absent", "init", 2);
    m_hub.reset_listeners("print-food-label");
    EXPECT_EQ(take(), std::vector<std::string> {});

    m_hub.listen("print-food-label", "init");
    EXPECT_EQ(take(), std::vector<std::string> { "print-food-label init {\"id\":1}" });
    m_hub.emit_to("print-food-label", "init", 3);
    EXPECT_EQ(take(), std::vector<std::string> { "print-food-label init 3" });

    // Event 4 finds no listener and waits, but closing the window discards it, so the reopened
    // window receives nothing.
    m_hub.unlisten("print-food-label", "init");
    m_hub.emit_to("print-food-label", "init", 4);
    m_hub.close_window("print-food-label");
    m_hub.open_window("print-food-label");
    m_hub.listen("print-food-label", "init");
    EXPECT_EQ(take(), std::vector<std::string> {});
}

TEST_F(EventHubTest, AWindowThatNeverListensKeepsOnlyTheNewestEvents)
{
    m_hub.open_window("main");
    // Numbers 0 to kPendingLimit + 4 are sent, five more than are kept. The oldest, 0 to 4, give
    // way and tick 5 is the first delivered.
    for (std::size_t i = 0; i < shell::EventHub::kPendingLimit + 5; ++i)
        m_hub.emit_to("main", "tick", i);
    m_hub.listen("main", "tick");
    auto const delivered = take();
    ASSERT_EQ(delivered.size(), shell::EventHub::kPendingLimit);
    EXPECT_EQ(delivered.front(), "main tick 5");
}

} // namespace
} // namespace quorbel
