/*
 * Tests quality controls on produced lots, from the commands down to the rows they write. A
 * control lists lots with a controlled and an accepted quantity, and the difference leaves stock
 * as a waste movement tied to the controlled-lot row. The fixture template adds the registries,
 * builds lots and turns what a control writes into one string, so a test can show that a refused
 * change left it alone. The command tests follow creation, update, deletion and the lists, and the
 * last test sends the same operations through the LAN routes.
 */
#include "ground/local_time.hpp"
#include "repositories/inventory_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "repositories/sale_repository.hpp"
#include "support/lan_route_test.hpp"
#include "support/produced_lot.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorbel {
namespace {

using commands::Json;
using inventory_repository::MovementType;
using inventory_repository::OriginKind;
using Verb = testing::http::verb;

// The answer when a row the request names does not exist, such as lot 999, issue type 99 or
// control 99. It does not say which row was missing; the LAN routes answer "Database error" in the
// same cases.
constexpr char const* kDatabaseText = "Si è verificato un errore di lettura nella base di dati";

// A unit, the owner (maker of the own lots), a supplier, a customer, two
// products and two issue types.
constexpr char const* kRegistries = R"(
    INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES (1, 'KG', 'Chilogrammo', 'kg', 'massa');
    INSERT INTO companies (id, company_type, legal_name, created_by) VALUES
        (1, 'owner', 'Forno Nostro', 1), (2, 'supplier', 'Molino Rossi', 1), (3, 'customer', 'Bar Centrale', 1);
    INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by)
    VALUES (1, '8001', 'Pane', 1, 1, 1, 'IT', 1), (2, '8002', 'Biscotti', 1, 1, 1, 'IT', 1);
    INSERT INTO issue_categories (id, code, name, created_by) VALUES (1, 'QUA', 'Qualità', 1);
    INSERT INTO issue_types (id, issue_category_id, code, name, created_by) VALUES
        (1, 1, 'ROT', 'Confezione rotta', 1), (2, 1, 'MUF', 'Muffa', 1);)";

// The affected quantity is only recorded. Stock moves by controlled minus accepted, so an issue
// with the default 0 can stand on a row that wastes goods.
Json issue(std::int64_t type = 1, double affected = 0)
{
    return { { "id", 0 }, { "issue_type_id", type }, { "description", "" }, { "affected_quantity", affected } };
}

// A row_id of 0 asks for a new row. Another value must name a row that already belongs to the same
// control and the same lot, otherwise the change is refused.
Json controlled(std::int64_t lot_id, double controlled, double accepted, std::string const& outcome,
                Json issues = Json::array(), std::int64_t row_id = 0)
{
    return { { "id", row_id },
             { "lot_id", lot_id },
             { "controlled_quantity", controlled },
             { "accepted_quantity", accepted },
             { "outcome", outcome },
             { "issues", std::move(issues) } };
}

// An id of 0 stands for a control not saved yet: create_qc is sent it, and update_qc refuses it.
// The protocol number counts at creation only, since an update keeps the stored one.
Json control(Json lots, std::string const& protocol = "QC-1", std::int64_t id = 0)
{
    return { { "id", id },
             { "protocol_number", protocol },
             { "inspector_user_id", 1 },
             { "inspection_date", "2026-03-10" },
             { "notes", nullptr },
             { "lots", std::move(lots) } };
}

// Takes its base as a parameter so that the command tests and the route tests share the same rows
// and helpers. Members of the base need "this->" here, because the base depends on the template
// argument.
template <class Base>
class QualityControlRows : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        this->execute_sql(kRegistries);
    }

    // A lot with its stock as production output, without an expiry.
    std::int64_t add_lot(std::string const& number, double stock,
                         std::string const& lot_type = std::string(lot_repository::kInternalLot))
    {
        return testing::add_produced_lot(
            this->pool(), { .number = number, .stock = stock, .expiration_date = "", .lot_type = lot_type });
    }

    double balance(std::int64_t lot_id) { return testing::lot_balance(this->pool(), lot_id); }

    // Everything a control writes: controls, rows, issues, waste and audit rows.
    std::string written()
    {
        // Five parts joined by "; ": controls, controlled lots, issues, waste and audit rows. Each
        // COALESCE matters, since group_concat over no rows is NULL and one NULL would turn the
        // whole text into NULL. The inner selects are ordered by id to keep the rows in the order
        // they were written.
        return this->query_text(
            "SELECT (SELECT COALESCE(group_concat(protocol_number || '/' || inspection_date || '/' || "
            "  COALESCE(notes, '-'), ' '), '') FROM quality_controls) || '; ' || "
            "(SELECT COALESCE(group_concat(r, ' '), '') FROM (SELECT id || ':' || quality_control_id || ':' || lot_id "
            "  || ':' || controlled_quantity || '/' || accepted_quantity || ':' || outcome AS r "
            "  FROM quality_control_lots ORDER BY id)) || '; ' || "
            "(SELECT COALESCE(group_concat(r, ' '), '') FROM (SELECT quality_control_lot_id || ':' || issue_type_id "
            "  || ':' || affected_quantity AS r FROM quality_control_issues ORDER BY id)) || '; ' || "
            "(SELECT COALESCE(group_concat(r, ' '), '') FROM (SELECT lot_id || ':' || quantity || ':' || origin_kind "
            "  || ':' || origin_id AS r FROM inventory_movements WHERE movement_type = 'waste' ORDER BY id)) || '; ' "
            "|| "
            "(SELECT COALESCE(group_concat(table_name || ' ' || operation || ' ' || record_id, ', '), '') "
            "  FROM audit_logs WHERE table_name LIKE 'quality_control%')");
    }

    // The newest row of the lot, so after several controls of one lot it answers for the last. The
    // lot must have been controlled at least once, as there is no number to read otherwise.
    std::int64_t row_id_of(std::int64_t lot_id)
    {
        return std::stoll(
            this->query_text("SELECT MAX(id) FROM quality_control_lots WHERE lot_id = " + std::to_string(lot_id)));
    }
};

