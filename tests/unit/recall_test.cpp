/*
 * Exercises the life of a recall: opening it from a rejected control or a chosen list of lots,
 * spreading it to derived lots, previewing, listing and deleting it, and reopening its lots. A
 * shared base seeds one small derivation graph with stock, sales and controls, and its helpers
 * flatten lots, status history, links and journal into strings, so a test can compare the database
 * before and after a command. The desktop tests run the commands under a fixed clock, one of them
 * calling the service directly. The LAN test sends a sequence of requests to the same rows.
 * Literal ids in the expected answers depend on the order in which the seed rows are inserted.
 */
#include "services/recall_service.hpp"
#include "support/held_write.hpp"
#include "support/lan_route_test.hpp"
#include "support/lot_fixture.hpp"
#include "support/mock_clock.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorbel {
namespace {

using commands::Json;
using Verb = testing::http::verb;
using inventory_repository::MovementType;
using inventory_repository::OriginKind;

// What the desktop commands answer when a request names a lot that does not exist, such as 999
// below; the LAN route answers the same preview with status 500 and "Database error".
constexpr char const* kDatabaseText = "Si è verificato un errore di lettura nella base di dati";

// The consequence and the reason go in exactly as given, so a case can send a wrong letter case or
// surrounding blanks; the remaining fields are valid, which leaves the ids and these two texts to
// cause a refusal.
Json recall_request(std::int64_t qc_lot_id, std::int64_t lot_id, std::string const& consequence,
                    std::string const& reason = "Muffa")
{
    return { { "qc_lot_id", qc_lot_id }, { "lot_id", lot_id }, { "consequence", consequence },
             { "reason", reason },       { "notes", nullptr }, { "authority_notified", true } };
}

// The defaults make a request that touches just the listed lots, and the reason differs from the
// one above ("Fornitore" against "Muffa"), so a history row shows which command wrote it.
Json consequence_request(std::vector<std::int64_t> const& lot_ids, std::string const& consequence,
                         bool include_descendants = false, std::string const& reason = "Fornitore")
{
    return { { "lot_ids", lot_ids },
             { "consequence", consequence },
             { "reason", reason },
             { "authority_notified", false },
             { "include_descendants", include_descendants } };
}

using namespace std::chrono_literals;
using std::chrono::March;

// Recall codes and dates come from the clock, fixed here.
auto const kOpeningTime = testing::utc_moment(2026y / March / 5, 10h + 20min + 30s);

// A small derivation graph. The flour F1 went into the dough S1 (batch), the
// dough into the bread L1 (batch), and the flour is also a listed component of
// the bread, so the bread is one step from the flour; the bread went into the
// sandwich L2. F2 is unrelated. Beta bought flour and bread, alfa bread.
template <class Base>
class RecallRows : public Base {
protected:
    // The lots are added in the order F1, S1, L1, L2, F2 and get the ids 1 to 5 that the expected
    // JSON spells out; the companies must likewise keep Beta (2) before alfa (3). Adding a row
    // earlier or swapping two of them shifts those literals.
    void SetUp() override
    {
        // The base comes first: the rows below need its database and its user, whose id is the
        // inspector of the control.
        Base::SetUp();
        m_flour = this->stocked_lot("F1", 13);
        m_dough = this->add_lot("S1");
        m_bread = this->add_lot("L1");
        m_sandwich = this->add_lot("L2");
        m_other = this->add_lot("F2");
        auto const user = std::to_string(this->m_user);
        m_beta = this->add_company("Beta");
        m_alfa = this->add_company("alfa");
        // The sales are written as sale rows without stock movements, so selling 1 of the flour
        // does not lower its balance. Control row 1 rejects the flour, row 2 accepts the bread and
        // row 3 accepts half of it, which gives the tests one control of each outcome.
        this->execute_sql(
            "UPDATE companies SET email = 'beta@example.com' WHERE legal_name = 'Beta';"
            "INSERT INTO production_batches (id, batch_code, output_lot_id, production_date) VALUES "
            "  (1, 'B1', "
            + id(m_dough) + ", '2026-03-01'), (2, 'B2', " + id(m_bread)
            + ", '2026-03-02'),"
              "  (3, 'B3', "
            + id(m_sandwich)
            + ", '2026-03-03');"
              "INSERT INTO production_batch_ingredients (production_batch_id, source_lot_id, quantity) VALUES "
              "  (1, "
            + id(m_flour) + ", 1), (2, " + id(m_dough) + ", 1), (3, " + id(m_bread)
            + ", 1);"
              "INSERT INTO lot_components (parent_lot_id, component_lot_id) VALUES ("
            + id(m_bread) + ", " + id(m_flour)
            + ");"
              "INSERT INTO sales (id, customer_id, sale_date) VALUES (1, "
            + id(m_beta)
            + ", '2026-03-04'), "
              "  (2, "
            + id(m_alfa)
            + ", '2026-03-04');"
              "INSERT INTO sale_items (sale_id, lot_id, quantity) VALUES (1, "
            + id(m_flour) + ", 1), (1, " + id(m_bread) + ", 2), (2, " + id(m_bread)
            + ", 1.5);"
              "INSERT INTO quality_controls (id, protocol_number, inspector_user_id, inspection_date) VALUES "
              "  (1, 'QC-1', "
            + user
            + ", '2026-03-05');"
              "INSERT INTO quality_control_lots (id, quality_control_id, lot_id, controlled_quantity, "
              "  accepted_quantity, outcome) VALUES (1, 1, "
            + id(m_flour)
            + ", 3, 0, 'rejected'), "
              "  (2, 1, "
            + id(m_bread) + ", 1, 1, 'accepted'), (3, 1, " + id(m_bread)
            + ", 1, 0.5, "
              "'partially_accepted');");
        // Leaves the flour at 13 - 3 = 10. The origin id 1 is on purpose also the id of the first
        // recall a test opens, so a deletion that matched waste by origin id without the origin
        // kind would take this row too.
        this->add_movement(m_flour, MovementType::Waste, 3, { OriginKind::QualityControlLot, 1 });
        // Gives the dough 2.5, so a recall of the whole graph removes 10 + 2.5 = 12.5; the bread
        // and the sandwich get no movement at all.
        this->add_movement(m_dough, MovementType::ProductionOutput, 2.5, { OriginKind::ProductionBatch, 1 });
    }

