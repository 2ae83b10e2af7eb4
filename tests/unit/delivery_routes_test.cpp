#include "support/delivery_fixture.hpp"
#include "support/lan_route_test.hpp"
#include "web/piecewise_body.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace quorbel {
namespace {

using commands::Json;
using Verb = testing::http::verb;

// The receiving routes served by the real LAN server over TLS.
class DeliveryRoutesTest : public testing::LanRoutesOn<testing::DeliveryFixture> {
protected:
    // Deliveries whose notes make the list as long as these pieces of the
    // streamed answer, with every character JSON must escape.
    void receive_long_notes(std::size_t pieces)
    {
        std::string note = "virgolette \" barra \\ a capo \n tab \t caff\xc3\xa8 \x01 \xe2\x82\xac ";
        while (note.size() < 150 * 1024)
            note += note;
        auto const count = pieces * web::PiecewiseBody::kPieceSize / note.size() + 1;
        for (std::size_t i = 1; i <= count; ++i) {
            auto const number = "DDT" + std::to_string(i);
            auto data = delivery({ line(stored_food(), "L" + number, 1, 1) }, number);
            data["document"]["notes"] = note + number;
            ASSERT_TRUE(receive(std::move(data)));
        }
    }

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
        { Verb::post, "/api/deliveries", R"({"document":)" + Json(delivery(Json::array())["document"]).dump() + "}",
          422, "Failed to deserialize the JSON body into the target type: missing field `control`" },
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
    expect_replies({ { Verb::get,
                       "/api/deliveries?limit=many",
                       {},
                       400,
                       "Failed to deserialize query string: invalid digit found in string" } });

    auto missing = ddt2;
    missing["document"]["id"] = 9999;
    expect_replies({ { Verb::put, "/api/deliveries", missing.dump(), 500, "Record not found" } });

    // No foreign key guards the carrier: a delivery naming none that exists is refused, new or edited.
    std::string const no_carrier
        = "Validation error: Il vettore indicato non esiste (id 999999999). L'operazione è stata annullata!";
    auto carried_by_nobody = delivery({ line(stored_food(), "C1", 1, 1) }, "DDT3");
    carried_by_nobody["document"]["carrier_id"] = 999999999;
    auto edited = ddt2;
    edited["document"]["carrier_id"] = 999999999;
    expect_replies({
        { Verb::post, "/api/deliveries", carried_by_nobody.dump(), 500, no_carrier },
        { Verb::put, "/api/deliveries", edited.dump(), 500, no_carrier },
    });
    EXPECT_EQ(get_json("/api/deliveries"), listed);
    EXPECT_EQ(audit("lots").size(), 2U) << "only the two created lots are journalled";
}

// A list longer than one piece of the streamed answer: the text a tablet
// receives is exactly the desktop command's answer, over HTTP/1.1 in chunks
// and over HTTP/1.0 up to the closing of the connection.
TEST_F(DeliveryRoutesTest, AFoodWhoseProducerIsASupplierIsReceivedAgain)
{
    auto const wholesaler = add_company("Grossista Verdi");
    execute_sql("UPDATE foods SET producer_id = " + std::to_string(wholesaler)
                + " WHERE id = " + std::to_string(m_food));
    auto food = food_json(0, "8001", "Farina");
    food["producer_id"] = wholesaler;
    expect_replies(
        { { Verb::post, "/api/deliveries", delivery({ line(food, "A1", 4, 4) }).dump(), 200, "Consegna registrata" } });
    EXPECT_EQ(balance_of(lot_numbered("A1")), 4.0);
    EXPECT_EQ(query_text("SELECT group_concat(id || ':' || producer_id) FROM foods"),
              std::to_string(m_food) + ":" + std::to_string(wholesaler));
}

TEST_F(DeliveryRoutesTest, LongListsAreSentWholeInPieces)
{
    receive_long_notes(2);
    auto const answer = call("get_deliveries");
    ASSERT_TRUE(answer);
    auto const expected = answer->dump(-1, ' ', false, Json::error_handler_t::replace);
    ASSERT_GT(expected.size(), 2 * web::PiecewiseBody::kPieceSize);

    testing::HttpsClient client(m_port);
    auto const reply = client.get("/api/deliveries", m_token);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->header(testing::http::field::transfer_encoding), "chunked");
    EXPECT_EQ(reply->body, expected);
    EXPECT_TRUE(reply->keep_alive);