class QualityControlTest : public QualityControlRows<testing::AssetTest> { };

TEST_F(QualityControlTest, ChecksRefuseTheFirstFailingLotAndWriteNothing)
{
    auto const bread = add_lot("L1", 10);
    auto const bought = add_lot("F1", 10, "incoming");
    auto const odd_type = add_lot("L2", 10, "Internal");
    auto const empty = add_lot("L0", 0);
    // Taken after the lots are added, so whatever differs from it later was written by a refused
    // control.
    auto const before = written();

    struct Case {
        char const* label;
        Json lots;
        std::string refusal;
    };
    // Lot 999 appears twice: with -1 it gets the quantity message and with 1 the database text, so
    // quantities are checked before the lot is read. Outcome and lot type are compared by byte,
    // which refuses "Accepted" and "Internal". Rows of one lot are added up before the stock
    // check: 6 and 6 make 12 against 10, though each would fit alone.
    std::vector<Case> const cases {
        { "no lot", Json::array(), "Aggiungi almeno un lotto al controllo qualità." },
        { "controlled 0", { controlled(bread, 0, 0, "accepted") }, "La quantità controllata deve essere positiva." },
        { "controlled negative, before the lot is read",
          { controlled(999, -1, 0, "accepted") },
          "La quantità controllata deve essere positiva." },
        { "accepted negative",
          { controlled(bread, 5, -1, "rejected", { issue() }) },
          "La quantità accettata non può essere negativa." },
        { "accepted above controlled",
          { controlled(bread, 5, 6, "accepted") },
          "La quantità accettata non può superare quella controllata." },
        { "outcome compared by byte", { controlled(bread, 5, 5, "Accepted") }, "Esito non riconosciuto: 'Accepted'." },
        { "accepted with waste",
          { controlled(bread, 10, 9.5, "accepted") },
          "Esito 'accepted' ma la quantità accettata è inferiore alla controllata." },
        { "rejected with an accepted part",
          { controlled(bread, 10, 1, "rejected", { issue() }) },
          "Esito 'rejected' ma la quantità accettata non è 0." },
        { "partial without issue",
          { controlled(bread, 10, 4, "partially_accepted") },
          "Per un esito non accettato è obbligatorio indicare il tipo di problema." },
        { "unknown lot", { controlled(999, 1, 1, "accepted") }, kDatabaseText },
        { "bought lot", { controlled(bought, 1, 1, "accepted") }, "Il lotto F1 non è di produzione interna." },
        { "lot type compared by byte",
          { controlled(odd_type, 1, 1, "accepted") },
          "Il lotto L2 non è di produzione interna." },
        { "no stock",
          { controlled(empty, 1, 1, "accepted") },
          "Il lotto L0 non ha disponibilità (0 unità) da controllare." },
        { "over the balance",
          { controlled(bread, 12.5, 12.5, "accepted") },
          "Quantità controllata (12.5) superiore alla disponibilità del lotto L1 (disponibili: 10)." },
        { "two rows of one lot together over the balance",
          { controlled(bread, 6, 0, "rejected", { issue() }), controlled(bread, 6, 0, "rejected", { issue() }) },
          "Quantità controllata (12) superiore alla disponibilità del lotto L1 (disponibili: 10)." },
        { "second lot failing",
          { controlled(bread, 5, 0, "rejected", { issue() }), controlled(bought, 1, 1, "accepted") },
          "Il lotto F1 non è di produzione interna." },
        { "unknown issue type", { controlled(bread, 5, 0, "rejected", { issue(99) }) }, kDatabaseText },
        { "a row id on a new control",
          { controlled(bread, 5, 5, "accepted", Json::array(), 7) },
          "La riga di controllo 7 non appartiene a questo controllo qualità." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(refused("create_qc", { { "data", control(c.lots) } }), Json(c.refusal));
        // Matters most where an earlier row is valid, as in "second lot failing": the good row
        // must not stay behind when a later one is refused.
        EXPECT_EQ(written(), before);
    }
    EXPECT_NE(log_text().find("create_qc error: Validation(\"La quantità controllata deve essere positiva.\")"),
              std::string::npos);
}

TEST_F(QualityControlTest, RecordingTakesTheRejectedPartOutOfStock)
{
    auto const bread = add_lot("L1", 10);
    auto const biscuits = add_lot("L2", 9);
    // The biscuits stand in two rows that together control 8.5 of 9. The rows waste 10, 0 and
    // 0.25: controlled minus accepted each time.
    auto const lots = Json { controlled(bread, 10, 0, "rejected", { issue(1, 10) }),
                             controlled(biscuits, 8, 8, "accepted"),
                             controlled(biscuits, 0.5, 0.25, "partially_accepted", { issue(2), issue(1) }) };

    // The protocol number is trimmed before it is stored, and the ideographic space U+3000 counts
    // as blank too.
    EXPECT_EQ(ok("create_qc", { { "data", control(lots, "  QC-7 \u3000") } }),
              Json("Controllo qualità QC-7 registrato con successo."));

    auto const b = std::to_string(bread);
    auto const s = std::to_string(biscuits);
    // The waste movements carry the ids of rows 1 and 3 as their origin. Row 2 was accepted whole
    // and has no movement, while row 3 wastes 0.25 although its two issues state 0 affected.
    EXPECT_EQ(written(),
              "QC-7/2026-03-10/-; 1:1:" + b + ":10.0/0.0:rejected 2:1:" + s + ":8.0/8.0:accepted 3:1:" + s
                  + ":0.5/0.25:partially_accepted; 1:1:10.0 3:2:0.0 3:1:0.0; " + b + ":10.0:quality_control_lot:1 " + s
                  + ":0.25:quality_control_lot:3; "
                  + "quality_control_lots INSERT 1, quality_control_lots INSERT 2, "
                    "quality_control_lots INSERT 3, quality_controls INSERT 1");
    EXPECT_EQ(balance(bread), 0);
    // Accepted goods stay in stock, so only the 0.25 is taken from 9.
    EXPECT_EQ(balance(biscuits), 8.75);
    EXPECT_EQ(query_text("SELECT group_concat(notes || '/' || unit_of_measure_id || '/' || created_by) "
                         "FROM inventory_movements WHERE movement_type = 'waste'"),
              "Decurtazione controllo qualità/1/1,Decurtazione controllo qualità/1/1");

    // A blank protocol number is made from the clock.
    auto const generated = ok("create_qc", { { "data", control({ controlled(biscuits, 1, 1, "accepted") }, " ") } });
    // The number depends on the time of the run, so the test checks its start and its length:
    // "QC-" and fourteen characters more.
    EXPECT_TRUE(generated.get<std::string>().starts_with("Controllo qualità QC-2")) << generated;
    EXPECT_EQ(query_text("SELECT length(protocol_number) FROM quality_controls WHERE id = 2"), "17");
}

TEST_F(QualityControlTest, UpdateReplacesRowsWasteAndIssues)
{
    auto const bread = add_lot("L1", 10);
    auto const biscuits = add_lot("L2", 8);
    // Accepting 4 of 10 wastes 6 and leaves 4 of the bread in stock.
    ok("create_qc",
       { { "data",
           control({ controlled(bread, 10, 4, "partially_accepted", { issue(1, 6) }),
                     controlled(biscuits, 8, 8, "accepted") }) } });
    auto const bread_row = row_id_of(bread);
    EXPECT_EQ(balance(bread), 4);

    // Saved again unchanged: its own waste does not count against it.
    auto edited = control({ controlled(bread, 10, 4, "partially_accepted", { issue(2, 6) }, bread_row) }, "OTHER", 1);
    edited["notes"] = "rivisto";
    EXPECT_EQ(ok("update_qc", { { "data", edited } }), Json("Controllo qualità QC-1 aggiornato con successo."));
    auto const b = std::to_string(bread);
    // The bread row keeps its id 1, and its issue is now of type 2 instead of type 1. The audit
    // part gains just the UPDATE of the control: neither the removed row nor the changed one adds
    // an entry.
    EXPECT_EQ(written(),
              "QC-1/2026-03-10/rivisto; 1:1:" + b + ":10.0/4.0:partially_accepted; 1:2:6.0; " + b
                  + ":6.0:quality_control_lot:1; quality_control_lots INSERT 1, quality_control_lots "
                    "INSERT 2, quality_controls INSERT 1, quality_controls UPDATE 1");
    EXPECT_EQ(balance(biscuits), 8);

    // Accepted whole and a new row added: the waste goes back.
    EXPECT_EQ(ok("update_qc",
                 { { "data",
                     control({ controlled(bread, 10, 10, "accepted", Json::array(), bread_row),
                               controlled(biscuits, 2, 0, "rejected", { issue() }) },
                             "", 1) } }),
              Json("Controllo qualità QC-1 aggiornato con successo."));
    EXPECT_EQ(balance(bread), 10);
    EXPECT_EQ(balance(biscuits), 6);
    // The new row gets id 3 although row 2 was removed by the update before: ids of removed rows
    // are not used again.
    EXPECT_EQ(audit("quality_control_lots").back(), "INSERT 3 1");

    auto const before = written();
    struct Case {
        char const* label;
        Json data;
        std::string refusal;
    };
    // Row 50 belongs to control 5 but is for the same bread lot. In the case below that sends it
    // to control 1, the lot agrees and just the control differs.
    execute_sql("INSERT INTO quality_controls (id, protocol_number, inspector_user_id, inspection_date) "
                "VALUES (5, 'QC-5', 1, '2026-03-01');"
                "INSERT INTO quality_control_lots (id, quality_control_id, lot_id, controlled_quantity, "
                "accepted_quantity, outcome) VALUES (50, 5, "
                + b + ", 1, 1, 'accepted')");
    // The state the refused updates must leave, now with control 5 in it. The comparison with
    // "before" after the loop shows that written() does notice such a change.
    auto const other = written();
    // A row id must fit both the control and the lot: 50 fails on the first, and bread_row sent
    // for the biscuits fails on the second. The last case sends null notes with a quantity of 11
    // against 10, so the stored notes would change if the control were written before its lots
    // were checked.
    std::vector<Case> const cases {
        { "id 0", control({ controlled(bread, 1, 1, "accepted") }, "", 0),
          "ID del controllo non valido per l'aggiornamento." },
        { "no such control", control({ controlled(bread, 1, 1, "accepted") }, "", 99), kDatabaseText },
        { "a row of another control", control({ controlled(bread, 1, 1, "accepted", Json::array(), 50) }, "", 1),
          "La riga di controllo 50 non appartiene a questo controllo qualità." },
        { "its own row sent for another lot",
          control({ controlled(biscuits, 1, 1, "accepted", Json::array(), bread_row) }, "", 1),
          "La riga di controllo " + std::to_string(bread_row) + " non appartiene a questo controllo qualità." },
        { "a failing lot changes nothing, not even the notes",
          control({ controlled(bread, 11, 11, "accepted", Json::array(), bread_row) }, "", 1),
          "Quantità controllata (11) superiore alla disponibilità del lotto L1 (disponibili: 10)." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(refused("update_qc", { { "data", c.data } }), Json(c.refusal));
        EXPECT_EQ(written(), other);
    }
    EXPECT_NE(before, other);

    // An empty list removes every row with its issues and waste.
    EXPECT_EQ(ok("update_qc", { { "data", control(Json::array(), "", 1) } }),
              Json("Controllo qualità QC-1 aggiornato con successo."));
    EXPECT_EQ(balance(biscuits), 8);
    EXPECT_EQ(query_text("SELECT COUNT(*) FROM quality_control_lots WHERE quality_control_id = 1") + "/"
                  + query_text("SELECT COUNT(*) FROM quality_control_issues"),
              "0/0");
}

TEST_F(QualityControlTest, DeletionGivesStockBackUnlessALotWasSold)
{
    auto const bread = add_lot("L1", 10);
    auto const biscuits = add_lot("L2", 10);
    ok("create_qc", { { "data", control({ controlled(bread, 5, 2, "partially_accepted", { issue() }) }) } });
    ok("create_qc", { { "data", control({ controlled(biscuits, 5, 0, "rejected", { issue() }) }, "QC-2") } });
    // Accepting 2 of 5 wastes 3, so 7 of 10 are left.
    EXPECT_EQ(balance(bread), 7);

    EXPECT_EQ(ok("delete_qc", { { "qcId", 1 } }), Json("Controllo qualità QC-1 eliminato con successo."));
    EXPECT_EQ(balance(bread), 10);
    // The biscuits belong to the other control, so their waste of 5 stays when the first is
    // deleted.
    EXPECT_EQ(balance(biscuits), 5);
    EXPECT_EQ(refused("delete_qc", { { "qcId", 1 } }), Json(kDatabaseText));

    // A sale item alone, or a sale movement alone, guards the control.
    auto const b = std::to_string(biscuits);
    for (auto const* sold : { "INSERT INTO sale_items (sale_id, lot_id, quantity) VALUES (1, ", "" }) {
        // Clears the traces of the round before and sets sale 1 up again, so that one kind of
        // trace stands alone when the deletion is tried. Without this the second round could be
        // refused because of the first round's row.
        execute_sql("DELETE FROM sale_items; DELETE FROM inventory_movements WHERE movement_type = 'sale'; "
                    "DELETE FROM sales; INSERT INTO sales (id, customer_id, sale_date) VALUES (1, 3, '2026-03-11')");
        if (*sold)
            execute_sql(std::string(sold) + b + ", 1)");
        else
            execute_sql("INSERT INTO inventory_movements (lot_id, movement_type, quantity, movement_date, origin_id, "
                        "origin_kind, created_by, updated_at, updated_by) VALUES ("
                        + b
                        + ", 'sale', 1, '2026-03-11', "
                          "1, 'sale', 1, '2026-03-11', 1)");
        auto const before = written();
        EXPECT_EQ(refused("delete_qc", { { "qcId", 2 } }),
                  Json("Impossibile eliminare il controllo: almeno uno dei lotti controllati è stato venduto (in "
                       "tutto o in parte)."));
        // The refusal must come before anything is undone: waste, issues and rows are as they
        // were.
        EXPECT_EQ(written(), before);
    }
    // Only the deletion that succeeded is audited. The repeated one and the two refused for a sale
    // leave no entry.
    EXPECT_EQ(audit("quality_controls"), (std::vector<std::string> { "INSERT 1 1", "INSERT 2 1", "DELETE 1 1" }));
}

TEST_F(QualityControlTest, UndoingAControlKeepsTheRecallWasteOfTheSameId)
{
    auto const bread = add_lot("L1", 20);
    ok("create_qc", { { "data", control({ controlled(bread, 5, 0, "rejected", { issue() }) }) } });
    auto const row = row_id_of(bread);
    // A recall whose id happens to equal the controlled-lot row's.
    auto recalled = db::with_write_transaction(pool(), [&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
        // Gives the recall the row's id as its origin. The two waste movements then share lot,
        // type and origin id, and the origin kind alone tells them apart.
        return inventory_repository::create_recall_waste_movement(transaction, bread, 3, 1, row, 1);
    });
    ASSERT_TRUE(recalled);
    // From 20, the control wastes 5 and the recall 3.
    EXPECT_EQ(balance(bread), 12);

    EXPECT_EQ(
        ok("update_qc", { { "data", control({ controlled(bread, 5, 5, "accepted", Json::array(), row) }, "", 1) } }),
        Json("Controllo qualità QC-1 aggiornato con successo."));
    // Accepting the row whole returns the control's 5, from 12 to 17. A match by origin id without
    // the kind would have returned the recall's 3 as well and given 20.
    EXPECT_EQ(balance(bread), 17);
    ok("update_qc", { { "data", control({ controlled(bread, 5, 0, "rejected", { issue() }, row) }, "", 1) } });
    ok("delete_qc", { { "qcId", 1 } });
    // Rejected again the balance falls to 12, and deleting the control brings it back to 17, still
    // without the recall's 3.
    EXPECT_EQ(balance(bread), 17);

    // And the other way round: the recall's undo keeps the control's waste.
    ok("create_qc", { { "data", control({ controlled(bread, 4, 0, "rejected", { issue() }) }) } });
    auto const undone = db::with_write_transaction(pool(), [&](db::WriteTransaction& transaction) -> Result<void> {
        // Asks for the recall movements that carry the id of the newest controlled row. The
        // control made just above has its waste under that id but with another kind, so it must
        // stay. The recall's 3 stay too, since they were stored under the first row's id.
        return inventory_repository::delete_movements(transaction, bread, MovementType::Waste,
                                                      { OriginKind::Recall, row_id_of(bread) });
    });
    ASSERT_TRUE(undone);
    EXPECT_EQ(query_text("SELECT group_concat(origin_kind || ':' || quantity) FROM inventory_movements "
                         "WHERE movement_type = 'waste'"),
              "recall:3.0,quality_control_lot:4.0");
}

TEST_F(QualityControlTest, ListAndDetailCarryLotsAndIssuesInIdOrder)
{
    auto const bread = add_lot("L1", 10);
    ok("create_qc",
       { { "data",
           control({ controlled(bread, 4, 1, "partially_accepted", { issue(2, 3), issue(1, 1) }),
                     controlled(bread, 1, 1, "accepted") }) } });
    auto later = control({ controlled(bread, 1, 1, "accepted") }, "QC-2");
    // A later date puts QC-2 first in the list. QC-1 and QC-3 share a date, and there the higher
    // id comes first, which gives 2, 3, 1.
    later["inspection_date"] = "2026-03-11";
    later["notes"] = "ok";
    ok("create_qc", { { "data", later } });
    ok("create_qc", { { "data", control({ controlled(bread, 1, 1, "accepted") }, "QC-3") } });
    // Issue type 77 has no row in the registry. The issue is still expected in the list, with an
    // empty type name, and it goes to row 2, which had no issue of its own.
    execute_sql("UPDATE users SET first_name = 'Anna', last_name = 'Neri' WHERE id = 1;"
                "INSERT INTO quality_control_issues (quality_control_lot_id, issue_type_id, description, "
                "affected_quantity, corrective_action) VALUES (2, 77, 'x', 0, 'Ritirato');");

    auto const listed = ok("get_qcs");
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]["id"], 2);
    EXPECT_EQ(listed[1]["id"], 3);
    // Issues come in id order, which is the order they were sent in: type 2 before type 1. The
    // inspector's name is put together from the first and last name set above.
    EXPECT_EQ(listed[2], Json::parse(R"({"id":1,"protocol_number":"QC-1","inspection_date":"2026-03-10",
        "inspector_user_id":1,"inspector_name":"Anna Neri","notes":null,"lots":[
        {"id":1,"lot_id":1,"lot_number":"L1","food_name":"Pane","controlled_quantity":4.0,"accepted_quantity":1.0,
         "outcome":"partially_accepted","issues":[
           {"id":1,"issue_type_id":2,"issue_type_name":"Muffa","description":"","affected_quantity":3.0,
            "corrective_action":null},
           {"id":2,"issue_type_id":1,"issue_type_name":"Confezione rotta","description":"","affected_quantity":1.0,
            "corrective_action":null}]},
        {"id":2,"lot_id":1,"lot_number":"L1","food_name":"Pane","controlled_quantity":1.0,"accepted_quantity":1.0,
         "outcome":"accepted","issues":[
           {"id":3,"issue_type_id":77,"issue_type_name":"","description":"x","affected_quantity":0.0,
            "corrective_action":"Ritirato"}]}]})"));
    // The detail is the same object as the list's entry, so a field added to one has to appear in
    // the other.
    EXPECT_EQ(ok("get_qc_by_id", { { "qcId", 1 } }), listed[2]);
    EXPECT_EQ(ok("get_qc_by_id", { { "qcId", 2 } })["notes"], "ok");
    // Reading an unknown control has its own message, while updating or deleting one answers the
    // database text.
    EXPECT_EQ(refused("get_qc_by_id", { { "qcId", 99 } }), Json("Controllo qualità non trovato."));
}