    static std::string id(std::int64_t value) { return std::to_string(value); }

    // Each lot's number, status code and balance.
    std::string lots_state()
    {
        // Incoming and production output count as positive, other movement types as negative. A
        // lot without movements falls back to the integer 0 and prints "0", while one emptied by
        // movements prints "0.0"; the expected strings tell the two apart.
        return this->query_text(
            "SELECT group_concat(r, ' ') FROM (SELECT l.number || ':' || s.code || ':' || "
            "  COALESCE((SELECT SUM(CASE WHEN m.movement_type IN ('incoming', 'production_output') THEN m.quantity "
            "  ELSE -m.quantity END) FROM inventory_movements m WHERE m.lot_id = l.id), 0) AS r "
            "  FROM lots l JOIN lot_status s ON s.id = l.status_id ORDER BY l.id)");
    }

    // Rows come in the order they were written, so the string also pins the order in which a
    // command treats its lots. The statuses are ids: 1 active, 3 quarantined, 4 blocked, 5
    // recalled; "F1:1>5:Muffa" is the flour going from active to recalled. Without rows the
    // COALESCE gives an empty text instead of null.
    std::string history()
    {
        return this->query_text("SELECT COALESCE(group_concat(r, ' '), '') FROM (SELECT l.number || ':' || old_status "
                                "|| '>' || new_status || ':' || reason AS r FROM lot_status_history h "
                                "JOIN lots l ON l.id = h.lot_id ORDER BY h.id)");
    }

    // Sorted by recall and lot id, not by insertion, so "1:F1 1:S1" says which lots a recall holds
    // but nothing about the order in which they were linked.
    std::string links()
    {
        return this->query_text("SELECT COALESCE(group_concat(r, ' '), '') FROM (SELECT recall_id || ':' || l.number "
                                "AS r FROM recall_lots rl JOIN lots l ON l.id = rl.lot_id ORDER BY recall_id, lot_id)");
    }

    // A mark to take before a command and hand to journal_since afterwards; an empty journal gives
    // 0, below the ids SQLite assigns by itself.
    std::int64_t last_journal_row() { return this->scalar("SELECT COALESCE(MAX(id), 0) FROM audit_logs"); }

    // The journal written after the row `after`, in the order the audit log
    // lists it: table, operation and record of each row.
    std::string journal_since(std::int64_t after)
    {
        // The time comes before the id in the sort, so the id decides only between rows with the
        // same timestamp.
        return this->query_text("SELECT COALESCE(group_concat(r, ' '), '') FROM (SELECT table_name || ':' || operation "
                                "|| ':' || record_id AS r FROM audit_logs WHERE id > "
                                + std::to_string(after) + " ORDER BY created_at, id)");
    }