    testing::HttpsClient old_client(m_port);
    ASSERT_TRUE(old_client.write_raw("GET /api/deliveries HTTP/1.0\r\nAuthorization: " + testing::bearer(m_token)
                                     + "\r\n\r\n"));
    ASSERT_TRUE(old_client.closed_by_server());
    auto const& received = old_client.received_before_close();
    auto const body_at = received.find("\r\n\r\n");
    ASSERT_NE(body_at, std::string::npos);
    EXPECT_TRUE(received.starts_with("HTTP/1.0 200")) << received.substr(0, 200);
    EXPECT_EQ(received.substr(body_at + 4), expected);
}

// The whole list, which the LAN door reads a window at a time, is the
// desktop command's list byte for byte: windows end among deliveries of one
// received date, deliveries have one line or two, issues, and a food with
// allergens linked out of their id order.
TEST_F(DeliveryRoutesTest, TheWholeListReadInWindowsIsTheCommandsText)
{
    execute_sql("INSERT INTO food_allergens (food_id, allergen_id) VALUES (" + std::to_string(m_food) + ", 7), ("
                + std::to_string(m_food) + ", 3)");
    for (int i = 1; i <= 100; ++i) {
        auto const number = "DDT" + std::to_string(i);
        auto lines = Json::array({ line(stored_food(), "L" + number, 2, 2) });
        if (i % 3 == 0)
            lines.push_back(line(stored_food(), "M" + number, 4, 3, "partially_accepted", issue(m_issue_type)));
        auto data = delivery(std::move(lines), number);
        data["document"]["received_date"] = "2025-01-1" + std::to_string(i % 3);
        ASSERT_TRUE(receive(std::move(data))) << number;
    }
    auto const answer = call("get_deliveries");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), 100U);
    auto const expected = answer->dump(-1, ' ', false, Json::error_handler_t::replace);

    auto const reply = testing::HttpsClient(m_port).get("/api/deliveries", m_token);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200U);
    EXPECT_EQ(reply->body.size(), expected.size());
    EXPECT_TRUE(reply->body == expected);
}

// Clients that ask for the whole list and read none of it hold no database
// connection while their answers wait, leave other clients answered, and
// once they go away the list is made again for a client that reads it.
TEST_F(DeliveryRoutesTest, ClientsThatStopReadingALongListHoldNoDatabaseConnection)
{
    // Far more than the system buffers for a client that reads nothing.
    receive_long_notes(24);
    std::vector<std::unique_ptr<testing::HttpsClient>> unread;
    for (int i = 0; i < 3; ++i) {
        unread.push_back(
            std::make_unique<testing::HttpsClient>(m_port, testing::ClientSide { .receive_buffer = 4096 }));
        ASSERT_TRUE(unread.back()->send_unread(
            { Verb::get, "/api/deliveries", { { "Authorization", testing::bearer(m_token) } } }));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::vector<db::PooledConnection> every_connection;
    for (int i = 0; i < 5; ++i) {
        auto connection = pool().acquire();
        ASSERT_TRUE(connection) << "connection " << i + 1 << " is held";
        every_connection.push_back(std::move(*connection));
    }
    every_connection.clear();

    auto const asked = std::chrono::steady_clock::now();
    auto const other = get_json("/api/deliveries?offset=0&limit=1");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    EXPECT_EQ(other["rows"].size(), 1U);

    for (auto& client : unread)
        client->reset();
    auto const whole = call("get_deliveries");
    ASSERT_TRUE(whole);
    EXPECT_EQ(get_json("/api/deliveries"), *whole);
}

// The LAN door refuses an edit that would take back stock already used.
TEST_F(DeliveryRoutesTest, AnEditCannotTakeBackStockAlreadyUsed)
{
    expect_replies({ { Verb::post, "/api/deliveries", delivery({ line(stored_food(), "A1", 10, 10) }).dump(), 200,
                       "Consegna registrata" } });
    auto const a1 = lot_numbered("A1");
    sql("INSERT INTO inventory_movements (lot_id, movement_type, quantity, movement_date, origin_id, origin_kind, "
        "created_by, updated_at, updated_by) VALUES ("
        + std::to_string(a1) + ", 'production_input', 8, 'd', 1, 'production_batch', 1, 'd', 1)");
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