// The list reads every control, lot and issue in one pass: an issue must
// stay with its own lot, a lot whose food is gone leaves with its issues, and
// a control left without lots is still listed.
TEST_F(QualityControlTest, ListKeepsEveryIssueWithItsLotWhenALotDropsOut)
{
    auto const first = add_lot("L1", 10);
    auto const gone = add_lot("L2", 10);
    auto const last = add_lot("L3", 10);
    ok("create_qc",
       { { "data",
           control({ controlled(first, 1, 1, "accepted", { issue(2) }),
                     controlled(gone, 1, 1, "accepted", { issue(1), issue(2) }),
                     controlled(last, 1, 1, "accepted") }) } });
    ok("create_qc", { { "data", control({ controlled(last, 1, 1, "accepted", { issue(1) }) }, "QC-2") } });
    ok("create_qc", { { "data", control({ controlled(gone, 1, 1, "accepted", { issue(2) }) }, "QC-3") } });
    // Food 2 is deleted while L2 points to it. L1 and L3 stay on food 1, so L2 alone drops out,
    // from the middle of QC-1.
    execute_sql("UPDATE lots SET food_id = 2 WHERE id = " + std::to_string(gone) + "; DELETE FROM foods WHERE id = 2;");

    auto const listed = ok("get_qcs");
    ASSERT_EQ(listed.size(), 3u);
    // Writes a control as one line, such as "QC-1: L1(Muffa,) L3()", so that an issue placed under
    // the wrong lot shows at once.
    auto const lots_and_issues = [](Json const& control) {
        std::string text = control["protocol_number"].get<std::string>() + ":";
        for (auto const& lot : control["lots"]) {
            text += " " + lot["lot_number"].get<std::string>() + "(";
            for (auto const& found : lot["issues"])
                text += found["issue_type_name"].get<std::string>() + ",";
            text += ")";
        }
        return text;
    };
    EXPECT_EQ(lots_and_issues(listed[0]), "QC-3:");
    EXPECT_EQ(lots_and_issues(listed[1]), "QC-2: L3(Confezione rotta,)");
    // L2 is gone with both of its issues. L3 follows it and has none, so an issue of the lost lot
    // sliding on to the next lot would show between its brackets.
    EXPECT_EQ(lots_and_issues(listed[2]), "QC-1: L1(Muffa,) L3()");
    // The detail reads a single control, and must drop the same lots and issues as the list.
    for (auto const& each : listed)
        EXPECT_EQ(ok("get_qc_by_id", { { "qcId", each["id"] } }), each);
}

