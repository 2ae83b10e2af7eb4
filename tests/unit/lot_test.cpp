/*
 * Exercises lots, their stock movements and rejected deliveries against a real SQLite database
 * prepared by the fixture. Tests write through transactions, mostly with the `move` and `undo`
 * helpers, then read the result back through the repositories or with plain SQL. The SQL readers
 * in the class open the database file themselves, so they see only what a transaction has already
 * committed. Stock is derived data: movements are the source, and the per-lot totals and stock
 * rows must follow them exactly, which `expect_totals_match_movements` checks after each kind of
 * change.
 */
#include "repositories/inventory_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "repositories/lots_rejected_repository.hpp"
#include "support/lot_fixture.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace quorbel {
namespace {

using commands::Json;
namespace inventory = inventory_repository;
using inventory::MovementType;
using inventory::OriginKind;

// Helpers shared by the lot tests. Each one reports its own failure through EXPECT_TRUE and lets
// the test go on, so one broken step can show up in several later checks.
class LotTest : public testing::LotFixture {
protected:
    // Reads the balance through the repository, on a pooled connection that is held only for this
    // call.
    double balance(std::int64_t lot_id) const
    {
        auto connection = pool().acquire();
        auto const value = inventory::get_lot_balance(**connection, lot_id);
        EXPECT_TRUE(value);
        // A failed read has been reported on the line above; -1e300 then stands in for the
        // balance, a figure no test expects, so the caller's comparison fails too instead of
        // passing by chance.
        return value.value_or(-1e300);
    }

    // Commits one movement in a transaction of its own. The quantity is given as a positive number
    // for goods going in and out alike, since the type decides the sign in the balance. Kind and
    // id of the origin together are what the delete functions later match on. The date is the same
    // by default, so tests that don't care about it need not pass one.
    void move(std::int64_t lot_id, MovementType type, double quantity, inventory::Origin origin,
              std::string date = "2025-01-01 10:00:00") const
    {
        auto const written = in_transaction([&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
            return inventory::insert_movement(transaction,
                                              { .lot_id = lot_id,
                                                .type = type,
                                                .quantity = quantity,
                                                .unit_of_measure_id = m_kg,
                                                .movement_date = date,
                                                .origin = origin,
                                                .notes = std::nullopt,
                                                .user_id = m_user });
        });
        // The streamed text is evaluated only when the check fails, so error() is not touched on a
        // successful result.
        EXPECT_TRUE(written) << written.error().debug();
    }

    // Runs the given work in one committed transaction and expects it to succeed. The work must
    // return something that converts to Result<void>; an error it returns is reported here.
    template <class F>
    void undo(F&& work) const
    {
        auto const done = in_transaction(
            [&](db::WriteTransaction& transaction) -> Result<void> { return work(transaction); });
        EXPECT_TRUE(done) << done.error().debug();
    }

    // Lists a lot's movements as text in id order, one "type kind origin quantity" string per row.
    // SQLite writes a REAL with a decimal point, so a quantity of 100 reads as "100.0" in the
    // expected lists.
    std::vector<std::string> movements(std::int64_t lot_id) const
    {
        SQLite::Database db(database_path().string());
        SQLite::Statement query(db,
                                "SELECT movement_type || ' ' || origin_kind || ' ' || origin_id || ' ' || quantity "
                                "FROM inventory_movements WHERE lot_id = ? ORDER BY id");
        query.bind(1, lot_id);
        std::vector<std::string> rows;
        while (query.executeStep())
            rows.push_back(query.getColumn(0).getString());
        return rows;
    }

    // Returns the lots offered for a food in the order the repository gives them, because that
    // order is part of what is tested. A failed read is reported and yields an empty list.
    std::vector<SaleableLot> available(std::int64_t food_id) const
    {
        auto connection = pool().acquire();
        auto lots = lot_repository::get_available_lots_for_food(**connection, food_id);
        EXPECT_TRUE(lots);
        return lots.value_or(std::vector<SaleableLot> {});
    }

