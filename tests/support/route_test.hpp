#pragma once

#include "support/https_client.hpp"
#include "support/test_database.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorbel::testing {

inline constexpr char const* kTextType = "text/plain; charset=utf-8";
inline constexpr char const* kJsonType = "application/json";

// One request of a table of REST calls and what it must answer: `expected`
// is the whole body, or its start when `prefix` is set.
struct RouteCase {
    http::verb method { http::verb::get };
    std::string target {};
    std::string body {};
    unsigned status {};
    std::string expected {};
    char const* content_type { kTextType };
    bool prefix { false };
    bool with_token { true };
};

// A started core whose LAN server listens on a free port, with a token of
// the template's owner for the requests.
class RouteTest : public CoreTest {
protected:
    void SetUp() override
    {
        start();
        // The owner starts the server and hands out the token; the desktop
        // is then left with nobody logged in, as it was.
        act_as_owner();
        auto const url = call("lan_server_start", { { "port", 0 } });
        ASSERT_TRUE(url) << url.error().dump();
        m_port = static_cast<std::uint16_t>(
            std::stoi(url->get<std::string>().substr(url->get<std::string>().rfind(':') + 1)));
        auto const token = call("lan_access_token_create", { { "userId", 1 }, { "daysValid", 30 } });
        ASSERT_TRUE(token) << token.error().dump();
        m_token = (*token)["token"].get<std::string>();
        state().current_user.set(std::nullopt);
    }

    void TearDown() override
    {
        act_as_owner();
        (void)call("lan_server_stop");
    }

    HttpReply send(RouteCase const& route)
    {
        HttpRequest request(route.method, route.target, {}, route.body);
        if (!route.body.empty())
            request.headers.emplace_back("Content-Type", "application/json");
        if (route.with_token)
            request.headers.emplace_back("Authorization", bearer(m_token));
        HttpsClient client(m_port);
        auto reply = client.send(request);
        EXPECT_TRUE(reply) << route.target;
        return reply.value_or(HttpReply {});
    }

    void run(std::vector<RouteCase> const& table)
    {
        for (auto const& route : table) {
            SCOPED_TRACE(std::string(http::to_string(route.method)) + " " + route.target + " " + route.body);
            auto const reply = send(route);
            EXPECT_EQ(reply.status, route.status);
            if (route.prefix)
                EXPECT_TRUE(reply.body.starts_with(route.expected)) << reply.body;
            else
                EXPECT_EQ(reply.body, route.expected);
            EXPECT_EQ(reply.header(http::field::content_type), route.content_type);
        }
    }

    commands::Json json_of(std::string const& target)
    {
        return commands::Json::parse(send({ http::verb::get, target }).body);
    }

    std::uint16_t m_port {};
    std::string m_token;
};

} // namespace quorbel::testing