// The recalls page offers only the controls that did not accept one of their
// listed lots: the filter must keep exactly those the whole list shows so.
TEST_F(QualityControlTest, NotAcceptedKeepsTheControlsARecallMayStartFrom)
{
    auto const first = add_lot("L1", 10);
    auto const gone = add_lot("L2", 10);
    ok("create_qc", { { "data", control({ controlled(first, 1, 1, "accepted") }, "QC-1") } });
    ok("create_qc",
       { { "data",
           control({ controlled(first, 1, 1, "accepted"), controlled(first, 2, 1, "partially_accepted", { issue() }) },
                   "QC-2") } });
    ok("create_qc", { { "data", control({ controlled(gone, 1, 0, "rejected", { issue() }) }, "QC-3") } });
    ok("create_qc", { { "data", control({ controlled(first, 1, 0, "rejected", { issue() }) }, "QC-4") } });
    // QC-3 refused L2 alone, and L2 loses its food here. That control then shows no lot at all, so
    // it must not be offered.
    execute_sql("UPDATE lots SET food_id = 2 WHERE id = " + std::to_string(gone) + "; DELETE FROM foods WHERE id = 2;");

    std::vector<std::string> shown_refusing;
    // Works the expected protocols out from the whole list, in the list's own order. The break
    // enters a control once even when several of its lots were refused.
    for (auto const& each : ok("get_qcs"))
        for (auto const& lot : each["lots"])
            if (lot["outcome"] != "accepted") {
                shown_refusing.push_back(each["protocol_number"].get<std::string>());
                break;
            }
    // With a limit, get_qcs answers an object with "rows" and "total" in place of the plain array.
    auto const protocols = [](Json const& window) {
        std::vector<std::string> listed;
        for (auto const& each : window["rows"])
            listed.push_back(each["protocol_number"].get<std::string>());
        return listed;
    };
    auto const offered = ok("get_qcs", { { "limit", 10 }, { "notAccepted", true } });
    EXPECT_EQ(protocols(offered), shown_refusing);
    EXPECT_EQ(protocols(offered), (std::vector<std::string> { "QC-4", "QC-2" }));
    EXPECT_EQ(offered["total"], 2);
    // The offset counts filtered controls: after QC-4 the next one is QC-2, with the emptied QC-3
    // passed over.
    EXPECT_EQ(protocols(ok("get_qcs", { { "limit", 1 }, { "offset", 1 }, { "notAccepted", true } })),
              (std::vector<std::string> { "QC-2" }));
    EXPECT_EQ(protocols(ok("get_qcs", { { "limit", 10 }, { "notAccepted", true }, { "search", "QC-4" } })),
              (std::vector<std::string> { "QC-4" }));
    // False means no filter, not "accepted only": the four controls are counted, QC-3 without lots
    // among them.
    EXPECT_EQ(ok("get_qcs", { { "limit", 10 }, { "notAccepted", false } })["total"], 4);
}

