#include "services/delivery_document_service.hpp"
#include "services/receiving_delivery_service.hpp"
#include "support/delivery_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorbel {
namespace {

using commands::Json;

constexpr char const* kSaved = "I dati sono stati salvati correttamente";
constexpr char const* kDatabaseText = "Si è verificato un errore di lettura nella base di dati";

class ReceivingTest : public testing::DeliveryFixture {
protected:
    Json ok_receive(Json data)
    {
        auto const answer = receive(std::move(data));
        EXPECT_TRUE(answer) << answer.error().dump();
        return answer.value_or(Json());
    }

    Json update(Json data)
    {
        return call("update_delivery", { { "data", std::move(data) } }).value_or(Json("refused"));
    }

    Json refused_update(Json data) { return refused("update_delivery", { { "data", std::move(data) } }); }

    Json listed_delivery(std::string const& number)
    {
        for (auto const& delivery : ok("get_deliveries"))
            if (delivery["document"]["document_number"] == number)
                return delivery;
        ADD_FAILURE() << "no delivery " << number;
        return Json();
    }

    std::string column(std::string const& sql) const { return query_text(sql); }
};

TEST_F(ReceivingTest, ReceiptWritesEveryRowOfEveryLineInOneTransaction)
{
    auto const flour = line(stored_food(), "A1", 10, 10);
    auto const sugar = line(
        food_json(0, "8002", "Zucchero",
                  Json::array({ { { "id", 7 }, { "name", "Latte" }, { "category", "" }, { "note", "" } } })),
        "S1", 10, 7, "partially_accepted", issue(m_issue_type));
    auto const salt = line(food_json(0, "8003", "Sale"), "X1", 5, 0, "rejected", issue(m_issue_type));
    EXPECT_EQ(ok_receive(delivery({ flour, sugar, salt })), Json(kSaved));

    auto const document = scalar("SELECT id FROM delivery_documents");
    auto const a1 = lot_numbered("A1");
    auto const s1 = lot_numbered("S1");
    EXPECT_EQ(scalar("SELECT carrier_id FROM delivery_documents"), 0) << "no carrier is stored as 0";
    EXPECT_EQ(
        column("SELECT group_concat(IFNULL(lot_id, 'NULL') || ':' || quantity, ' ') FROM delivery_document_items"),
        std::to_string(a1) + ":10.0 " + std::to_string(s1) + ":10.0 NULL:5.0");
    EXPECT_EQ(column("SELECT group_concat(outcome || ':' || controlled_quantity || '/' || accepted_quantity || '/' || "
                     "rejected_quantity || ':' || IFNULL(issue_type_id, 'NULL'), ' ') FROM delivery_control_issues"),
              "accepted:10.0/10.0/0.0:NULL partially_accepted:10.0/7.0/3.0:" + std::to_string(m_issue_type)
                  + " rejected:5.0/0.0/5.0:" + std::to_string(m_issue_type));
    EXPECT_EQ(balance_of(a1), 10.0);
    EXPECT_EQ(balance_of(s1), 7.0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM inventory_movements WHERE origin_kind = 'delivery_document' AND origin_id = "
                     + std::to_string(document)),
              2);
    EXPECT_EQ(column("SELECT group_concat(IFNULL(lot_id, 'NULL') || ':' || rejected_quantity || ':' || "
                     "delivery_document_id || ':' || IFNULL(protocol_number, 'NULL'), ' ') FROM lots_rejected"),
              std::to_string(s1) + ":3.0:" + std::to_string(document) + ":NULL NULL:5.0:" + std::to_string(document)
                  + ":NULL");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM foods"), 3) << "the new foods are created, the stored one reused";
    EXPECT_EQ(column("SELECT group_concat(allergen_id) FROM food_allergens"), "7");
    EXPECT_EQ(column("SELECT temp_detected || '|' || notes || '|' || lot_type || '|' || status_id FROM lots WHERE id = "
                     + std::to_string(a1)),
              "3.5|nota riga|incoming|1");
    EXPECT_EQ(audit("delivery_documents"), (std::vector<std::string> { "INSERT " + std::to_string(document) + " 1" }));
    EXPECT_EQ(
        audit("lots"),
        (std::vector<std::string> { "INSERT " + std::to_string(a1) + " 1", "INSERT " + std::to_string(s1) + " 1" }));

    // The refused line is not listed; the others are, with what they brought in.
    auto const listed = listed_delivery("DDT1");
    ASSERT_EQ(listed["items"].size(), 2U);
    EXPECT_EQ(listed["items"][1]["accepted_quantity"], 7.0);
    EXPECT_EQ(listed["items"][1]["issues"][0]["affected_quantity"], 3.0);
    EXPECT_EQ(listed["items"][1]["food"]["allergens"][0]["name"], "Latte");
    EXPECT_EQ(listed["items"][0]["status_code"], "active");
    EXPECT_EQ(listed["items"][0]["notes"], "nota riga");
    EXPECT_TRUE(listed["items"][0]["food"]["purchase_price"].is_null());
}

