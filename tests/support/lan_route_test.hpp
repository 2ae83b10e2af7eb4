#pragma once

#include "support/asset_test.hpp"
#include "support/https_client.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::testing {

// REST routes served by the real LAN server to a client holding the owner's
// token, with the owner also logged in at the desktop. `Base` is the fixture
// that arranges the rows the routes work on.
template <class Base>
class LanRoutesOn : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        auto const url = this->call("lan_server_start", { { "port", 0 } });
        ASSERT_TRUE(url) << url.error().dump();
        auto const text = url->template get<std::string>();
        m_port = static_cast<std::uint16_t>(std::stoi(text.substr(text.rfind(':') + 1)));
        auto const token = this->call("lan_access_token_create", { { "userId", 1 }, { "daysValid", 1 } });
        ASSERT_TRUE(token) << token.error().dump();
        m_token = (*token)["token"].template get<std::string>();
    }

    void TearDown() override { (void)this->call("lan_server_stop"); }

    struct Exchange {
        http::verb method;
        std::string target;
        std::optional<std::string> body;
        unsigned status;
        // The reply's body begins with this text.
        std::string reply;
        bool with_token { true };
        std::string content_type { "application/json" };
    };

    // Runs the cases in order on one connection; each may rely on the ones
    // before. The connection first proves the token, so that it is kept
    // alive between requests, tokenless ones among them.
    void expect_replies(std::vector<Exchange> const& cases)
    {
        HttpsClient client(m_port);
        ASSERT_EQ(client.get("/api/i18n/locale", m_token)->status, 200U);
        for (auto const& c : cases) {
            auto const label = std::string(http::to_string(c.method)) + " " + c.target + " " + c.body.value_or("");
            Headers headers;
            if (c.with_token)
                headers.emplace_back("Authorization", bearer(m_token));
            if (c.body)
                headers.emplace_back("Content-Type", c.content_type);
            auto const reply = client.send({ c.method, c.target, headers, c.body.value_or("") });
            ASSERT_TRUE(reply) << label;
            EXPECT_EQ(reply->status, c.status) << label;
            EXPECT_TRUE(reply->body.starts_with(c.reply)) << label << " -> " << reply->body;
            if (c.status == 200) {
                bool const json = reply->body.starts_with('{') || reply->body.starts_with('[');
                EXPECT_EQ(reply->header(http::field::content_type),
                          json ? "application/json" : "text/plain; charset=utf-8")
                    << label;
            }
        }
    }

    std::uint16_t m_port {};
    std::string m_token;
};

class LanRouteTest : public LanRoutesOn<AssetTest> { };

} // namespace quorbel::testing