// Which controls refused a lot is kept beside the rows: every change of a
// controlled lot's outcome, of its lot's food, of the food itself and of the
// control must move a control in or out of the not-accepted list.
TEST_F(QualityControlTest, NotAcceptedFollowsEveryChangeOfItsLotsAndFoods)
{
    auto const bread = add_lot("L1", 10);
    ok("create_qc", { { "data", control({ controlled(bread, 1, 1, "accepted") }) } });
    auto const row = row_id_of(bread);
    auto const lot = std::to_string(bread);
    // Asks for the count through the command, so a step that changes tables by plain SQL is judged
    // by what a user would be shown.
    auto const refusing = [&] {
        return ok("get_qcs", { { "limit", 10 }, { "notAccepted", true } })["total"].get<std::int64_t>();
    };
    struct Step {
        char const* label;
        std::function<void()> change;
        std::int64_t refusing;
    };
    // The steps build on each other and cannot be reordered: each starts from the state the one
    // before left. The count runs from 0 through 1, 0, 1, 1, 0, 1 and back to 0.
    std::vector<Step> const steps {
        { "the lot refused on saving again",
          [&] {
              // Sends the existing row id, so the outcome changes on the same row and no new row
              // is made.
              ok("update_qc",
                 { { "data", control({ controlled(bread, 1, 0, "rejected", { issue() }, row) }, "", 1) } });
          },
          1 },
        { "its lot moved to a food that is then gone",
          [&] { execute_sql("UPDATE lots SET food_id = 2 WHERE id = " + lot + "; DELETE FROM foods WHERE id = 2;"); },
          0 },
        { "the food back",
          [&] {
              // The lot still names food 2, so putting a food back under that id is enough to list
              // the lot, and with it the control, again.
              execute_sql("INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, "
                          "country, created_by) VALUES (2, '8002', 'Biscotti', 1, 1, 1, 'IT', 1)");
          },
          1 },
        { "its lot moved back", [&] { execute_sql("UPDATE lots SET food_id = 1 WHERE id = " + lot); }, 1 },
        { "the lot accepted on saving again",
          [&] {
              ok("update_qc",
                 { { "data", control({ controlled(bread, 1, 1, "accepted", Json::array(), row) }, "", 1) } });
          },
          0 },
        { "a second control refusing it",
          [&] {
              // The first control accepts the lot by now, so the 1 expected here comes from this
              // control alone.
              ok("create_qc",
                 { { "data", control({ controlled(bread, 1, 0.5, "partially_accepted", { issue() }) }, "QC-2") } });
          },
          1 },
        { "that control deleted",
          [&] {
              // Control 2 is the one made in the step before.
              ok("delete_qc", { { "qcId", 2 } });
          },
          0 },
    };
    for (auto const& step : steps) {
        step.change();
        EXPECT_EQ(refusing(), step.refusing) << step.label;
    }
}