    // Ids filled by SetUp; zero until then.
    std::int64_t m_flour {}, m_dough {}, m_bread {}, m_sandwich {}, m_other {}, m_beta {}, m_alfa {};
};

class RecallTest : public RecallRows<testing::LotFixture> {
protected:
    // As a member it is built before SetUp runs, so the time is already fixed when the rows are
    // seeded. The moment 2026-03-05 10:20:30 gives the code RCL-20260305102030.
    testing::FixedClock m_clock { kOpeningTime };
};

// Covers the checks made before anything is written, and the order of some of them.
TEST_F(RecallTest, RecallFromAControlRefusesBadRequestsAndWritesNothing)
{
    auto const before = lots_state() + history() + links();
    struct Case {
        Json request;
        char const* refusal;
    };
    // The second request is wrong three times over (accepted control, capitalised consequence,
    // blank reason) and gets the refusal about the outcome, so that check comes before the other
    // two. Consequences must match exactly, without trimming or folding of letter case, whereas a
    // reason of spaces, a tab and a no-break space counts as blank.
    std::vector<Case> const cases {
        { recall_request(9, m_flour, "recalled"), "Il controllo qualità indicato non esiste." },
        { recall_request(2, m_bread, "Recalled", " "),
          "Per bloccare/ritirare un lotto il controllo deve avere esito non accettato." },
        { recall_request(1, m_bread, "recalled"), "Il lotto indicato non coincide con quello controllato nel QC." },
        { recall_request(1, m_flour, "Recalled"), "Conseguenza non valida per il richiamo." },
        { recall_request(1, m_flour, " recalled"), "Conseguenza non valida per il richiamo." },
        { recall_request(1, m_flour, "recalled", " \t\u00a0"), "Indica il motivo del richiamo." },
    };
    for (auto const& c : cases)
        EXPECT_EQ(refused("create_recall", { { "data", c.request } }), Json(c.refusal)) << c.request.dump();
    EXPECT_EQ(lots_state() + history() + links(), before);
    // Counted apart from the snapshot, because links() would not show a recall that was written
    // without lots.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recalls"), 0);
}

// The control is read on the recall's own write transaction: a change that
// another writer commits before the recall's turn decides it.
TEST_F(RecallTest, RecallFromAControlGoneOrChangedBeforeItsTurnIsRefused)
{
    auto const before = lots_state() + history() + links();
    struct Case {
        std::string change;
        char const* refusal;
    };
    std::vector<Case> const cases {
        { "DELETE FROM quality_control_lots WHERE id = 1", "Il controllo qualità indicato non esiste." },
        { "UPDATE quality_control_lots SET outcome = 'accepted' WHERE id = 1",
          "Per bloccare/ritirare un lotto il controllo deve avere esito non accettato." },
        { "UPDATE quality_control_lots SET lot_id = " + id(m_bread) + " WHERE id = 1",
          "Il lotto indicato non coincide con quello controllato nel QC." },
    };
    // Valid against the control as seeded, so a refusal can come only from the change committed
    // ahead of it.
    NewRecallDto const request { .qc_lot_id = 1,
                                 .lot_id = m_flour,
                                 .consequence = "recalled",
                                 .reason = "Muffa",
                                 .notes = std::nullopt,
                                 .authority_notified = true };
    for (auto const& c : cases) {
        // Puts control row 1 back as seeded before each case, since the case before has deleted or
        // altered it. Deleting first lets the same statement serve both situations.
        execute_sql("DELETE FROM quality_control_lots WHERE id = 1; INSERT INTO quality_control_lots (id, "
                    "quality_control_id, lot_id, controlled_quantity, accepted_quantity, outcome) VALUES (1, 1, "
                    + id(m_flour) + ", 3, 0, 'rejected')");
        // Calls the service itself with the user's id, bypassing the command layer, so the recall
        // can be made to wait behind the held change; the refusal is then read from the returned
        // error.
        auto const recall = testing::write_after_held_change(
            pool(), c.change, [&] { return recall_service::create_recall_from_qc(pool(), request, m_user); });
        ASSERT_FALSE(recall) << c.change;
        EXPECT_EQ(error_message(recall.error()), c.refusal) << c.change;
    }
    // The snapshot does not cover the quality control rows, so the changes made by the cases
    // themselves do not upset this comparison.
    EXPECT_EQ(lots_state() + history() + links(), before);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recalls"), 0);
}

// Follows one recall from opening to deletion, checking the lots, history, links, movements and
// journal at both ends.
TEST_F(RecallTest, RecallReachesEveryDerivedLotAndDeletionUndoesOnlyItsOwnWaste)
{
    // The four lots are the flour and the dough, bread and sandwich derived from it; the unrelated
    // F2 stays out. The padded reason is stored trimmed, as the history below shows.
    EXPECT_EQ(ok("create_recall", { { "data", recall_request(1, m_flour, "recalled", "  Muffa ") } }),
              Json("Richiamo RCL-20260305102030 applicato: 4 lotti coinvolti. Stock rimosso: 12.5 unità."));
    EXPECT_EQ(lots_state(), "F1:recalled:0.0 S1:recalled:0.0 L1:recalled:0 L2:recalled:0 F2:active:0");
    // By depth, then id: the bread is one step from the flour through its components.
    EXPECT_EQ(history(), "F1:1>5:Muffa S1:1>5:Muffa L1:1>5:Muffa L2:1>5:Muffa");
    EXPECT_EQ(links(), "1:F1 1:S1 1:L1 1:L2");
    // Recall type 1 is the one for recalls opened from a control; the code and the opening time
    // come from the same fixed moment.
    EXPECT_EQ(query_text("SELECT recall_type || '/' || reason || '/' || authority_notified || '/' || "
                         "COALESCE(notes, 'null') || '/' || recall_code || '/' || opened_at FROM recalls"),
              "1/Muffa/1/null/RCL-20260305102030/2026-03-05 10:20:30");
    // Two waste rows for four lots: the bread and the sandwich have nothing in stock, so no
    // movement is written for them.
    EXPECT_EQ(
        query_text("SELECT group_concat(quantity || ':' || origin_kind || ':' || origin_id || ':' || notes, ' ') "
                   "FROM inventory_movements WHERE movement_type = 'waste' AND origin_kind = 'recall'"),
        "10.0:recall:1:Quantità rimossa per richiamo (ritiro) 2.5:recall:1:Quantità rimossa per richiamo (ritiro)");
    EXPECT_EQ(audit("recalls"), (std::vector<std::string> { "INSERT 1 " + id(m_user) }));

    // The control's waste of the flour has the recall's id as its origin too; it stays.
    EXPECT_EQ(ok("delete_recall", { { "recallId", 1 } }), Json("Richiamo 1 eliminato."));
    // The recall's waste of 10 and 2.5 is undone, but the control's 3 is not. Had that gone too,
    // the flour would stand at 13.0.
    EXPECT_EQ(lots_state(), "F1:active:10.0 S1:active:2.5 L1:active:0 L2:active:0 F2:active:0");
    // Deletion appends to the status history instead of removing the recall's rows, so the four
    // old entries stay ahead of the four new ones.
    EXPECT_EQ(history(),
              "F1:1>5:Muffa S1:1>5:Muffa L1:1>5:Muffa L2:1>5:Muffa F1:5>1:Cancellazione richiamo "
              "S1:5>1:Cancellazione richiamo L1:5>1:Cancellazione richiamo L2:5>1:Cancellazione richiamo");
    EXPECT_EQ(links(), "");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recalls"), 0);
    // One row for the insertion and one for the deletion; the count must still be 2 after the
    // repeated deletions below.
    EXPECT_EQ(audit("recalls").size(), 2u);
    // Deleting it again, or one that never was, answers as before and journals nothing.
    EXPECT_EQ(ok("delete_recall", { { "recallId", 1 } }), Json("Richiamo 1 eliminato."));
    EXPECT_EQ(ok("delete_recall", { { "recallId", -1 } }), Json("Richiamo -1 eliminato."));
    EXPECT_EQ(audit("recalls").size(), 2u);
}

TEST_F(RecallTest, DeletionLeavesLotsThatAnotherRecallHolds)
{
    // Recall 1 holds the flour alone, since this request does not include descendants, while
    // recall 2 from the control takes the flour and its three derived lots. The flour is thus
    // linked twice.
    ok("apply_lot_consequence", { { "data", consequence_request({ m_flour }, "quarantined") } });
    ok("create_recall", { { "data", recall_request(1, m_flour, "blocked") } });
    EXPECT_EQ(links(), "1:F1 2:F1 2:S1 2:L1 2:L2");
    // Makes the sandwich active behind the recall's back, so the deletion meets a linked lot that
    // needs no change of status.
    execute_sql("UPDATE lots SET status_id = 1 WHERE number = 'L2'");

    ok("delete_recall", { { "recallId", 2 } });
    // The flour keeps the blocked status that recall 2 gave it and does not go back to
    // quarantined. Its 10.0 is untouched because blocking writes off no stock.
    EXPECT_EQ(lots_state(), "F1:blocked:10.0 S1:active:2.5 L1:active:0 L2:active:0 F2:active:0");
    // No row for the flour (held by recall 1) nor for the sandwich (already active).
    EXPECT_EQ(history(),
              "F1:1>3:Fornitore F1:3>4:Muffa S1:1>4:Muffa L1:1>4:Muffa L2:1>4:Muffa "
              "S1:4>1:Cancellazione richiamo L1:4>1:Cancellazione richiamo");
    EXPECT_EQ(links(), "1:F1");
    EXPECT_EQ(query_text("SELECT name FROM recalls JOIN recall_types t ON t.id = recall_type"),
              "Richiamo su lotto del fornitore");
}

TEST_F(RecallTest, LotConsequencesFollowTheWorkingList)
{
    auto const before = lots_state() + history() + links();
    struct Case {
        Json request;
        char const* refusal;
    };
    // The first request also has a bad consequence and an empty reason, yet is refused for its
    // empty list, which is checked first. The last one mixes a real lot with an unknown one: the
    // whole request fails, and the snapshot below shows that the flour was not changed either.
    std::vector<Case> const cases {
        { consequence_request({}, "Recalled", false, ""), "Nessun lotto selezionato." },
        { consequence_request({ m_flour }, "Recalled"), "Conseguenza non valida." },
        { consequence_request({ m_flour }, "recalled", false, "  "), "Indica il motivo dell'azione." },
        { consequence_request({ m_flour, 999 }, "recalled"), kDatabaseText },
    };
    for (auto const& c : cases)
        EXPECT_EQ(refused("apply_lot_consequence", { { "data", c.request } }), Json(c.refusal)) << c.request.dump();
    EXPECT_EQ(lots_state() + history() + links(), before);

    // A repeated lot is treated twice: two history rows, one link.
    auto twice = consequence_request({ m_bread, m_bread }, "quarantined");
    // The field may be left out and then counts as false: the sandwich made from this bread
    // appears in neither the history nor the links.
    twice.erase("include_descendants");
    EXPECT_EQ(ok("apply_lot_consequence", { { "data", twice } }),
              Json("Richiamo RCL-20260305102030 applicato a 2 lotti."));
    EXPECT_EQ(history(), "L1:1>3:Fornitore L1:3>3:Fornitore");
    EXPECT_EQ(links(), "1:L1");

    // The chosen lots first, then the lots made from them not listed yet.
    m_clock.clock().advance(90s);
    // The code moves with the clock: 10:20:30 plus 90 seconds is 10:22:00, hence 102200. Dough and
    // flour are chosen, bread and sandwich follow once each although both chosen lots lead to
    // them, which makes 4 lots.
    EXPECT_EQ(ok("apply_lot_consequence", { { "data", consequence_request({ m_dough, m_flour }, "recalled", true) } }),
              Json("Richiamo RCL-20260305102200 applicato a 4 lotti. Stock rimosso: 12.5 unità."));
    EXPECT_EQ(links(), "1:L1 2:F1 2:S1 2:L1 2:L2");
    EXPECT_EQ(lots_state(), "F1:recalled:0.0 S1:recalled:0.0 L1:recalled:0 L2:recalled:0 F2:active:0");

    // The type is looked up by its code when the recall is made, so without this row the request
    // is refused rather than stored with no type.
    execute_sql("DELETE FROM recall_types WHERE code = 'supplier'");
    EXPECT_EQ(refused("apply_lot_consequence", { { "data", consequence_request({ m_other }, "blocked") } }),
              Json("Tipo richiamo 'supplier' non presente."));
}

TEST_F(RecallTest, PreviewCountsEachCustomerOnce)
{
    // Beta bought flour and bread and alfa bought bread, so the lots show 1 and 2 customers but
    // the total is 2, not 3. The bread sold 2 + 1.5 = 3.5 and has depth 1, the shorter of its two
    // paths from the flour (directly, or through the dough).
    EXPECT_EQ(ok("preview_recall", { { "lotId", m_flour } }), Json::parse(R"({"root_lot_id":1,"root_lot_number":"F1",
        "root_food_name":"Farina","root_is_semi":false,"lots":[
        {"lot_id":1,"lot_number":"F1","food_name":"Farina","is_root":true,"depth":0,"available":10.0,
         "sold_quantity":1.0,"sold_customers":1},
        {"lot_id":2,"lot_number":"S1","food_name":"Farina","is_root":false,"depth":1,"available":2.5,
         "sold_quantity":0.0,"sold_customers":0},
        {"lot_id":3,"lot_number":"L1","food_name":"Farina","is_root":false,"depth":1,"available":0.0,
         "sold_quantity":3.5,"sold_customers":2},
        {"lot_id":4,"lot_number":"L2","food_name":"Farina","is_root":false,"depth":2,"available":0.0,
         "sold_quantity":0.0,"sold_customers":0}],
        "total_lots":4,"total_sold_customers":2})"));
    EXPECT_EQ(ok("preview_recall", { { "lotId", m_dough } })["root_is_semi"], true);
    EXPECT_EQ(ok("preview_recall", { { "lotId", m_other } })["total_lots"], 1);
    EXPECT_EQ(refused("preview_recall", { { "lotId", 999 } }), Json(kDatabaseText));

    // Lists the derived lots without the starting one. Unlike preview_recall, it answers an
    // unknown lot with an empty list instead of a refusal.
    EXPECT_EQ(ok("get_lot_descendants_preview", { { "lotId", m_dough } }), Json::parse(R"([
        {"lot_id":3,"lot_number":"L1","food_name":"Farina"},{"lot_id":4,"lot_number":"L2","food_name":"Farina"}])"));
    EXPECT_EQ(ok("get_lot_descendants_preview", { { "lotId", m_other } }), Json::array());
    EXPECT_EQ(ok("get_lot_descendants_preview", { { "lotId", 999 } }), Json::array());

    auto const statuses = ok("get_lot_statuses");
    ASSERT_EQ(statuses.size(), 5u);
    EXPECT_EQ(statuses[0], Json::parse(R"({"id":1,"code":"active","description":"Attivo"})"));
}

TEST_F(RecallTest, RecallListNamesItsLotsAndTheCustomersToNotify)
{
    EXPECT_EQ(ok("get_recalls"), Json::array());
    // Control 3 accepted half of the bread; a partial acceptance is enough to open a recall.
    ok("create_recall", { { "data", recall_request(3, m_bread, "quarantined") } });
    ok("apply_lot_consequence", { { "data", consequence_request({ m_other }, "blocked") } });
    // Gives both recalls the same opening time, so their order in the list rests on the tie rule:
    // the newer id first.
    execute_sql("UPDATE recalls SET opened_at = '2026-05-01 10:20:30'");

    auto const recalls = ok("get_recalls");
    ASSERT_EQ(recalls.size(), 2u);
    EXPECT_EQ(recalls[1]["id"], 1);
    auto first = recalls[0];
    // Both recalls were opened at the same fixed moment, and the code of the second is left out of
    // the comparison.
    first.erase("recall_code");
    EXPECT_EQ(first, Json::parse(R"({"id":2,"recall_type_name":"Richiamo su lotto del fornitore",
        "opened_at":"2026-05-01 10:20:30","closed_at":null,"reason":"Fornitore","authority_notified":0,"notes":null,
        "lots":[{"lot_id":5,"lot_number":"F2","food_name":"Farina","status_code":"blocked"}]})"));
    EXPECT_EQ(recalls[1]["lots"].size(), 2u);

    // Beta bought both lots of recall 1 (flour is not in it: only bread and sandwich).
    EXPECT_EQ(ok("get_recall_customers", { { "recallId", 1 } }), Json::parse(R"([
        {"customer_id":2,"customer_name":"Beta","email":"beta@example.com","phone":null,"quantity":2.0},
        {"customer_id":3,"customer_name":"alfa","email":null,"phone":null,"quantity":1.5}])"));
    // Beta now has two lots in recall 1, and its single row adds them up: 2 of bread and 1 of
    // flour make 3.0.
    execute_sql("INSERT INTO recall_lots (recall_id, lot_id) VALUES (1, " + id(m_flour) + ")");
    EXPECT_EQ(ok("get_recall_customers", { { "recallId", 1 } })[0]["quantity"], 3.0);
    EXPECT_EQ(ok("get_recall_customers", { { "recallId", 2 } }), Json::array());
    EXPECT_EQ(ok("get_recall_customers", { { "recallId", 99 } }), Json::array());
}

// Takes the ids in the order listed, from either a window's rows or the whole list, so that one
// comparison checks both content and order.
std::vector<Json> ids_of(Json const& recalls)
{
    std::vector<Json> ids;
    for (auto const& recall : recalls)
        ids.push_back(recall["id"]);
    return ids;
}

// Windows come newest first (ties on the opening time by newest id); the
// search runs in the database over every recall's cells as its row shows
// them (not its notes, nor its lots' numbers and foods, which the row does
// not show), with `%` and `_` taken literally; without a limit the whole
// list as before.
TEST_F(RecallTest, RecallsComeInWindowsNewestFirstSearchedInTheDatabase)
{
    auto const basil = add_lot("B-7", std::string(), add_food("8002", "Basilico"));
    // Recalls 2 and 3 share an opening time to test the tie, and recall 5 has a type that does not
    // exist. The "500 g" of recall 1 is there for the search "50%": if the percent sign were a
    // wildcard, it would be found along with recall 2.
    execute_sql(
        "INSERT INTO recalls (id, recall_code, recall_type, opened_at, reason, authority_notified, notes) VALUES "
        "  (1, 'RCL-A', 1, '2026-01-01 08:00:00', 'Muffa sul lotto 500 g', 1, NULL),"
        "  (2, 'RCL-B', 2, '2026-02-01 08:00:00', 'Sconto 50% a_b', 0, 'vedi b_c'),"
        "  (3, 'RCL-C', 1, '2026-02-01 08:00:00', 'Odore', 0, 'cella A1B'),"
        "  (4, 'RCL-D', 1, '2026-03-01 09:00:00', 'Etichetta', 0, NULL),"
        "  (5, 'RCL-E', 99, '2026-04-01 09:00:00', 'Muffa', 0, NULL);"
        "INSERT INTO recall_lots (recall_id, lot_id) VALUES (1, "
        + id(m_flour) + "), (2, " + id(m_sandwich) + "), (2, " + id(m_bread) + "), (4, " + id(basil) + "), (5, "
        + id(m_other) + ");");

    auto const first = ok("get_recalls", { { "limit", 2 } });
    EXPECT_EQ(ids_of(first["rows"]), (std::vector<Json> { 4, 3 }));
    EXPECT_EQ(first["total"], 4) << "a recall of an unknown type is not listed, nor counted";
    // The second window goes on exactly where the first stopped, even though the cut falls between
    // the two recalls with equal opening times.
    EXPECT_EQ(ids_of(ok("get_recalls", { { "offset", 2 }, { "limit", 2 } })["rows"]), (std::vector<Json> { 2, 1 }));

    struct Case {
        char const* search;
        std::vector<Json> expected;
    };
    // A date is found as displayed ("03/2026") and not as stored ("2026-03"). "muffa" gives recall
    // 1 alone, as recall 5 is not listed, and a search of blanks filters nothing.
    std::vector<Case> const cases {
        { "50%", { 2 } },   { "a_b", { 2 } },   { "rcl-a", { 1 } }, { "fornitore", { 2 } },   { "03/2026", { 4 } },
        { "2026-03", {} },  { "muffa", { 1 } }, { "b_c", {} },      { "CELLA", {} },          { "L2", {} },
        { "basilico", {} }, { "farina", {} },   { "nessuno", {} },  { "  ", { 4, 3, 2, 1 } },
    };
    for (auto const& [search, expected] : cases) {
        auto const answer = ok("get_recalls", { { "search", search }, { "limit", 50 } });
        EXPECT_EQ(ids_of(answer["rows"]), expected) << search;
        EXPECT_EQ(answer["total"], expected.size()) << search;
    }

    auto const whole = ok("get_recalls");
    ASSERT_TRUE(whole.is_array()) << "without a limit, the whole list";
    EXPECT_EQ(ids_of(whole), (std::vector<Json> { 4, 3, 2, 1 }));
    EXPECT_EQ(ok("get_recalls", { { "limit", 4 } })["rows"], whole)
        << "a window lists each recall, with its lots, as the whole list does";
    // Index 2 is recall 2, the one seeded with both the sandwich and the bread.
    EXPECT_EQ(whole[2]["lots"].size(), 2u);
}

TEST_F(RecallTest, ReopeningFreesHeldDerivedLotsButNeverARecalledOne)
{
    // Recall 1 takes the flour and its three derived lots; the next call recalls the sandwich
    // under recall 2, and the update after it moves the bread to quarantine. The reopening
    // therefore meets blocked, quarantined and recalled lots in one graph.
    ok("apply_lot_consequence", { { "data", consequence_request({ m_flour }, "blocked", true) } });
    ok("apply_lot_consequence", { { "data", consequence_request({ m_sandwich }, "recalled") } });
    execute_sql("UPDATE lots SET status_id = 3 WHERE number = 'L1'");
    // Sorted by lot number, so L1 (id 3) comes before S1 (id 2). The recalled sandwich is not
    // listed, because it cannot be reopened.
    EXPECT_EQ(ok("get_blocked_lots"), Json::parse(R"([
        {"lot_id":1,"lot_number":"F1","food_name":"Farina","status_code":"blocked","status_description":"Bloccato"},
        {"lot_id":3,"lot_number":"L1","food_name":"Farina","status_code":"quarantined",
         "status_description":"In quarantena"},
        {"lot_id":2,"lot_number":"S1","food_name":"Farina","status_code":"blocked","status_description":"Bloccato"}])"));

    auto const before_reopening = last_journal_row();
    EXPECT_EQ(ok("reopen_lot", { { "lotId", m_flour }, { "reason", " Analisi ok " } }),
              Json("Lotto F1 riattivato con successo (3 lotti, inclusi i collegati)."));
    EXPECT_EQ(journal_since(before_reopening),
              "lots:UPDATE:" + id(m_flour) + " lots:UPDATE:" + id(m_dough) + " lots:UPDATE:" + id(m_bread))
        << "the lot first, then its descendants";
    EXPECT_EQ(lots_state(), "F1:active:10.0 S1:active:2.5 L1:active:0 L2:recalled:0 F2:active:0");
    // The three reopened lots leave recall 1, which survives because the sandwich is still linked
    // to it.
    EXPECT_EQ(links(), "1:L2 2:L2");
    // Three rows in total: the reopening journals its lots, while the two consequences applied
    // before it left no row for this table.
    EXPECT_EQ(audit("lots").size(), 3u);
    EXPECT_EQ(query_text("SELECT group_concat(reason, '|') FROM lot_status_history WHERE new_status = 1"),
              "Analisi ok|Analisi ok|Analisi ok");

    struct Case {
        std::int64_t lot;
        char const* reason;
        char const* refusal;
    };
    // Status 2 is neither active nor one that can be reopened, which leads to the third refusal
    // below.
    execute_sql("UPDATE lots SET status_id = 2 WHERE number = 'F2'");
    // The unknown lot 999 appears twice: with a blank reason the refusal is about the reason, so
    // that is checked before the lot is looked up.
    for (auto const& c : std::vector<Case> {
             { m_flour, "x", "Il lotto è già attivo." },
             { m_sandwich, "x", "Un lotto ritirato non può essere riattivato." },
             { m_other, "x", "Il lotto non è nello stato giusto per essere riattivato." },
             { 999, " ", "Indica il motivo della riattivazione." },
             { 999, "x", kDatabaseText },
         })
        EXPECT_EQ(refused("reopen_lot", { { "lotId", c.lot }, { "reason", c.reason } }), Json(c.refusal)) << c.lot;

    // A recall left without lots goes.
    execute_sql("UPDATE lots SET status_id = 1 WHERE number = 'F2'");
    // Becomes recall 3 with F2 as its single lot, so reopening F2 empties it.
    ok("apply_lot_consequence", { { "data", consequence_request({ m_other }, "quarantined") } });
    auto const before_emptying = last_journal_row();
    EXPECT_EQ(ok("reopen_lot", { { "lotId", m_other }, { "reason", "ok" } }),
              Json("Lotto F2 riattivato con successo."));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM recalls WHERE id = 3"), 0);
    EXPECT_EQ(audit("recalls").back(), "DELETE 3 " + id(m_user));
    EXPECT_EQ(journal_since(before_emptying), "lots:UPDATE:" + id(m_other) + " recalls:DELETE:3")
        << "the reopened lot before the recall it emptied";
}

TEST_F(RecallTest, ChangesNeedALoggedInUser)
{
    // The four changes are refused for want of a user, even the deletion of a recall that does not
    // exist. The list can still be read at the desktop, and its being empty shows that nothing was
    // written.
    log_out();
    EXPECT_EQ(refused("create_recall", { { "data", recall_request(1, m_flour, "recalled") } }),
              Json("Nessun utente autenticato"));
    EXPECT_EQ(refused("apply_lot_consequence", { { "data", consequence_request({ m_flour }, "recalled") } }),
              Json("Nessun utente autenticato"));
    EXPECT_EQ(refused("delete_recall", { { "recallId", 1 } }), Json("Nessun utente autenticato"));
    EXPECT_EQ(refused("reopen_lot", { { "lotId", 1 }, { "reason", "x" } }), Json("Nessun utente autenticato"));
    EXPECT_EQ(ok("get_recalls"), Json::array());
}

// The same seed behind the LAN server. No fixed clock is declared here, and the replies below
// check a recall's code only as far as "RCL-".
class RecallRoutesTest : public RecallRows<testing::LotRows<testing::LanRouteTest>> { };

TEST_F(RecallRoutesTest, RoutesAnswerLikeTheCommands)
{
    auto const flour = id(m_flour);
    // Leaves out the notes, which the route accepts as a missing field.
    auto const recall = [&](std::string const& consequence) {
        return R"({"qc_lot_id":1,"lot_id":)" + flour + R"(,"consequence":")" + consequence
            + R"(","reason":"Muffa","authority_notified":false})";
    };
    // The requests run in order and build on each other: the blocked recall becomes 1, the
    // consequence on F2 becomes 2, and "search=x" finds 2 by its reason. A failed validation
    // answers 500 with a prefix, a body lacking a required field 422, and an id that is not a
    // number 400, but without a login 401 comes first, even for the id "abc".
    expect_replies({
        { Verb::post, "/api/recalls", recall("recalled"), 401, "Accesso non autorizzato", false },
        { Verb::delete_, "/api/recalls/abc", std::nullopt, 401, "Accesso non autorizzato", false },
        { Verb::post, "/api/recalls/preview", R"({"lot_id":)" + flour + "}", 200,
          R"({"root_lot_id":1,"root_lot_number":"F1")" },
        { Verb::post, "/api/recalls/preview", R"({"lot_id":999})", 500, "Database error" },
        { Verb::post, "/api/recalls/preview", "[]", 422, "" },
        { Verb::post, "/api/traceability/descendants-preview", R"({"lot_id":)" + flour + "}", 200,
          R"([{"lot_id":2,"lot_number":"S1")" },
        { Verb::post, "/api/recalls", recall("Recalled"), 500,
          "Validation error: Conseguenza non valida per il richiamo." },
        { Verb::post, "/api/recalls", recall("blocked"), 200, "Richiamo RCL-" },
        { Verb::post, "/api/traceability/apply-consequence",
          R"({"lot_ids":[5],"consequence":"quarantined","reason":"x","authority_notified":true})", 200,
          "Richiamo RCL-" },
        { Verb::post, "/api/traceability/apply-consequence", R"({"lot_ids":[5],"consequence":"quarantined"})", 422,
          "" },
        { Verb::get, "/api/recalls", std::nullopt, 200, R"([{"id":)" },
        { Verb::get, "/api/recalls?offset=0&limit=1&search=x", std::nullopt, 200, R"({"rows":[{"id":2,)" },
        { Verb::get, "/api/recalls?limit=5&search=nothing", std::nullopt, 200, R"({"rows":[],"total":0})" },
        { Verb::get, "/api/recalls?limit=many", std::nullopt, 400,
          "Failed to deserialize query string: invalid digit found in string" },
        { Verb::get, "/api/recalls/1/customers", std::nullopt, 200, R"([{"customer_id":)" },
        { Verb::get, "/api/recalls/blocked-lots", std::nullopt, 200, R"([{"lot_id":)" },
        { Verb::post, "/api/recalls/reopen", R"({"lot_id":5,"reason":" "})", 500,
          "Validation error: Indica il motivo della riattivazione." },
        { Verb::post, "/api/recalls/reopen", R"({"lot_id":5})", 422, "" },
        { Verb::post, "/api/recalls/reopen", R"({"lot_id":5,"reason":"ok"})", 200,
          "Lotto F2 riattivato con successo." },
        { Verb::get, "/api/recalls/x/customers", std::nullopt, 400, "" },
        { Verb::delete_, "/api/recalls/1", std::nullopt, 200, "Richiamo 1 eliminato." },
    });
    // Reopening F2 and deleting recall 1 have freed the five lots, and the balances equal the
    // seeded ones because blocking and quarantine moved no stock.
    EXPECT_EQ(lots_state(), "F1:active:10.0 S1:active:2.5 L1:active:0 L2:active:0 F2:active:0");
}

} // namespace
} // namespace quorbel