TEST_F(ReceivingTest, AFailingLineLeavesNothingOfTheEarlierOnes)
{
    auto const before = table_counts();
    auto const good = line(food_json(0, "8002", "Zucchero"), "S1", 10, 10);
    auto const also_good = line(stored_food(), "A1", 4, 3, "partially_accepted", issue(m_issue_type));
    struct Case {
        char const* label;
        Json third;
        Json rejection;
    };
    std::vector<Case> const cases {
        { "issue type that does not exist", line(stored_food(), "A2", 1, 1, "partially_accepted", issue(9999)),
          Json(kDatabaseText) },
        { "refused line without issue type", line(stored_food(), "A3", 1, 0, "rejected", issue(std::nullopt)),
          Json("Per rifiutare un lotto è necessario indicare il tipo di problema (categoria e tipo). L'operazione è "
               "stata annullata!") },
        { "lot without expiration date",
          [&] {
              auto third = line(stored_food(), "A4", 1, 1);
              third["expiration_date"] = nullptr;
              return third;
          }(),
          Json(kDatabaseText) },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(rejection(receive(delivery({ good, also_good, c.third }))), c.rejection) << c.label;
        EXPECT_EQ(table_counts(), before) << c.label;
    }
    EXPECT_NE(log_text().find("[quorbel_lib::commands::receiving_delivery_commands][ERROR] Failed to execute "
                              "receive_delivery(): Validation(\"Per rifiutare"),
              std::string::npos);
}