    // Every per-lot total next to the sum recomputed from the movements; the
    // two must agree bit for bit, and no total may exist without movements.
    void expect_totals_match_movements() const
    {
        SQLite::Database db(database_path().string());
        SQLite::Statement totals(db, "SELECT lot_id, movement_type, quantity, movements FROM lot_movement_totals");
        std::size_t rows = 0;
        while (totals.executeStep()) {
            ++rows;
            // The sum is taken afresh for the lot and type of the current total, so each total is
            // compared with the rows it stands for and not with another stored figure.
            SQLite::Statement recomputed(db,
                                         "SELECT SUM(quantity), COUNT(*) FROM inventory_movements "
                                         "WHERE lot_id = ? AND movement_type = ?");
            recomputed.bind(1, totals.getColumn(0).getInt64());
            recomputed.bind(2, totals.getColumn(1).getString());
            ASSERT_TRUE(recomputed.executeStep());
            // EXPECT_EQ compares doubles exactly. A tolerance would hide the small drift that
            // appears when a total is kept by adding and subtracting instead of being summed
            // again.
            EXPECT_EQ(totals.getColumn(2).getDouble(), recomputed.getColumn(0).getDouble())
                << totals.getColumn(0).getInt64() << " " << totals.getColumn(1).getString();
            EXPECT_EQ(totals.getColumn(3).getInt64(), recomputed.getColumn(1).getInt64());
        }
        // The loop only visits totals that exist, so it can't notice a missing one. Comparing the
        // number of totals with the number of lot and type pairs catches that. It also catches a
        // leftover total of 0 with 0 movements, which would agree with the empty sum in the loop.
        EXPECT_EQ(rows,
                  static_cast<std::size_t>(scalar("SELECT COUNT(*) FROM (SELECT DISTINCT lot_id, movement_type "
                                                  "FROM inventory_movements)")));
        // Each lot's stock row is the figure grouped from its totals, bit for
        // bit, with its food's category.
        EXPECT_EQ(query_text("SELECT group_concat(lot_id || ':' || available || ':' || category_id, ',') FROM "
                             "(SELECT lot_id, printf('%!.17g', available) AS available, category_id FROM lot_stock "
                             "ORDER BY lot_id)"),
                  query_text("SELECT group_concat(lot_id || ':' || available || ':' || category_id, ',') FROM "
                             "(SELECT lot_id, printf('%!.17g', available) AS available, category_id "
                             "FROM lot_stock_by_totals ORDER BY lot_id)"));
    }
};

// Checks the defaults a new lot gets, the read by id with its error path, and the one date that
// can't be left out.
TEST_F(LotTest, NewLotIsActiveWithARandomUuidAndReadsById)
{
    auto const id = add_lot("A1", "2025-03-01");
    auto const lot = ok("get_lot_by_id", { { "storageId", id } });
    EXPECT_EQ(lot["status_id"], 1);
    EXPECT_EQ(lot["lot_type"], "incoming");
    EXPECT_EQ(lot["expiration_date"], "2025-03-01");
    // Optional values that were not given must still be in the answer as nulls.
    for (auto const* absent : { "production_date", "temp_detected", "temp_expected_min", "temp_expected_max", "notes" })
        EXPECT_TRUE(lot[absent].is_null()) << absent;
    EXPECT_FALSE(lot["created_at"].get<std::string>().empty());
    // The pattern is that of a random UUID: the third group starts with the version digit 4 and
    // the fourth with the variant digit 8, 9, a or b, all in lower case.
    EXPECT_TRUE(std::regex_match(lot["lot_uuid"].get<std::string>(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    // A second lot must get another UUID, which a constant of the right shape would not pass.
    EXPECT_NE(ok("get_lot_by_id", { { "storageId", add_lot("A2") } })["lot_uuid"], lot["lot_uuid"]);

    // An unknown id is answered as a failed database read, not as an empty result. The user sees
    // the general text, while the log names the command and the kind of error; the check stops at
    // "Database(" and so leaves the details open.
    EXPECT_EQ(refused("get_lot_by_id", { { "storageId", 9999 } }),
              Json("Si è verificato un errore di lettura nella base di dati"));
    EXPECT_NE(log_text().find("[quorbel_lib::commands::lot_commands][ERROR] Failed to load get_lot_by_id: Database("),
              std::string::npos);

    // A lot needs an expiration date, even an empty one.
    auto const refused_lot = db::with_write_transaction(pool(), [&](db::WriteTransaction& transaction) {
        // The other empty fields here are optional, so the missing expiration date is what gets
        // the lot refused. An empty string would pass, as the undated lot in the availability test
        // shows.
        return lot_repository::create_lot(transaction,
                                          { .supplier_id = m_supplier,
                                            .number = "X",
                                            .food_id = m_food,
                                            .lot_type = "incoming",
                                            .production_date = std::nullopt,
                                            .expiration_date = std::nullopt,
                                            .unit_of_measure_id = m_kg,
                                            .temp_detected = std::nullopt,
                                            .temp_expected_min = std::nullopt,
                                            .temp_expected_max = std::nullopt,
                                            .notes = std::nullopt,
                                            .created_by = m_user });
    });
    // An ASSERT, because reading error() from a successful result would be undefined.
    ASSERT_FALSE(refused_lot);
    EXPECT_EQ(refused_lot.error().kind(), AppError::Kind::Database);
}

// Follows one lot from active to blocked and back, with a rolled-back change in between, and then
// compares the whole journal.
TEST_F(LotTest, StatusChangeIsJournalledInTheSameTransaction)
{
    auto const lot = add_lot("A1");
    // The lookup returns a result holding an optional. value_or(std::nullopt) flattens the two, so
    // an unknown code and a failed read both come back empty.
    auto const status_of = [&](std::string const& code) {
        auto connection = pool().acquire();
        return lot_repository::get_status_id_by_code(**connection, code).value_or(std::nullopt);
    };
    auto const blocked = status_of("blocked");
    // Stops the test here if the status is missing, since `blocked` is dereferenced from now on.
    ASSERT_TRUE(blocked);
    EXPECT_TRUE(status_of("expired"));
    EXPECT_FALSE(status_of("melted"));

    auto const changed = in_transaction([&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
        return lot_repository::change_lot_status(transaction, lot, *blocked, m_user, std::string("Muffa"));
    });
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, 1);
    EXPECT_EQ(scalar("SELECT status_id FROM lots WHERE id = " + std::to_string(lot)), *blocked);

    // A failure later in the caller's transaction takes status and journal back together.
    auto const failed = in_transaction([&](db::WriteTransaction& transaction) -> Result<void> {
        TRY(lot_repository::change_lot_status(transaction, lot, lot_repository::kActiveStatusId, m_user, std::nullopt));
        return std::unexpected(AppError::validation("dopo"));
    });
    EXPECT_FALSE(failed);
    // The status is still blocked although the change itself went through inside the transaction:
    // returning an error made the whole transaction roll back.
    EXPECT_EQ(scalar("SELECT status_id FROM lots WHERE id = " + std::to_string(lot)), *blocked);

    ASSERT_TRUE(in_transaction([&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
        return lot_repository::change_lot_status(transaction, lot, lot_repository::kActiveStatusId, m_user,
                                                 std::nullopt);
    }));
    // The journal must hold exactly the two committed changes. If blocked had id 2, the text would
    // be "1>2 USER Muffa; 2>1 USER NULL"; a third entry would mean the rolled-back change had left
    // its row behind. IFNULL is needed because joining a NULL reason with || makes the whole entry
    // NULL, and group_concat skips NULLs.
    EXPECT_EQ(query_text("SELECT group_concat(old_status || '>' || new_status || ' ' || changed_by || ' ' || "
                         "IFNULL(reason, 'NULL'), '; ') FROM lot_status_history WHERE lot_id = "
                         + std::to_string(lot)),
              "1>" + std::to_string(*blocked) + " " + std::to_string(m_user) + " Muffa; " + std::to_string(*blocked)
                  + ">1 " + std::to_string(m_user) + " NULL");

    // A lot that does not exist cannot change status.
    EXPECT_FALSE(in_transaction([&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
        return lot_repository::change_lot_status(transaction, 9999, *blocked, m_user, std::nullopt);
    }));
}

// Builds the balance up movement by movement: 10 in, 3 sold and 2 wasted leave 5, and a return of
// 1 adds back to 6.
TEST_F(LotTest, BalanceIsTheSignedSumOfTheMovements)
{
    auto const lot = add_lot("A1");
    move(lot, MovementType::Incoming, 10, { OriginKind::DeliveryDocument, 1 });
    move(lot, MovementType::Sale, 3, { OriginKind::Sale, 1 });
    move(lot, MovementType::Waste, 2, { OriginKind::Recall, 1 });
    EXPECT_EQ(balance(lot), 5.0);
    move(lot, MovementType::Return, 1, { OriginKind::Sale, 1 });
    EXPECT_EQ(balance(lot), 6.0);
    // Written with SQL because `move` can only use the types of the MovementType enum. The
    // quantity of 50 is large enough that counting it with either sign would be seen at once.
    sql("INSERT INTO inventory_movements (lot_id, movement_type, quantity, movement_date, origin_id, origin_kind, "
        "created_by, updated_at, updated_by) VALUES ("
        + std::to_string(lot) + ", 'transfer', 50, 'd', 1, 'sale', 1, 'd', 1)");
    EXPECT_EQ(balance(lot), 6.0) << "a type outside the list counts 0";
    // 6 - 8 = -2. The balance is not cut off at zero, and the movement is accepted although the
    // stock doesn't cover it.
    move(lot, MovementType::ProductionInput, 8, { OriginKind::ProductionBatch, 1 });
    EXPECT_EQ(balance(lot), -2.0) << "more out than in gives a negative balance";

    // 0.1 + 0.2 in doubles is 0.30000000000000004. Expecting that figure shows that the balance is
    // handed over as summed, without rounding to 0.3.
    auto const fractions = add_lot("A2");
    move(fractions, MovementType::Incoming, 0.1, { OriginKind::DeliveryDocument, 1 });
    move(fractions, MovementType::Incoming, 0.2, { OriginKind::DeliveryDocument, 2 });
    EXPECT_EQ(balance(fractions), 0.30000000000000004);

    // A lot without movements and a lot that doesn't exist both give a successful result of 0, so
    // a balance of 0 does not prove that the lot exists.
    EXPECT_EQ(balance(add_lot("A3")), 0.0);
    EXPECT_EQ(balance(9999), 0.0);
}

// Ids are unique only within one kind of origin, so a delete has to match lot, type, kind and id
// as its function requires. The test gives many origins the same id and removes them one at a
// time, looking at what is left.
TEST_F(LotTest, UndoRemovesOnlyTheMovementsOfItsOwnOrigin)
{
    auto const lot = add_lot("A1");
    auto const other = add_lot("A2");
    // The waste rows share this date as well, so neither the id nor the date alone can tell them
    // apart.
    auto const now = std::string("2025-02-03 08:00:00");
    // Id 7 names a delivery, a sale, a recall and a quality-control lot row at once.
    move(lot, MovementType::Incoming, 100, { OriginKind::DeliveryDocument, 7 });
    move(other, MovementType::Incoming, 100, { OriginKind::DeliveryDocument, 7 });
    move(lot, MovementType::Sale, 5, { OriginKind::Sale, 7 });
    move(other, MovementType::Sale, 6, { OriginKind::Sale, 7 });
    move(lot, MovementType::Waste, 1, { OriginKind::Recall, 7 }, now);
    move(lot, MovementType::Waste, 2, { OriginKind::QualityControlLot, 7 }, now);
    move(lot, MovementType::Waste, 3, { OriginKind::TemperatureIncident, 7 }, now);
    move(lot, MovementType::Waste, 4, { OriginKind::TemperatureIncident, 8 }, now);

    // Must take the waste of 1 from recall 7 and leave the rows of quality-control lot 7 and
    // temperature incident 7, which agree with it in lot, type, id and date.
    undo([&](db::WriteTransaction& t) {
        return inventory::delete_movements(t, lot, MovementType::Waste, { OriginKind::Recall, 7 });
    });
    EXPECT_EQ(movements(lot),
              (std::vector<std::string> { "incoming delivery_document 7 100.0", "sale sale 7 5.0",
                                          "waste quality_control_lot 7 2.0", "waste temperature_incident 7 3.0",
                                          "waste temperature_incident 8 4.0" }));

    // Incident 8 goes first and incident 7 after it, so the same kind with different ids is
    // covered too.
    undo([&](db::WriteTransaction& t) {
        return inventory::delete_movements(t, lot, MovementType::Waste, { OriginKind::TemperatureIncident, 8 });
    });
    undo([&](db::WriteTransaction& t) {
        return inventory::delete_movements(t, lot, MovementType::Waste, { OriginKind::TemperatureIncident, 7 });
    });
    EXPECT_EQ(movements(lot).back(), "waste quality_control_lot 7 2.0") << "same date, other origin: kept";

    // Takes no lot, because a sale may draw on several: the 5 from one lot and the 6 from the
    // other disappear in one call, while delivery 7 stays in both.
    undo([&](db::WriteTransaction& t) { return inventory::delete_sale_movements(t, 7); });
    EXPECT_EQ(movements(lot),
              (std::vector<std::string> { "incoming delivery_document 7 100.0", "waste quality_control_lot 7 2.0" }));
    EXPECT_EQ(movements(other), (std::vector<std::string> { "incoming delivery_document 7 100.0" }));

    // Here the lot does count. Delivery 7 brought goods into both lots, and only the named lot
    // loses its row; the other keeps its 100.
    undo([&](db::WriteTransaction& t) { return inventory::delete_incoming_movement(t, lot, 7); });
    EXPECT_EQ(movements(lot), (std::vector<std::string> { "waste quality_control_lot 7 2.0" }));
    EXPECT_EQ(balance(other), 100.0);

    // Writers that stamp their own notes and date.
    undo([&](db::WriteTransaction& t) -> Result<void> {
        TRY(inventory::create_recall_waste_movement(t, other, 4, m_kg, 9, m_user));
        TRY(inventory::create_incoming_movement(t, other, 0, m_kg, 8, m_user));
        TRY(inventory::create_incoming_movement(t, other, -1, m_kg, 8, m_user));
        return {};
    });
    // Only the movement of recall 9 is left to match, as that of recall 7 was deleted above. The
    // comparison in the middle yields 1 when both dates are the same.
    EXPECT_EQ(query_text("SELECT notes || '|' || (updated_at = movement_date) || '|' || updated_by FROM "
                         "inventory_movements WHERE origin_kind = 'recall'"),
              "Quantità rimossa per richiamo (ritiro)|1|" + std::to_string(m_user));
    // Quantities of 0 and -1 were reported as success, otherwise TRY would have made `undo` fail,
    // yet neither wrote a row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM inventory_movements WHERE origin_id = 8"), 0)
        << "no incoming movement for an accepted quantity of 0 or less";
}

// Sets up one lot for each reason to be listed or left out, then compares the complete list, so a
// wrong entry fails as surely as a wrong order.
TEST_F(LotTest, AvailableLotsAreActiveWithStockEarliestExpiryFirst)
{
    auto const march = add_lot("M", "2025-03-01");
    auto const february = add_lot("F", "2025-02-15");
    auto const l10 = add_lot("L10", "2025-04-01");
    auto const l9 = add_lot("L9", "2025-04-01");
    auto const undated = add_lot("U", "");
    auto const expired = add_lot("OLD", "2001-01-01");
    auto const blocked = add_lot("B", "2025-01-01");
    auto const emptied = add_lot("E", "2025-01-01");
    add_lot("N", "2025-01-01"); // no movements at all
    auto const other_food = add_lot("O", "2025-01-01", add_food("8002", "Zucchero"));
    for (auto const lot : { march, february, l10, l9, undated, expired, blocked, emptied, other_food })
        move(lot, MovementType::Incoming, 4, { OriginKind::DeliveryDocument, 1 });
    // 4 in and 4 out leave exactly 0, which takes the lot off the list even though it has
    // movements.
    move(emptied, MovementType::Sale, 4, { OriginKind::Sale, 1 });
    // This lot keeps its stock of 4, so its status alone is the reason it must not be listed.
    sql("UPDATE lots SET status_id = (SELECT id FROM lot_status WHERE code = 'blocked') WHERE id = "
        + std::to_string(blocked));
    // A part sale: the lot stays listed with 4 - 1.5 = 2.5.
    move(march, MovementType::Sale, 1.5, { OriginKind::Sale, 2 });

    std::vector<std::string> listed;
    for (auto const& lot : available(m_food))
        listed.push_back(lot.lot_number + " " + lot.expiration_date.value_or("null") + " "
                         + std::to_string(lot.quantity_available) + " " + lot.um_symbol.value_or("null"));
    // The empty date sorts before every date as text, which puts U first and leaves two blanks in
    // its line. OLD is long past its date but still active, so it is listed: status decides, not
    // the calendar. L10 comes before L9 on the same day, which fits text order and creation order
    // but not the order of the numbers.
    EXPECT_EQ(listed,
              (std::vector<std::string> { "U  4.000000 kg", "OLD 2001-01-01 4.000000 kg", "F 2025-02-15 4.000000 kg",
                                          "M 2025-03-01 2.500000 kg", "L10 2025-04-01 4.000000 kg",
                                          "L9 2025-04-01 4.000000 kg" }));
}

// Takes the totals through inserts, deletes, a rollback, an update in place and the removal of a
// whole lot, comparing them with the movements after each stage.
TEST_F(LotTest, PerLotTotalsAlwaysEqualTheSumOfTheirMovements)
{
    auto const a = add_lot("A");
    auto const b = add_lot("B");
    // Quantities whose sums round differently depending on what was subtracted.
    double const quantities[] = { 0.1, 0.2, 0.7, 1e16, 3.3, 0.3 };
    std::int64_t origin = 0;
    // Origin n carries the nth quantity, so origin 2 is 0.2 and origin 4 is 1e16. Lot b gets only
    // incoming goods, which matters for the update further down.
    for (auto const q : quantities) {
        ++origin;
        move(a, MovementType::Incoming, q, { OriginKind::DeliveryDocument, origin });
        move(b, MovementType::Incoming, q * 3, { OriginKind::DeliveryDocument, origin });
        move(a, MovementType::Sale, q / 7, { OriginKind::Sale, origin });
    }
    expect_totals_match_movements();

    undo([&](db::WriteTransaction& t) { return inventory::delete_incoming_movement(t, a, 2); });
    // Removing 1e16 is the hard case. In plain doubles 1.0 + 1e16 is again 1e16, so a total that
    // merely subtracted it would lose the small quantities added before; only a fresh sum gets
    // them back.
    undo([&](db::WriteTransaction& t) { return inventory::delete_incoming_movement(t, a, 4); });
    undo([&](db::WriteTransaction& t) { return inventory::delete_sale_movements(t, 3); });
    expect_totals_match_movements();
    // Six deliveries less the two deleted ones.
    EXPECT_EQ(scalar("SELECT movements FROM lot_movement_totals WHERE lot_id = " + std::to_string(a)
                     + " AND movement_type = 'incoming'"),
              4);

    // A rolled-back write leaves the totals as they were.
    auto const before = query_text("SELECT group_concat(quantity, ',') FROM lot_movement_totals");
    EXPECT_FALSE(in_transaction([&](db::WriteTransaction& t) -> Result<void> {
        TRY(inventory::create_incoming_movement(t, a, 5, m_kg, 99, m_user));
        return std::unexpected(AppError::validation("annullato"));
    }));
    EXPECT_EQ(query_text("SELECT group_concat(quantity, ',') FROM lot_movement_totals"), before);

    // Changing a movement in place (nothing in the program does) still moves its totals.
    sql("UPDATE inventory_movements SET lot_id = " + std::to_string(b)
        + ", quantity = 0.7 WHERE lot_id = " + std::to_string(a) + " AND origin_id = 5 AND movement_type = 'sale'");
    // The sale leaves a and arrives in b with a new quantity. Lot b had no sales so far, so the
    // check also needs a total to appear for a pair that had none.
    expect_totals_match_movements();

    sql("DELETE FROM inventory_movements WHERE lot_id = " + std::to_string(a));
    expect_totals_match_movements();
    // The totals must vanish with the last movement and not stay behind as zeros.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM lot_movement_totals WHERE lot_id = " + std::to_string(a)), 0);
    EXPECT_EQ(balance(a), 0.0);
}

// Covers the two listings, which run in opposite directions, and a delete that is repeated.
TEST_F(LotTest, RejectedLotsAreListedByDocumentAndNewestFirst)
{
    auto const lot = add_lot("A1");
    // Document and lot are both optional: goods can be rejected without a lot having been created,
    // and without a delivery document on record.
    auto const reject = [&](std::optional<std::int64_t> document, std::optional<std::int64_t> lot_id) {
        auto const id = db::with_write_transaction(pool(), [&](db::WriteTransaction& transaction) {
            return lots_rejected_repository::insert(transaction,
                                                    { .delivery_document_id = document,
                                                      .delivery_document_number = "DDT1",
                                                      .delivery_document_date = "2025-01-02",
                                                      .lot_id = lot_id,
                                                      .supplier_id = m_supplier,
                                                      .supplier_food_barcode = "8001",
                                                      .supplier_food_name = "Farina",
                                                      .supplier_lot_number = "A1",
                                                      .received_quantity = 10,
                                                      .rejected_quantity = 3,
                                                      .unit_of_measure_id = m_kg,
                                                      .issue_category_id = m_issue_category,
                                                      .issue_type_id = m_issue_type,
                                                      .description = std::nullopt,
                                                      .protocol_number = std::nullopt,
                                                      .created_by = m_user });
        });
        EXPECT_TRUE(id) << id.error().debug();
        return id.value_or(0);
    };
    auto const document = insert("INSERT INTO delivery_documents (document_number, document_date, sender_id, "
                                 "received_date) VALUES ('DDT1', '2025-01-02', "
                                 + std::to_string(m_supplier) + ", '2025-01-02')");
    auto const first = reject(document, lot);
    auto const second = reject(document, std::nullopt);
    auto const loose = reject(std::nullopt, std::nullopt);
    // Rows inserted this quickly could share a timestamp. Setting it from the id makes the order
    // certain, for example 2025-01-03 for id 3; it gives a proper date only while the ids have one
    // digit.
    sql("UPDATE lots_rejected SET created_at = '2025-01-0' || id");

    auto connection = pool().acquire();
    auto const by_document = lots_rejected_repository::get_by_delivery_document(**connection, document);
    ASSERT_TRUE(by_document);
    ASSERT_EQ(by_document->size(), 2U);
    // Within a document the oldest rejection comes first, the reverse of the full list below.
    EXPECT_EQ((*by_document)[0].id, first);
    EXPECT_EQ((*by_document)[1].lot_id, std::nullopt);
    EXPECT_EQ((*by_document)[1].quality_control_lot_id, std::nullopt);
    // An unknown document gives an empty list and not an error.
    EXPECT_TRUE(lots_rejected_repository::get_by_delivery_document(**connection, 9999)->empty());

    auto const all = lots_rejected_repository::get_all(**connection);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 3U);
    EXPECT_EQ((*all)[0].id, loose);
    EXPECT_EQ((*all)[2].id, first);
    // Pins the number of keys in the JSON of a record, so a field added or dropped has to be
    // matched here.
    EXPECT_EQ(Json::parse(records::json_text((*all)[0])).size(), 19U);

    auto const delete_second = [&] {
        return db::with_write_transaction(pool(), [&](db::WriteTransaction& transaction) {
            return lots_rejected_repository::delete_by_id(transaction, second);
        });
    };
    // The result is the number of rows removed: 1 the first time and 0 the second, so deleting a
    // missing row is no error. A real failure would show as -1.
    EXPECT_EQ(delete_second().value_or(-1), 1);
    EXPECT_EQ(delete_second().value_or(-1), 0);
}

} // namespace
} // namespace quorbel
