#include "support/delivery_fixture.hpp"
#include "support/lan_route_test.hpp"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using app::Json;
using Verb = testing::http::verb;

// The receiving routes served by the real LAN server over TLS.
class DeliveryRoutesTest : public testing::LanRoutesOn<testing::DeliveryFixture> {
protected:
    Json get_json(std::string const& target)
    {
        testing::HttpsClient client(m_port);
        auto const reply = client.get(target, m_token);
        EXPECT_TRUE(reply && reply->status == 200) << target;
        return reply ? Json::parse(reply->body) : Json();
    }
};

TEST_F(DeliveryRoutesTest, DeliveriesAndRejectedLots)
{
    auto const first = delivery({ line(stored_food(), "A1", 10, 10) }, "DDT1").dump();
    auto const second = delivery({ line(stored_food(), "A1", 5, 5),
                                   line(stored_food(), "B1", 4, 3, "partially_accepted", issue(m_issue_type)) },
                                 "DDT2")
                            .dump();
    auto const duplicated = first.substr(0, first.size() - 1) + R"(,"items":[]})";
    expect_replies({
        { Verb::post, "/api/deliveries", first, 401, "Accesso non autorizzato", false },
        { Verb::get, "/api/rejected-lots", {}, 401, "Accesso non autorizzato", false },
        { Verb::get, "/api/deliveries", {}, 200, "[]" },
        { Verb::get, "/api/rejected-lots", {}, 200, "[]" },
        { Verb::post, "/api/deliveries", duplicated, 422,
          "Failed to deserialize the JSON body into the target type: duplicate field `items`" },
        { Verb::post, "/api/deliveries", R"({"document":)" + Json(delivery(Json::array())["document"]).dump() + "}", 422,
          "Failed to deserialize the JSON body into the target type: missing field `control`" },
        { Verb::post, "/api/deliveries", first, 415, "Expected request with `Content-Type: application/json`", true,
          "text/plain" },
        { Verb::post, "/api/deliveries", delivery(Json::array()).dump(), 500,
          "Validation error: Sembra che non siano stati inviati dati da inserire. L'operazione è stata annullata!" },
        { Verb::post, "/api/deliveries", first, 200, "Consegna registrata" },
        { Verb::post, "/api/deliveries", second, 200, "Consegna registrata" },
        { Verb::get, "/api/rejected-lots", {}, 200, R"([{"id":1,"delivery_document_id":2,)" },
    });
    auto const a1 = lot_numbered("A1");
    auto const b1 = lot_numbered("B1");
    EXPECT_EQ(balance_of(a1), 15.0);
    EXPECT_EQ(balance_of(b1), 3.0);

    // A client sends a listed delivery back unchanged: every balance stays.
    auto const listed = get_json("/api/deliveries");
    ASSERT_EQ(listed.size(), 2U);
    auto const& ddt2 = listed[0]["document"]["document_number"] == "DDT2" ? listed[0] : listed[1];
    EXPECT_EQ(ddt2["items"][0]["accepted_quantity"], 5.0) << "what this delivery brought in, not the lot's total";
    expect_replies({ { Verb::put, "/api/deliveries", ddt2.dump(), 200, "Consegna aggiornata" } });
    EXPECT_EQ(balance_of(a1), 15.0);
    EXPECT_EQ(balance_of(b1), 3.0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM lots_rejected"), 1);
    EXPECT_EQ(get_json("/api/deliveries"), listed);
    // The route reads the window, search and filters from its query string.
    auto const window = get_json("/api/deliveries?offset=0&limit=1&search=ddt&compliance=not_compliant&inStock=true");
    EXPECT_EQ(window["total"], 1);
    ASSERT_EQ(window["rows"].size(), 1U);
    EXPECT_EQ(window["rows"][0], ddt2);
    expect_replies({ { Verb::get, "/api/deliveries?limit=many", {}, 400,
                       "Failed to deserialize query string: invalid digit found in string" } });

    auto missing = ddt2;
    missing["document"]["id"] = 9999;
    expect_replies({ { Verb::put, "/api/deliveries", missing.dump(), 500, "Record not found" } });
    EXPECT_EQ(audit("lots").size(), 2U) << "only the two created lots are journalled";
}

// The LAN door refuses an edit that would take back stock already used.
TEST_F(DeliveryRoutesTest, AnEditCannotTakeBackStockAlreadyUsed)
{
    expect_replies({ { Verb::post, "/api/deliveries", delivery({ line(stored_food(), "A1", 10, 10) }).dump(), 200,
                       "Consegna registrata" } });
    auto const a1 = lot_numbered("A1");
    sql("INSERT INTO inventory_movements (lot_id, movement_type, quantity, movement_date, origin_id, origin_kind, "
        "created_by, updated_at, updated_by) VALUES (" + std::to_string(a1)
        + ", 'production_input', 8, 'd', 1, 'production_batch', 1, 'd', 1)");
    auto edited = get_json("/api/deliveries")[0];
    edited["items"][0]["received_quantity"] = 2;
    edited["items"][0]["controlled_quantity"] = 2;
    edited["items"][0]["accepted_quantity"] = 2;
    expect_replies({ { Verb::put, "/api/deliveries", edited.dump(), 500,
                       "Validation error: Del lotto A1 sono già usciti 8 tra produzioni, vendite ed eliminazioni: la "
                       "quantità ricevuta non può scendere a 2. L'operazione è stata annullata!" } });
    EXPECT_EQ(balance_of(a1), 2.0);
}

} // namespace
} // namespace quorbel