TEST_F(QualityControlTest, ChangesNeedALoggedInUser)
{
    auto const bread = add_lot("L1", 10);
    log_out();
    // The id is 0, which update_qc would refuse for a logged-in user, and control 1 does not exist
    // for delete_qc. Both still answer the missing login, so that is checked first. Reading the
    // list needs no user.
    auto const data = control({ controlled(bread, 1, 1, "accepted") });
    EXPECT_EQ(refused("create_qc", { { "data", data } }), Json("Nessun utente autenticato"));
    EXPECT_EQ(refused("update_qc", { { "data", data } }), Json("Nessun utente autenticato"));
    EXPECT_EQ(refused("delete_qc", { { "qcId", 1 } }), Json("Nessun utente autenticato"));
    EXPECT_EQ(ok("get_qcs"), Json::array());
}

TEST_F(QualityControlTest, TheFormIsFedWithTheProducedLotsOfEachFood)
{
    // Rejecting 12 of it below leaves 0.3456 in stock. The form still shows 12.35: the produced
    // quantity, not lowered by waste and rounded to two decimals.
    auto const late = add_lot("L2", 12.3456);
    auto const early = add_lot("L10", 2);
    auto const none = add_lot("L1", 0);
    add_lot("F1", 5, "incoming");
    // L2 and L10 share an expiry, which leaves their order to a second rule. The lot without stock
    // gets an earlier date and the unit id 9, which has no row.
    execute_sql("UPDATE lots SET expiration_date = '2026-03-01' WHERE id IN (" + std::to_string(late) + ", "
                + std::to_string(early)
                + "); UPDATE lots SET expiration_date = '2026-01-01', unit_of_measure_id = 9 "
                  "WHERE id = "
                + std::to_string(none));
    ok("create_qc", { { "data", control({ controlled(late, 12, 0, "rejected", { issue() }) }) } });

    std::vector<std::string> listed;
    for (auto const& lot : ok("get_production_qc_lots", { { "foodId", 1 } }))
        listed.push_back(lot["lot_number"].get<std::string>() + "=" + lot["produced"].dump() + lot["um_symbol"].dump());
    // L1 leads by its earlier expiry, is listed although nothing was produced, and has a null
    // symbol for its unknown unit. On the shared date L10 comes before L2, as comparing the
    // numbers as text gives. The incoming lot F1 is left out.
    EXPECT_EQ(listed, (std::vector<std::string> { "L1=0.0null", "L10=2.0\"kg\"", "L2=12.35\"kg\"" }));
    EXPECT_EQ(ok("get_production_qc_lots", { { "foodId", 2 } }), Json::array());

    auto warehouse = ok("get_production_warehouse");
    ASSERT_EQ(warehouse.size(), 1u);
    // What is left in stock: 0.3456 of L2 and 2 of L10. The sum is a floating-point number, so it
    // is compared with a tolerance and erased before the exact comparison below.
    EXPECT_NEAR(warehouse[0]["total_quantity"].get<double>(), 2.3456, 1e-9);
    warehouse[0].erase("total_quantity");
    warehouse[0].erase("food_category");
    // The lot without stock is among the three counted, but its date of 2026-01-01 is not taken as
    // the next expiry. F1 is not counted.
    EXPECT_EQ(warehouse[0], Json::parse(R"({"food_id":1,"gtin":"8001","food_name":"Pane","unit_of_measure_id":1,
        "um_symbol":"kg","lots_count":3,"next_expiration":"2026-03-01"})"));
}