TEST_F(ReceivingTest, BadInputIsRefusedBeforeAnythingIsWritten)
{
    auto const before = table_counts();
    auto with = [&](char const* key, Json value) {
        auto changed = line(stored_food(), "A1", 10, 10);
        changed[key] = std::move(value);
        return delivery({ changed });
    };
    auto unknown_sender = delivery({ line(stored_food(), "A1", 1, 1) });
    unknown_sender["document"]["sender_id"] = 9999;
    struct Case {
        char const* label;
        Json data;
        char const* rejection;
    };
    std::vector<Case> const cases {
        { "no lines", delivery(Json::array()),
          "Sembra che non siano stati inviati dati da inserire. L'operazione è stata annullata!" },
        { "negative received", with("received_quantity", -1),
          "Le quantità di ogni riga devono essere numeri non negativi. L'operazione è stata annullata!" },
        { "negative accepted", with("accepted_quantity", -0.5),
          "Le quantità di ogni riga devono essere numeri non negativi. L'operazione è stata annullata!" },
        { "controlled above received", with("controlled_quantity", 11),
          "La quantità controllata non può superare la quantità ricevuta. L'operazione è stata annullata!" },
        { "unknown food", with("food", food_json(9999, "8001", "Farina")),
          "L'alimento indicato non esiste (id 9999). L'operazione è stata annullata!" },
        { "unknown unit", with("unit_of_measure_id", 9999),
          "L'unità di misura indicata non esiste (id 9999). L'operazione è stata annullata!" },
        { "unknown supplier of the lot", with("supplier_id", 9999),
          "Il fornitore indicato non esiste (id 9999). L'operazione è stata annullata!" },
        { "unknown sender", unknown_sender,
          "Il fornitore indicato non esiste (id 9999). L'operazione è stata annullata!" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(rejection(receive(c.data)), Json(c.rejection)) << c.label;
        EXPECT_EQ(table_counts(), before) << c.label;
    }

    // Records the reader refuses never reach the service.
    auto missing = delivery({ line(stored_food(), "A1", 1, 1) });
    missing["items"][0].erase("issues");
    EXPECT_EQ(rejection(receive(missing)),
              Json("invalid args `data` for command `receive_delivery`: missing field `issues`"));
    auto shouting = delivery({ line(stored_food(), "A1", 1, 1, "Accepted") });
    EXPECT_EQ(rejection(receive(shouting)),
              Json("invalid args `data` for command `receive_delivery`: unknown variant `Accepted`, expected one of "
                   "`accepted`, `partially_accepted`, `rejected`"));

    log_out();
    EXPECT_EQ(rejection(receive(delivery({ line(stored_food(), "A1", 1, 1) }))), Json("Nessun utente autenticato"));
    EXPECT_EQ(table_counts(), before);
}

TEST_F(ReceivingTest, AnExistingLotIsReusedOnlyInItsOwnUnit)
{
    ok_receive(delivery({ line(stored_food(), "A1", 10, 10) }, "DDT1"));
    auto const a1 = lot_numbered("A1");
    // Two lines of the same lot in one delivery: the first line already finds it.
    ok_receive(delivery({ line(stored_food(), "A1", 5, 5), line(stored_food(), "A1", 2, 2) }, "DDT2"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM lots"), 1);
    EXPECT_EQ(balance_of(a1), 17.0);
    EXPECT_EQ(audit("lots").size(), 1U);

    auto const before = table_counts();
    auto pieces = line(stored_food(), "A1", 3, 3);
    pieces["unit_of_measure_id"] = m_pieces;
    EXPECT_EQ(rejection(receive(delivery({ line(stored_food(), "B1", 1, 1), pieces }, "DDT3"))),
              Json("Attenzione: l'unità di misura dell'alimento non è coerente con quella già presente. L'operazione "
                   "è stata annullata!"));
    EXPECT_EQ(table_counts(), before);
}

TEST_F(ReceivingTest, AKnownFoodKeepsWhatTheLineLeavesBlank)
{
    sql("UPDATE foods SET description = 'Tipo 00', shelf_life_days = 365, storage_min_temp = 2, "
        "storage_max_temp = 8, purchase_price = 1.5 WHERE id = "
        + std::to_string(m_food));
    sql("INSERT INTO food_allergens (food_id, allergen_id) VALUES (" + std::to_string(m_food) + ", 1)");
    auto food = food_json(0, "8001", "Farina di grano",
                          Json::array({ { { "id", 7 }, { "name", "Latte" }, { "category", "" }, { "note", "" } } }));
    food["storage_max_temp"] = 0;
    ok_receive(delivery({ line(food, "A1", 1, 1) }));
    EXPECT_EQ(column("SELECT name || '|' || description || '|' || shelf_life_days || '|' || storage_min_temp || '|' || "
                     "storage_max_temp || '|' || purchase_price FROM foods WHERE id = "
                     + std::to_string(m_food)),
              "Farina di grano|Tipo 00|365|2.0|0.0|1.5");
    EXPECT_EQ(column("SELECT group_concat(allergen_id) FROM food_allergens"), "7")
        << "the line's allergens replace them";

    food["description"] = "Integrale";
    food["shelf_life_days"] = 180;
    ok_receive(delivery({ line(food, "A2", 1, 1) }, "DDT2"));
    EXPECT_EQ(column("SELECT description || '|' || shelf_life_days FROM foods WHERE id = " + std::to_string(m_food)),
              "Integrale|180");
}

// A food set over the LAN, imported or whose company changed type may name a
// supplier as its producer: it is received again under that producer.
TEST_F(ReceivingTest, AFoodWhoseProducerIsASupplierIsReceivedAgain)
{
    auto const wholesaler = add_company("Grossista Verdi");
    sql("UPDATE foods SET producer_id = " + std::to_string(wholesaler) + " WHERE id = " + std::to_string(m_food));
    auto food = food_json(0, "8001", "Farina");
    food["producer_id"] = wholesaler;
    ok_receive(delivery({ line(food, "A1", 4, 4) }));
    EXPECT_EQ(balance_of(lot_numbered("A1")), 4.0);
    EXPECT_EQ(column("SELECT group_concat(id || ':' || producer_id) FROM foods"),
              std::to_string(m_food) + ":" + std::to_string(wholesaler));
}

TEST_F(ReceivingTest, AllRefusedDeliveryLeavesOnlyRefusedGoods)
{
    auto const counts_before = table_counts();
    ok_receive(delivery({ line(food_json(0, "8009", "Burro"), "R1", 4, 0, "rejected", issue(m_issue_type)),
                          line(stored_food(), "R2", 2, 0, "rejected", issue(m_issue_type)) }));
    EXPECT_EQ(
        column("SELECT group_concat(IFNULL(delivery_document_id, 'NULL') || ':' || IFNULL(lot_id, 'NULL') || ':' "
               "|| protocol_number || ':' || rejected_quantity || ':' || supplier_food_name, ' ') FROM lots_rejected"),
        "NULL:NULL:P20250111:4.0:Burro NULL:NULL:P20250111:2.0:Farina");
    for (auto const* table : { "delivery_documents", "delivery_controls", "delivery_document_items",
                               "delivery_control_issues", "lots", "inventory_movements", "audit_logs" })
        EXPECT_EQ(scalar(std::string("SELECT COUNT(*) FROM ") + table), 0) << table << " " << counts_before;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM foods WHERE gtin = '8009'"), 1) << "its foods are still recorded";
}

TEST_F(ReceivingTest, UpdateRemovesKeepsAndAddsLots)
{
    ok_receive(delivery({ line(stored_food(), "SHARED", 5, 5), line(stored_food(), "ELSEWHERE", 1, 1) }, "OTHER"));
    ok_receive(delivery({ line(stored_food(), "SHARED", 10, 10), line(stored_food(), "STORED", 6, 6),
                          line(stored_food(), "PLAIN", 8, 6, "partially_accepted", issue(m_issue_type)),
                          line(stored_food(), "GONE", 3, 3) },
                        "DDT1"));
    auto const shared = lot_numbered("SHARED");
    auto const stored = lot_numbered("STORED");
    auto const plain = lot_numbered("PLAIN");
    auto const gone = lot_numbered("GONE");
    auto const storage_unit = insert("INSERT INTO storage_units (code, name, created_by) VALUES ('FR1', 'Frigo', 1)");
    // A placement that has ended: the lot keeps its history and stays.
    sql("INSERT INTO lot_storage (lot_id, storage_unit_id, quantity, start_date, end_date) VALUES ("
        + std::to_string(stored) + ", " + std::to_string(storage_unit) + ", 6, '2025-01-11', '2025-01-12')");
    auto const plain_issue = scalar("SELECT id FROM delivery_control_issues WHERE lot_id = " + std::to_string(plain));

    auto data = listed_delivery("DDT1");
    auto const document = data["document"]["id"].get<std::int64_t>();
    Json items = Json::array();
    for (auto item : data["items"]) {
        if (item["lot_number"] == "PLAIN") {
            item["accepted_quantity"] = 8;
            item["outcome"] = "accepted";
            item["expiration_date"] = "2026-01-01";
            items.push_back(item);
        }
    }
    items.push_back(line(food_json(0, "8002", "Zucchero"), "NEW", 2, 2));
    // A lot of another delivery is no line of this one.
    auto ignored = line(stored_food(), "ELSEWHERE", 9, 9);
    ignored["lot_id"] = lot_numbered("ELSEWHERE");
    items.push_back(ignored);
    data["items"] = items;
    data["document"]["notes"] = "rivisto";
    auto const journal_before = scalar("SELECT COALESCE(MAX(id), 0) FROM audit_logs");
    EXPECT_EQ(update(data), Json(kSaved));
    EXPECT_EQ(column("SELECT group_concat(r, ' ') FROM (SELECT table_name || ':' || operation || ':' || record_id AS r "
                     "FROM audit_logs WHERE id > "
                     + std::to_string(journal_before) + " ORDER BY created_at, id)"),
              "lots:DELETE:" + std::to_string(gone) + " lots:INSERT:" + std::to_string(lot_numbered("NEW")))
        << "only the lots the update removes and adds, in that order; the document and the kept lots are not "
           "journalled";

    EXPECT_EQ(column("SELECT notes FROM delivery_documents WHERE id = " + std::to_string(document)), "rivisto");
    EXPECT_EQ(balance_of(shared), 5.0) << "removed from this delivery only, kept by the other";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM lots WHERE id = " + std::to_string(stored)), 1)
        << "kept: it lies in storage";
    EXPECT_EQ(balance_of(stored), 0.0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM lots WHERE id = " + std::to_string(gone)), 0);
    auto const lot_audit = audit("lots");
    EXPECT_EQ(std::ranges::count_if(lot_audit, [](std::string const& row) { return row.starts_with("DELETE"); }), 1);
    EXPECT_NE(std::ranges::find(lot_audit, "DELETE " + std::to_string(gone) + " 1"), lot_audit.end());
    EXPECT_EQ(balance_of(plain), 8.0);
    EXPECT_EQ(column("SELECT expiration_date FROM lots WHERE id = " + std::to_string(plain)), "2026-01-01");
    EXPECT_EQ(
        column("SELECT id || ':' || outcome || ':' || rejected_quantity FROM delivery_control_issues WHERE lot_id = "
               + std::to_string(plain)),
        std::to_string(plain_issue) + ":accepted:0.0")
        << "rewritten in place";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM lots_rejected WHERE lot_id = " + std::to_string(plain)), 0);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM delivery_document_items WHERE delivery_document_id = " + std::to_string(document)),
        2);
    EXPECT_EQ(balance_of(lot_numbered("NEW")), 2.0);
    EXPECT_EQ(balance_of(lot_numbered("ELSEWHERE")), 1.0);

    data["document"]["id"] = 9999;
    EXPECT_EQ(refused_update(data), Json("Record non trovato"));
}

TEST_F(ReceivingTest, ALotThatFedOrLostStockCannotLeaveItsDelivery)
{
    ok_receive(delivery({ line(stored_food(), "USED", 10, 10), line(stored_food(), "WASTED", 10, 10),
                          line(stored_food(), "FREE", 10, 10) }));
    auto const document = scalar("SELECT id FROM delivery_documents");
    auto const used = lot_numbered("USED");
    auto const wasted = lot_numbered("WASTED");
    auto const free = lot_numbered("FREE");
    sql("INSERT INTO production_batch_ingredients (production_batch_id, source_lot_id, quantity) VALUES (1, "
        + std::to_string(used) + ", 1)");
    sql("INSERT INTO inventory_movements (lot_id, movement_type, quantity, movement_date, origin_id, origin_kind, "
        "notes, created_by, updated_at, updated_by) VALUES ("
        + std::to_string(wasted) + ", 'waste', 10, 'd', 3, 'recall', 'x', 1, 'd', 1)");
    auto const before = table_counts();

    auto remove = [&](std::int64_t lot) {
        return call("delete_lot_from_delivery", { { "deliveryDocumentId", document }, { "lotId", lot } });
    };
    EXPECT_EQ(rejection(remove(used)),
              Json("Il lotto non può essere eliminato perché è stato utilizzato in almeno una preparazione. "
                   "L'operazione è stata annullata!"));
    EXPECT_EQ(rejection(remove(wasted)),
              Json("Il lotto non può essere eliminato perché una parte è già stata eliminata da un richiamo, un "
                   "controllo qualità o un'anomalia di temperatura. L'operazione è stata annullata!"));
    EXPECT_EQ(rejection(remove(9999)),
              Json("Il lotto indicato non appartiene a questa consegna. L'operazione è stata annullata!"));
    auto const listed = listed_delivery("DDT1");
    // Sending back only one of the two guarded lots removes the other one.
    for (auto const& [kept, message] :
         { std::pair { "USED",
                       "Almeno un lotto tra quelli rimossi non può essere cancellato perché una parte è già "
                       "stata eliminata da un richiamo, un controllo qualità o un'anomalia di temperatura. "
                       "L'operazione è stata annullata!" },
           std::pair { "WASTED",
                       "Almeno un lotto tra quelli rimossi non può essere cancellato perché è stato "
                       "utilizzato in almeno una preparazione. L'operazione è stata annullata!" } }) {
        auto data = listed;
        Json items = Json::array();
        for (auto const& item : data["items"])
            if (item["lot_number"] == kept)
                items.push_back(item);
        data["items"] = items;
        EXPECT_EQ(refused_update(data), Json(message)) << kept;
    }
    EXPECT_EQ(table_counts(), before);

    EXPECT_EQ(remove(free).value_or(Json("refused")), Json("Carico relativo al lotto eliminato correttamente."));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM lots WHERE id = " + std::to_string(free)), 0);
    EXPECT_EQ(audit("lots").back(), "DELETE " + std::to_string(free) + " 1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM delivery_documents"), 1);
    EXPECT_NE(log_text().find("[quorbel_lib::commands::receiving_delivery_commands][ERROR] Failed to execute "
                              "delete_lot_from_delivery(): Validation("),
              std::string::npos);
}

// An edit may not take back stock that a kept lot already gave out or placed.
TEST_F(ReceivingTest, AKeptLotCannotShrinkBelowWhatItGaveOutOrPlaced)
{
    ok_receive(delivery({ line(stored_food(), "USED", 10, 10), line(stored_food(), "PLACED", 10, 10) }));
    auto const used = lot_numbered("USED");
    auto const placed = lot_numbered("PLACED");
    sql("INSERT INTO inventory_movements (lot_id, movement_type, quantity, movement_date, origin_id, origin_kind, "
        "created_by, updated_at, updated_by) VALUES ("
        + std::to_string(used) + ", 'production_input', 8, 'd', 1, 'production_batch', 1, 'd', 1)");
    auto const unit = insert("INSERT INTO storage_units (code, name, created_by) VALUES ('FR1', 'Frigo', 1)");
    sql("INSERT INTO lot_storage (lot_id, storage_unit_id, quantity, start_date) VALUES (" + std::to_string(placed)
        + ", " + std::to_string(unit) + ", 10, '2025-01-11')");
    auto const listed = listed_delivery("DDT1");
    auto const with_quantity = [&](std::string const& number, double quantity) {
        auto data = listed;
        for (auto& item : data["items"])
            if (item["lot_number"] == number) {
                item["received_quantity"] = quantity;
                item["controlled_quantity"] = quantity;
                item["accepted_quantity"] = quantity;
            }
        return data;
    };
    auto const before = table_counts();
    struct Case {
        std::string lot;
        double quantity;
        std::string refusal;
    };
    for (auto const& [lot, quantity, refusal] : std::vector<Case> {
             { "USED", 2,
               "Del lotto USED sono già usciti 8 tra produzioni, vendite ed eliminazioni: la quantità "
               "ricevuta non può scendere a 2. L'operazione è stata annullata!" },
             { "USED", 0,
               "Del lotto USED sono già usciti 8 tra produzioni, vendite ed eliminazioni: la quantità "
               "ricevuta non può scendere a 0. L'operazione è stata annullata!" },
             { "PLACED", 9.5,
               "Del lotto PLACED sono collocati 10 nelle unità di stoccaggio: la quantità ricevuta non "
               "può scendere a 9.5. Riduci prima le collocazioni. L'operazione è stata annullata!" },
         }) {
        EXPECT_EQ(refused_update(with_quantity(lot, quantity)), Json(refusal)) << lot << " " << quantity;
        EXPECT_EQ(table_counts(), before) << "nothing written";
    }
    // Taking the placed lot out of the delivery altogether is refused the same way, by both roads.
    auto without_placed = listed;
    without_placed["items"] = Json::array();
    for (auto const& item : listed["items"])
        if (item["lot_number"] != "PLACED")
            without_placed["items"].push_back(item);
    auto const placed_out = Json(
        "Del lotto PLACED sono collocati 10 nelle unità di stoccaggio: la quantità ricevuta non "
        "può scendere a 0. Riduci prima le collocazioni. L'operazione è stata annullata!");
    EXPECT_EQ(refused_update(without_placed), placed_out);
    EXPECT_EQ(rejection(call("delete_lot_from_delivery",
                             { { "deliveryDocumentId", listed["document"]["id"] }, { "lotId", placed } })),
              placed_out);
    EXPECT_EQ(table_counts(), before);
    EXPECT_EQ(balance_of(used), 2.0);
    EXPECT_EQ(balance_of(placed), 10.0);

    // Down to exactly what left, and back up, both pass.
    EXPECT_EQ(update(with_quantity("USED", 8)), Json(kSaved));
    EXPECT_EQ(balance_of(used), 0.0);
    EXPECT_EQ(update(with_quantity("USED", 12)), Json(kSaved));
    EXPECT_EQ(balance_of(used), 4.0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM lot_stock WHERE available < 0"), 0);
}

TEST_F(ReceivingTest, DocumentAndRejectedLotCommands)
{
    EXPECT_EQ(ok("get_rejected_lots"), Json::array());
    ok_receive(delivery({ line(stored_food(), "A1", 4, 3, "partially_accepted", issue(m_issue_type)) }));
    auto const rejected = ok("get_rejected_lots");
    ASSERT_EQ(rejected.size(), 1U);
    EXPECT_EQ(rejected[0]["rejected_quantity"], 1.0);
    EXPECT_TRUE(rejected[0]["quality_control_lot_id"].is_null());
    auto const documents = ok("get_delivery_documents");
    ASSERT_EQ(documents.size(), 1U);
    EXPECT_EQ(documents[0]["carrier_id"], 0);
    EXPECT_EQ(documents[0].size(), 8U);

    auto const id = rejected[0]["id"];
    auto const listed = ok("get_deliveries");
    EXPECT_EQ(ok("delete_rejected_lot", { { "id", id } }), Json("Lotto rifiutato eliminato."));
    EXPECT_EQ(refused("delete_rejected_lot", { { "id", id } }), Json("Record non trovato"));
    EXPECT_EQ(ok("get_deliveries"), listed) << "the list does not read refused goods";
}

// The list read in windows: newest first, the next window on from the
// last, the search over every delivery (its wildcards taken literally) and
// the filters, with the count of every match; without a limit the whole
// list as before.
TEST_F(ReceivingTest, DeliveriesComeInWindowsSearchedAndFilteredInTheDatabase)
{
    for (auto const* number : { "D1", "D2", "D3", "D4" })
        ok_receive(delivery({ line(stored_food(), std::string("L-") + number, 2, 2) }, number));
    ok_receive(delivery({ line(stored_food(), "PCT%_\\1", 3, 1, "partially_accepted", issue(m_issue_type)) }, "D5"));
    // Received last, but never listed nor counted: a delivery without a
    // control, and one whose only line was refused whole (no lot).
    execute_sql(
        "INSERT INTO delivery_documents (id, document_number, document_date, sender_id, received_date) "
        "SELECT 900, 'NO-CONTROL', document_date, sender_id, '2099-01-01' FROM delivery_documents "
        "WHERE document_number = 'D1';"
        "INSERT INTO delivery_document_items (delivery_document_id, lot_id, quantity, unit_of_measure_id) "
        "SELECT 900, lot_id, 1, unit_of_measure_id FROM delivery_document_items WHERE delivery_document_id = "
        "(SELECT id FROM delivery_documents WHERE document_number = 'D1');"
        "INSERT INTO delivery_documents (id, document_number, document_date, sender_id, received_date) "
        "SELECT 901, 'REFUSED-WHOLE', document_date, sender_id, '2099-01-02' FROM delivery_documents "
        "WHERE document_number = 'D1';"
        "INSERT INTO delivery_document_items (delivery_document_id, lot_id, quantity, unit_of_measure_id) "
        "SELECT 901, NULL, 1, unit_of_measure_id FROM delivery_document_items WHERE delivery_document_id = "
        "(SELECT id FROM delivery_documents WHERE document_number = 'D1');"
        "INSERT INTO delivery_controls (delivery_document_id, protocol_number, inspector_user_id, inspection_date) "
        "SELECT 901, protocol_number, inspector_user_id, inspection_date FROM delivery_controls "
        "WHERE delivery_document_id = (SELECT id FROM delivery_documents WHERE document_number = 'D1')");
    auto const numbers = [](Json const& answer) {
        std::vector<std::string> listed;
        for (auto const& delivery : answer["rows"])
            listed.push_back(delivery["document"]["document_number"]);
        return listed;
    };
    using Numbers = std::vector<std::string>;

    auto const first = ok("get_deliveries", { { "limit", 2 } });
    EXPECT_EQ(numbers(first), (Numbers { "D5", "D4" }));
    EXPECT_EQ(first["total"], 5);
    EXPECT_EQ(numbers(ok("get_deliveries", { { "offset", 2 }, { "limit", 2 } })), (Numbers { "D3", "D2" }));
    EXPECT_EQ(numbers(ok("get_deliveries", { { "offset", 2 }, { "limit", 500 } })), (Numbers { "D3", "D2", "D1" }))
        << "a limit above the most rows a window holds is held to it";

    struct Case {
        Json arguments;
        Numbers expected;
    };
    std::vector<Case> const cases {
        { { { "search", "l-d1" } }, { "D1" } },
        { { { "search", " Farina " } }, { "D5", "D4", "D3", "D2", "D1" } },
        { { { "search", "%" } }, { "D5" } },
        { { { "search", "_" } }, { "D5" } },
        { { { "search", "\\" } }, { "D5" } },
        { { { "search", "nothing" } }, {} },
        { { { "compliance", "not_compliant" } }, { "D5" } },
        { { { "compliance", "compliant" }, { "search", "D" } }, { "D4", "D3", "D2", "D1" } },
        { { { "dateFrom", "2025-01-11" }, { "dateTo", "2025-01-11" }, { "inStock", true } },
          { "D5", "D4", "D3", "D2", "D1" } },
        { { { "dateFrom", "2025-01-12" } }, {} },
        { { { "compliance", "any" }, { "inStock", false } }, { "D5", "D4", "D3", "D2", "D1" } },
        { { { "compliance", "compliant" } }, { "D4", "D3", "D2", "D1" } },
        { { { "inStock", true } }, { "D5", "D4", "D3", "D2", "D1" } },
    };
    for (auto const& [arguments, expected] : cases) {
        auto windowed = arguments;
        windowed["limit"] = 50;
        auto const answer = ok("get_deliveries", windowed);
        EXPECT_EQ(numbers(answer), expected) << arguments.dump();
        EXPECT_EQ(answer["total"], expected.size()) << arguments.dump();
    }

    auto const whole = ok("get_deliveries");
    ASSERT_TRUE(whole.is_array());
    ASSERT_EQ(whole.size(), 5U);
    EXPECT_EQ(ok("get_deliveries", { { "limit", 5 } })["rows"], whole)
        << "a window lists a delivery as the whole list does";
    EXPECT_FALSE(call("get_deliveries", { { "search", "D1" } })) << "a search without a limit is refused, not dropped";

    // The refused goods come in windows the same way.
    auto const refused_goods = ok("get_rejected_lots", { { "limit", 10 }, { "search", "%_" } });
    EXPECT_EQ(refused_goods["total"], 1);
    ASSERT_EQ(refused_goods["rows"].size(), 1U);
    EXPECT_EQ(refused_goods["rows"][0]["supplier_lot_number"], "PCT%_\\1");
    EXPECT_EQ(ok("get_rejected_lots", { { "limit", 10 }, { "search", "L-D" } })["total"], 0);
    EXPECT_EQ(ok("get_rejected_lots", { { "limit", 10 } })["rows"], ok("get_rejected_lots"));
}

// A search, a date range or the outcome "not compliant" first narrows the
// deliveries to the few it can match, then keeps those whose own texts,
// first control and lines match, as the whole list reads them: a later
// control of a delivery never counts (not its protocol, date or rejected
// line), and a window past the last match still counts every match.
TEST_F(ReceivingTest, NarrowedWindowsJudgeEachDeliveryAsTheListShowsIt)
{
    ok_receive(delivery({ line(stored_food(), "L-ONE", 2, 2) }, "D1"));
    ok_receive(delivery({ line(stored_food(), "L-TWO", 2, 2) }, "D2"));
    auto const first = scalar("SELECT id FROM delivery_documents WHERE document_number = 'D1'");
    execute_sql(
        "INSERT INTO delivery_controls (delivery_document_id, protocol_number, inspector_user_id, "
        "inspection_date) VALUES ("
        + std::to_string(first) + ", 'LATER-P', " + std::to_string(m_user)
        + ", '2025-03-01');"
          "INSERT INTO delivery_control_issues (delivery_control_id, lot_id, controlled_quantity, "
          "accepted_quantity, rejected_quantity, outcome, created_by) SELECT c.id, i.lot_id, 2, 0, 2, 'rejected', "
        + std::to_string(m_user)
        + " FROM delivery_controls c JOIN delivery_document_items i ON i.delivery_document_id = "
          "c.delivery_document_id WHERE c.protocol_number = 'LATER-P'");
    using Numbers = std::vector<std::string>;
    struct Case {
        Json arguments;
        Numbers expected;
        std::int64_t total;
    };
    std::vector<Case> const cases {
        { { { "search", "later-p" } }, {}, 0 },
        { { { "dateFrom", "2025-03-01" } }, {}, 0 },
        { { { "dateTo", "2025-01-11" }, { "search", "p2025" }, { "controlsRegister", true } }, { "D2", "D1" }, 2 },
        { { { "search", "Molino" } }, { "D2", "D1" }, 2 },
        { { { "search", "06/2025" } }, { "D2", "D1" }, 2 },
        { { { "search", "2025-06" } }, {}, 0 },
        { { { "search", "8001" }, { "compliance", "not_compliant" } }, {}, 0 },
        { { { "compliance", "not_compliant" } }, {}, 0 },
        { { { "compliance", "not_compliant" }, { "dateFrom", "2025-01-01" } }, {}, 0 },
        { { { "search", "L-TWO" }, { "offset", 5 } }, {}, 1 },
        { { { "dateFrom", "2025-01-01" }, { "offset", 9 } }, {}, 2 },
        { { { "search", "farina" }, { "offset", 1 } }, { "D1" }, 2 },
    };
    for (auto const& [arguments, expected, total] : cases) {
        auto windowed = arguments;
        windowed["limit"] = 50;
        auto const answer = ok("get_deliveries", windowed);
        Numbers listed;
        for (auto const& listed_delivery : answer["rows"])
            listed.push_back(listed_delivery["document"]["document_number"]);
        EXPECT_EQ(listed, expected) << arguments.dump();
        EXPECT_EQ(answer["total"], total) << arguments.dump();
    }

    // The first issue of a lot in the first control decides: a later issue
    // refusing the same lot does not make the delivery not compliant, a
    // first one does; the outcome and a date range narrow together.
    auto const second = std::to_string(scalar("SELECT id FROM delivery_documents WHERE document_number = 'D2'"));
    auto const control = std::to_string(
        scalar("SELECT MIN(id) FROM delivery_controls WHERE delivery_document_id = " + second));
    execute_sql("INSERT INTO delivery_control_issues (delivery_control_id, lot_id, controlled_quantity, "
                "accepted_quantity, rejected_quantity, outcome, created_by) SELECT "
                + control + ", lot_id, 2, a, 2 - a, o, " + std::to_string(m_user)
                + " FROM delivery_document_items, (SELECT 2 AS a, 'accepted' AS o UNION ALL SELECT 0, 'rejected') "
                  "WHERE delivery_document_id = "
                + second + " ORDER BY a DESC");
    Json const both {
        { "limit", 50 }, { "compliance", "not_compliant" }, { "dateFrom", "2025-01-01" }, { "dateTo", "2025-01-11" }
    };
    EXPECT_EQ(ok("get_deliveries", both)["total"], 0);
    execute_sql("UPDATE delivery_control_issues SET outcome = 'partially_accepted' WHERE id = (SELECT MIN(id) FROM "
                "delivery_control_issues WHERE delivery_control_id = "
                + control + ")");
    auto const narrowed = ok("get_deliveries", both);
    ASSERT_EQ(narrowed["rows"].size(), 1U);
    EXPECT_EQ(narrowed["rows"][0]["document"]["document_number"], "D2");
    EXPECT_EQ(narrowed["total"], 1);
    EXPECT_EQ(ok("get_deliveries", { { "limit", 50 }, { "compliance", "not_compliant" } })["total"], 1);
    EXPECT_EQ(ok("get_deliveries", { { "limit", 50 }, { "compliance", "compliant" } })["total"], 1);
}

// Lists reach the page as JSON text written straight from their rows, never
// as a document, and that text is the one a document of the same rows dumps.
TEST_F(ReceivingTest, ListsAnswerTheTextTheirDocumentWouldDump)
{
    for (auto const* number : { "D1", "D2", "D3" }) {
        auto data = delivery({ line(stored_food(), std::string("L-") + number, 3, 1, "partially_accepted",
                                    issue(m_issue_type, "rotto \" \\ \n caff\xc3\xa8 \x01 \xe2\x82\xac")) },
                             number);
        data["document"]["notes"] = std::string("nota \t ") + number;
        ok_receive(std::move(data));
    }
    auto const dumped = [](auto const& listed) {
        EXPECT_TRUE(listed);
        return records::json_text(*listed);
    };
    DeliveryListQuery query;
    query.limit = 2;
    RejectedLotQuery refused;
    refused.limit = 2;
    struct Case {
        std::string name;
        Json arguments;
        std::string expected;
    };
    std::vector<Case> const cases {
        { "get_deliveries", Json::object(), dumped(receiving_delivery_service::list_deliveries(pool())) },
        { "get_deliveries",
          { { "limit", 2 } },
          dumped(receiving_delivery_service::list_delivery_window(pool(), query, **window_of(query))) },
        { "get_rejected_lots", Json::object(), dumped(receiving_delivery_service::list_rejected_lots(pool())) },
        { "get_rejected_lots",
          { { "limit", 2 } },
          dumped(receiving_delivery_service::list_rejected_lot_window(pool(), refused, **window_of(refused))) },
        { "get_delivery_documents", Json::object(),
          dumped(delivery_document_service::list_delivery_documents(pool())) },
    };
    for (auto const& [name, arguments, expected] : cases) {
        auto const answer = raw_call(name, arguments);
        ASSERT_TRUE(answer) << name;
        auto const* ready = std::get_if<commands::JsonText>(&*answer);
        ASSERT_TRUE(ready) << name << " answered a document";
        EXPECT_EQ(ready->text(), expected) << name << arguments.dump();
    }
}

} // namespace
} // namespace quorbel