// The same registries and lot helpers as the command tests, with requests sent to the LAN routes.
class QualityControlRoutesTest : public QualityControlRows<testing::LanRouteTest> { };

TEST_F(QualityControlRoutesTest, RoutesAnswerLikeTheCommands)
{
    auto const bread = add_lot("L1", 10);
    auto const lot = std::to_string(bread);
    // Bodies are put together as text, because some cases need what a Json value cannot hold, such
    // as the number 1e999.
    auto const body = [&](std::string const& lots, std::string const& id = "0") {
        return R"({"id":)" + id + R"(,"protocol_number":"QC-1","inspector_user_id":1,"inspection_date":"2026-03-10",)"
            + R"("lots":[)" + lots + "]}";
    };
    // The issue is sent as an array of its fields in order: id, type, description, affected
    // quantity and corrective action. The same quantity is controlled and affected, and none is
    // accepted.
    auto const rejected = [&](std::string const& quantity, std::string const& row = "0") {
        return R"({"id":)" + row + R"(,"lot_id":)" + lot + R"(,"controlled_quantity":)" + quantity
            + R"(,"accepted_quantity":0,"outcome":"rejected","issues":[[0,1,"",)" + quantity + ",null]]}";
    };
    // The requests run in order on one database. The accepted post takes 4 of 10, which is why the
    // next one is told that 6 are available. Text that cannot be parsed answers 400, a body of the
    // wrong shape 422, and a refused or failing control 500, with "Validation error: " before the
    // message when a rule refused it.
    expect_replies({
        { Verb::post, "/api/own-foods/qcs", body(rejected("4")), 401, "Accesso non autorizzato", false },
        { Verb::post, "/api/own-foods/qcs", body(rejected("4")), 200,
          "Controllo qualità QC-1 registrato con successo." },
        { Verb::post, "/api/own-foods/qcs", body(rejected("7")), 500,
          "Validation error: Quantità controllata (7) superiore alla disponibilità del lotto L1 (disponibili: 6)." },
        { Verb::post, "/api/own-foods/qcs", body(rejected("1e999")), 400,
          "Failed to parse the request body as JSON: number overflow" },
        { Verb::post, "/api/own-foods/qcs",
          body(R"({"id":0,"lot_id":999,"controlled_quantity":1,)"
               R"("accepted_quantity":1,"outcome":"accepted","issues":[]})"),
          500, "Database error" },
        { Verb::post, "/api/own-foods/qcs",
          R"({"id":0,"id":0,"protocol_number":"","inspector_user_id":1,"inspection_date":"","lots":[]})", 422,
          "Failed to deserialize the JSON body into the target type: duplicate field `id`" },
        { Verb::post, "/api/own-foods/qcs",
          body(R"({"id":0.5,"lot_id":1,"controlled_quantity":1,)"
               R"("accepted_quantity":1,"outcome":"accepted","issues":[]})"),
          422, "" },
        { Verb::get, "/api/own-foods/qcs", std::nullopt, 200, R"([{"id":1,"protocol_number":"QC-1")" },
        { Verb::get, "/api/own-foods/qcs/1", std::nullopt, 200, R"({"id":1,"protocol_number":"QC-1")" },
        { Verb::get, "/api/own-foods/qcs/abc", std::nullopt, 400, "" },
        { Verb::get, "/api/own-foods/qcs/9", std::nullopt, 500, "Validation error: Controllo qualità non trovato." },
        { Verb::put, "/api/own-foods/qcs", body(rejected("2", "1"), "1"), 200,
          "Controllo qualità QC-1 aggiornato con successo." },
        { Verb::put, "/api/own-foods/qcs", body(rejected("2", "1"), "9"), 500, "Database error" },
        { Verb::delete_, "/api/own-foods/qcs/1", std::nullopt, 200, "Controllo qualità QC-1 eliminato con successo." },
        { Verb::delete_, "/api/own-foods/qcs/1", std::nullopt, 500, "Database error" },
    });
    // The update to 2 and the deletion gave the stock back, and the failed requests took nothing.
    EXPECT_EQ(balance(bread), 10);
}

} // namespace
} // namespace quorbel
