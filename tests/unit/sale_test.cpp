/*
 * Runs the sale commands against a small set of companies, foods and lots, first by direct calls
 * and then through the LAN routes. SaleRows is a template over the fixture it extends, so both
 * kinds of test share the same rows and helpers. A test makes lots with stock, records sales, then
 * compares the lots' balances and the text from `written`; for a refusal it takes that text before
 * and after the call. The expected ids rest on a database that starts without sales or lots, so
 * the order in which a test creates them matters.
 */
#include "ground/local_time.hpp"
#include "repositories/inventory_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "repositories/sale_repository.hpp"
#include "support/lan_route_test.hpp"
#include "support/mock_clock.hpp"
#include "support/produced_lot.hpp"
#include "web/piecewise_body.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace quorbel {
namespace {

using commands::Json;
using Verb = testing::http::verb;
using testing::day_from_today;
using namespace std::chrono_literals;
using std::chrono::February;

// The text a direct command gives for an unknown lot or customer; over the LAN the unknown
// customer is answered "Database error" instead.
constexpr char const* kDatabaseText = "Si è verificato un errore di lettura nella base di dati";

// Units, the owner (maker of the own-production lots), a supplier, two
// customers, and two products: Pane and Biscotti.
constexpr char const* kRegistries = R"(
    INSERT INTO units_of_measure (id, code, name, symbol, unit_type) VALUES
        (1, 'KG', 'Chilogrammo', 'kg', 'massa'), (2, 'PZ', 'Pezzo', 'pz', 'numero');
    INSERT INTO companies (id, company_type, legal_name, created_by) VALUES
        (1, 'owner', 'Forno Nostro', 1), (2, 'supplier', 'Molino Rossi', 1),
        (3, 'customer', 'Bar Centrale', 1), (4, 'customer', 'Alimentari Bruno', 1);
    INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by)
    VALUES (1, '8001', 'Pane', 1, 1, 1, 'IT', 1), (2, '8002', 'Biscotti', 2, 1, 1, 'IT', 1);)";

// These ids must follow the rows in kRegistries: company 3 is the customer Bar Centrale, food 1 is
// Pane and food 2 is Biscotti.
constexpr std::int64_t kCustomer = 3;
constexpr std::int64_t kBread = 1;
constexpr std::int64_t kBiscuits = 2;

// The unit is unit 1, kg, whatever the lot's food. A test that needs an item without a unit writes
// the object by hand and leaves the key out.
Json item(std::int64_t lot_id, double quantity)
{
    return { { "lot_id", lot_id }, { "quantity", quantity }, { "unit_of_measure_id", 1 } };
}

// Fills in every field the tests usually need, so a test that wants one absent erases it or builds
// the object itself. Channel 1 is not among kRegistries: it comes with the database of the base
// fixture, and the list test expects it to be named "Banco".
Json sale(Json items, std::int64_t customer_id = kCustomer)
{
    return { { "customer_id", customer_id },
             { "document_number", "DDT-1" },
             { "sale_date", "2026-03-10" },
             { "sale_channel_id", 1 },
             { "items", std::move(items) } };
}

// Lots made through the lot layer, with their stock as production output.
template <class Base>
class SaleRows : public Base {
protected:
    void SetUp() override
    {
        // The base goes first, since the registries are added to the database it prepares. Calls
        // to inherited helpers need `this->` because Base is a template parameter, and unqualified
        // names are not looked up in it.
        Base::SetUp();
        this->execute_sql(kRegistries);
    }

    // Returns the lot's id. A lot given no food_id is of Pane, and one given no lot_type passes as
    // the bakery's own production, so a case names only what it departs in.
    std::int64_t add_lot(testing::ProducedLot const& lot) { return testing::add_produced_lot(this->pool(), lot); }

    // The stock left after the movements: a lot produced with 10 and sold for 4 and 6 gives 0.
    double balance(std::int64_t lot_id) { return testing::lot_balance(this->pool(), lot_id); }

    // Writes the status straight into the table, past the commands. The code must be one in
    // lot_status: for an unknown one the subselect gives NULL, and the lot would be left without a
    // status.
    void set_status(std::int64_t lot_id, std::string const& code)
    {
        this->execute_sql("UPDATE lots SET status_id = (SELECT id FROM lot_status WHERE code = '" + code
                          + "') WHERE id = " + std::to_string(lot_id));
    }

    // Everything a sale writes: headers, items, movements and audit rows.
    std::string written()
    {
        // Joins the four parts with "; ". With one lot of 10 and no sale it gives "0 sales; ;
        // 1:production_output:10.0:1; ". COALESCE is needed because group_concat over no rows is
        // NULL, and one NULL would turn the whole text into NULL. For the same reason a movement
        // without an origin_id would drop out of its part unseen.
        return this->query_text(
            "SELECT (SELECT COUNT(*) FROM sales) || ' sales; ' || "
            "(SELECT COALESCE(group_concat(lot_id || 'x' || quantity, ' '), '') FROM sale_items) || '; ' || "
            "(SELECT COALESCE(group_concat(movement, ' '), '') FROM (SELECT lot_id || ':' || movement_type || ':' "
            " || quantity || ':' || origin_id AS movement FROM inventory_movements ORDER BY id)) || '; ' || "
            "(SELECT COALESCE(group_concat(operation || ' ' || record_id, ' '), '') FROM audit_logs "
            " WHERE table_name = 'sales')");
    }
};

// Calls the commands directly, with a user already logged in; a test that needs nobody logged in
// calls log_out.
class SaleTest : public SaleRows<testing::AssetTest> { };

// The cases fix the order of the checks as well as their texts: the customer comes before the
// empty list, an item's quantity before its lot is read, and the lot's status before its type.
// Changing that order changes which message the user gets when two things are wrong at once.
TEST_F(SaleTest, ItemCheckRefusesTheFirstFailingItemAndWritesNothing)
{
    auto const good = add_lot({ .number = "L1", .stock = 10 });
    // Wrong in two ways, status and type, so that the refusal shows which of them is checked
    // first.
    auto const blocked_odd_type = add_lot({ .number = "L2", .stock = 10, .lot_type = "Internal" });
    set_status(blocked_odd_type, "blocked");
    auto const odd_type = add_lot({ .number = "L3", .stock = 10, .lot_type = "Internal" });
    auto const bought = add_lot({ .number = "L4", .stock = 10, .lot_type = "incoming" });
    // The number decides what counts as semi-finished. "S1", "l5" and the empty number are all
    // refused with that text, so what passes is a number with a capital "L" in front.
    auto const semi = add_lot({ .number = "S1", .stock = 10 });
    auto const small_l = add_lot({ .number = "l5", .stock = 10 });
    auto const unnumbered = add_lot({ .number = "", .stock = 10 });
    // Yesterday is the nearest day that is refused; a lot that expires today can still be sold, as
    // the recording test shows.
    auto const expired = add_lot({ .number = "L6", .stock = 10, .expiration_date = day_from_today(-1) });
    auto const empty = add_lot({ .number = "L0", .stock = 0 });
    auto const before = written();

    struct Case {
        char const* label;
        Json data;
        std::string refusal;
    };
    // Quantities are added up per lot before they are compared with the stock: 6 and 4.5 would
    // each fit into 10, but together they ask for 10.5 and get the same text as a single item of
    // 10.5. In the cases with good items ahead of the failing one, those items must leave nothing
    // behind either.
    std::vector<Case> const cases {
        { "customer before the empty list", sale(Json::array(), 0), "Seleziona un cliente per la vendita." },
        { "empty list", sale(Json::array()), "Aggiungi almeno un articolo alla vendita." },
        { "third item of quantity 0", sale({ item(good, 1), item(good, 1), item(good, 0) }),
          "La quantità venduta deve essere positiva." },
        { "negative quantity, before the lot is read", sale({ item(999, -1) }),
          "La quantità venduta deve essere positiva." },
        { "status before type", sale({ item(blocked_odd_type, 1) }),
          "Il lotto L2 non è vendibile: il suo stato non è 'active' (sospeso, bloccato o richiamato)." },
        { "type compared by byte", sale({ item(odd_type, 1) }),
          "Il lotto L3 non è un prodotto di produzione interna." },
        { "bought lot", sale({ item(bought, 1) }), "Il lotto L4 non è un prodotto di produzione interna." },
        { "semi-finished", sale({ item(semi, 1) }),
          "Il lotto S1 è un semilavorato ('S...') e non può essere venduto." },
        { "small l", sale({ item(small_l, 1) }), "Il lotto l5 è un semilavorato ('S...') e non può essere venduto." },
        { "no number", sale({ item(unnumbered, 1) }),
          "Il lotto  è un semilavorato ('S...') e non può essere venduto." },
        { "expired yesterday", sale({ item(expired, 1) }), "Il lotto L6 è scaduto e non può essere venduto." },
        { "no stock", sale({ item(empty, 1) }),
          "Quantità richiesta (1) superiore alla disponibilità del lotto L0 (disponibili: 0)." },
        { "over the balance", sale({ item(good, 10.5) }),
          "Quantità richiesta (10.5) superiore alla disponibilità del lotto L1 (disponibili: 10)." },
        { "two items of one lot together over the balance", sale({ item(good, 6), item(good, 4.5) }),
          "Quantità richiesta (10.5) superiore alla disponibilità del lotto L1 (disponibili: 10)." },
        { "unknown lot", sale({ item(good, 1), item(999, 1) }), kDatabaseText },
        { "unknown customer", sale({ item(good, 1) }, 999), kDatabaseText },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(refused("create_sale", { { "data", c.data } }), Json(c.refusal));
        // Compared after each case and not once at the end, so that a case which writes something
        // fails under its own label.
        EXPECT_EQ(written(), before);
    }
    // The user gets the bare sentence, while the log also names the command and the kind of error.
    EXPECT_NE(log_text().find("create_sale error: Validation(\"La quantità venduta deve essere positiva.\")"),
              std::string::npos);
}

TEST_F(SaleTest, WithoutAnActiveStatusEverySaleIsRefused)
{
    auto const lot = add_lot({ .number = "L1", .stock = 10 });
    // Only the code of the status row changes, and the lot still points at that row. The refusal
    // therefore speaks of the status missing from the system and not of the lot.
    execute_sql("UPDATE lot_status SET code = 'attivo' WHERE code = 'active'");
    EXPECT_EQ(refused("create_sale", { { "data", sale({ item(lot, 1) }) } }),
              Json("Stato 'active' non configurato nel sistema."));
}

TEST_F(SaleTest, RecordingTakesTheLotsDownToExactlyZero)
{
    // Expiring today is the last day on which a lot can be sold.
    auto const bread = add_lot({ .number = "L1", .stock = 10, .expiration_date = day_from_today(0) });
    // Pins that an expiry written with a time of day does not stop the sale, though its day is
    // three days past.
    auto const timed = add_lot({ .number = "L2", .stock = 3, .expiration_date = day_from_today(-3) + " 10:00:00" });
    // An empty expiry date does not count as expired.
    auto const unexpiring = add_lot({ .number = "L3", .stock = 2, .expiration_date = "" });
    // Built by hand because `sale` would fill in the document and the channel. The last item has
    // no unit, and the sale date is empty rather than absent.
    Json data {
        { "customer_id", kCustomer },
        { "sale_date", "" },
        { "items", { item(bread, 4), item(bread, 6), item(timed, 3), { { "lot_id", unexpiring }, { "quantity", 2 } } } }
    };

    EXPECT_EQ(ok("create_sale", { { "data", data } }), Json("Vendita registrata con successo."));

    // Two items of one lot stay two items and two movements; they are not merged into one of 10.
    // The number at the end of a sale movement is the id of the sale it belongs to, here 1.
    EXPECT_EQ(written(),
              "1 sales; " + std::to_string(bread) + "x4.0 " + std::to_string(bread) + "x6.0 " + std::to_string(timed)
                  + "x3.0 " + std::to_string(unexpiring) + "x2.0; " + std::to_string(bread)
                  + ":production_output:10.0:1 " + std::to_string(timed) + ":production_output:3.0:1 "
                  + std::to_string(unexpiring) + ":production_output:2.0:1 " + std::to_string(bread) + ":sale:4.0:1 "
                  + std::to_string(bread) + ":sale:6.0:1 " + std::to_string(timed) + ":sale:3.0:1 "
                  + std::to_string(unexpiring) + ":sale:2.0:1; INSERT 1");
    // An exact comparison is sound here, since 10, 4 and 6 have no fraction and a double holds
    // them exactly.
    EXPECT_EQ(balance(bread), 0);
    // quote() tells NULL from an empty text: the absent document, channel and notes are stored as
    // NULL, while the empty sale date stays ''.
    EXPECT_EQ(query_text("SELECT quote(document_number) || quote(sale_date) || quote(sale_channel_id) || "
                         "quote(notes) FROM sales"),
              "NULL''NULLNULL");
    // The item without a unit gives a movement with a NULL unit: the food's default unit is not
    // put in its place.
    EXPECT_EQ(query_text("SELECT group_concat(quote(unit_of_measure_id) || '/' || created_by || '/' || origin_kind) "
                         "FROM inventory_movements WHERE movement_type = 'sale'"),
              "1/1/sale,1/1/sale,1/1/sale,NULL/1/sale");
}

// An edit is checked as if the sale's old items had already been given back. With 10 of 10 sold
// the lot holds 0, yet saving the same 10 again passes, because 0 + 10 are available to this sale.
TEST_F(SaleTest, EditingFreesTheSaleOwnQuantitiesBeforeTheCheck)
{
    auto const bread = add_lot({ .number = "L1", .stock = 10 });
    auto const biscuits = add_lot({ .number = "L2", .stock = 5, .food_id = kBiscuits });
    ok("create_sale", { { "data", sale({ item(bread, 10) }) } });
    auto const sale_id = std::stoll(query_text("SELECT id FROM sales"));

    // Saved again unchanged, although the lot holds nothing else.
    EXPECT_EQ(ok("update_sale", { { "saleId", sale_id }, { "data", sale({ item(bread, 10) }) } }),
              Json("Vendita aggiornata con successo."));
    // Moved to the other lot: the first one gets its stock back.
    EXPECT_EQ(ok("update_sale", { { "saleId", sale_id }, { "data", sale({ item(biscuits, 5) }, 4) } }),
              Json("Vendita aggiornata con successo."));
    // Bread has its 10 back and the biscuits went from 5 to 0. The counts below show that the old
    // item and its movement were replaced, not kept beside an opposite entry.
    EXPECT_EQ(balance(bread), 10);
    EXPECT_EQ(balance(biscuits), 0);
    EXPECT_EQ(query_text("SELECT customer_id FROM sales"), "4");
    auto connection = pool().acquire();
    // A failed query gives -1, so it cannot pass for a count of 0.
    EXPECT_EQ(sale_repository::count_sale_items_of_lot(**connection, bread).value_or(-1), 0);
    EXPECT_EQ(sale_repository::count_sale_movements_of_lot(**connection, bread).value_or(-1), 0);
    EXPECT_EQ(sale_repository::count_sale_items_of_lot(**connection, biscuits).value_or(-1), 1);
    EXPECT_EQ(sale_repository::count_sale_movements_of_lot(**connection, biscuits).value_or(-1), 1);

    auto const before = written();
    // A lot recalled after its sale blocks even an edit that leaves its quantity unchanged.
    // `written` does not read the lots' status, so the text taken just above stays comparable.
    set_status(biscuits, "recalled");
    EXPECT_EQ(refused("update_sale", { { "saleId", sale_id }, { "data", sale({ item(biscuits, 5) }) } }),
              Json("Il lotto L2 non è vendibile: il suo stato non è 'active' (sospeso, bloccato o richiamato)."));
    EXPECT_EQ(refused("update_sale", { { "saleId", sale_id }, { "data", sale(Json::array()) } }),
              Json("Aggiungi almeno un articolo alla vendita."));
    // A missing sale shows only once its items have passed.
    EXPECT_EQ(refused("update_sale", { { "saleId", 999 }, { "data", sale({ item(bread, 1) }) } }),
              Json("Record non trovato"));
    // No sale 999 means nothing to give back, so the 11 are measured against the plain balance of
    // 10, and the stock message comes before the missing record.
    EXPECT_EQ(refused("update_sale", { { "saleId", 999 }, { "data", sale({ item(bread, 11) }) } }),
              Json("Quantità richiesta (11) superiore alla disponibilità del lotto L1 (disponibili: 10)."));
    EXPECT_EQ(written(), before);
    // One insert and the two updates that went through; the refused ones leave no audit row.
    EXPECT_EQ(audit("sales"), (std::vector<std::string> { "INSERT 1 1", "UPDATE 1 1", "UPDATE 1 1" }));
}

TEST_F(SaleTest, DeletionGivesTheQuantitiesBack)
{
    auto const bread = add_lot({ .number = "L1", .stock = 10 });
    ok("create_sale", { { "data", sale({ item(bread, 3), item(bread, 2) }) } });
    ok("create_sale", { { "data", sale({ item(bread, 1) }) } });
    // 10 - 3 - 2 - 1 = 4. Deleting the first sale returns both of its items, 4 + 5 = 9, and leaves
    // the second sale's item and movement in place.
    EXPECT_EQ(balance(bread), 4);

    EXPECT_EQ(ok("delete_sale", { { "saleId", 1 } }), Json("Vendita eliminata con successo."));
    EXPECT_EQ(balance(bread), 9);
    auto connection = pool().acquire();
    EXPECT_EQ(sale_repository::count_sale_items_of_lot(**connection, bread).value_or(-1), 1);
    EXPECT_EQ(sale_repository::count_sale_movements_of_lot(**connection, bread).value_or(-1), 1);

    auto const before = written();
    // Deleting again must fail and not give the 5 back a second time.
    EXPECT_EQ(refused("delete_sale", { { "saleId", 1 } }), Json("Record non trovato"));
    EXPECT_EQ(written(), before);
    EXPECT_EQ(audit("sales"), (std::vector<std::string> { "INSERT 1 1", "INSERT 2 1", "DELETE 1 1" }));
}

TEST_F(SaleTest, ChangesNeedALoggedInUser)
{
    auto const bread = add_lot({ .number = "L1", .stock = 10 });
    log_out();
    EXPECT_EQ(refused("create_sale", { { "data", sale({ item(bread, 1) }) } }), Json("Nessun utente autenticato"));
    // Sale 1 does not exist, yet the answer is about the login: the user is checked before the
    // sale is looked for.
    EXPECT_EQ(refused("update_sale", { { "saleId", 1 }, { "data", sale({ item(bread, 1) }) } }),
              Json("Nessun utente autenticato"));
    EXPECT_EQ(refused("delete_sale", { { "saleId", 1 } }), Json("Nessun utente autenticato"));
    // Only the movement that produced the lot is there, with no sale and no audit row.
    EXPECT_EQ(written(), "0 sales; ; " + std::to_string(bread) + ":production_output:10.0:1; ");
}

TEST_F(SaleTest, ListAndDetailCarryTheItemsInWritingOrder)
{
    auto const bread = add_lot({ .number = "L1", .stock = 10 });
    auto const biscuits = add_lot({ .number = "L2", .stock = 10, .food_id = kBiscuits });
    // The second item has no unit on purpose, to show how list and detail each present that.
    ok("create_sale", { { "data", sale({ item(bread, 1.5), { { "lot_id", biscuits }, { "quantity", 2 } } }) } });
    auto later = sale({ item(biscuits, 1) });
    // A later day puts this sale ahead of the other two, which share a date.
    later["sale_date"] = "2026-03-11";
    later.erase("document_number");
    ok("create_sale", { { "data", sale({ item(bread, 1) }) } });
    ok("create_sale", { { "data", later } });
    // The second sale, on the first one's date, names a channel that is gone.
    execute_sql("UPDATE sales SET sale_channel_id = 77, document_number = NULL WHERE id = 2");

    auto const sales = ok("get_sales");
    // An ASSERT, because the lines below index a constant array, and nlohmann leaves an index past
    // its end undefined.
    ASSERT_EQ(sales.size(), 3u);
    // Sale 3 is of the 11th; 2 and 1 are both of the 10th, so the greater id comes first.
    EXPECT_EQ(sales[0]["id"], 3);
    EXPECT_EQ(sales[1]["id"], 2);
    EXPECT_EQ(sales[2], Json::parse(R"({"id":1,"customer_id":3,"customer_name":"Bar Centrale","document_number":"DDT-1",
        "sale_date":"2026-03-10","sale_channel_name":"Banco","items":[
        {"id":1,"lot_id":1,"lot_number":"L1","food_name":"Pane","gtin":"8001","quantity":1.5,"unit_of_measure_id":1,
         "um_symbol":"kg"},
        {"id":2,"lot_id":2,"lot_number":"L2","food_name":"Biscotti","gtin":"8002","quantity":2.0,
         "unit_of_measure_id":null,"um_symbol":null}]})"));
    // A channel that no longer exists leaves the sale in the list with a null name. The detail
    // still returns the stored id 77.
    EXPECT_EQ(sales[1]["sale_channel_name"], nullptr);
    EXPECT_EQ(sales[1]["document_number"], nullptr);

    // The detail differs from the list's row: it adds the channel's id and each item's food_id,
    // and gives a missing unit symbol as "" where the list gives null.
    EXPECT_EQ(ok("get_sale_by_id", { { "saleId", 1 } }), Json::parse(R"({"id":1,"customer_id":3,
        "customer_name":"Bar Centrale","document_number":"DDT-1","sale_date":"2026-03-10","sale_channel_id":1,
        "sale_channel_name":"Banco","items":[
        {"id":1,"food_id":1,"lot_id":1,"lot_number":"L1","food_name":"Pane","gtin":"8001","quantity":1.5,
         "unit_of_measure_id":1,"um_symbol":"kg"},
        {"id":2,"food_id":2,"lot_id":2,"lot_number":"L2","food_name":"Biscotti","gtin":"8002","quantity":2.0,
         "unit_of_measure_id":null,"um_symbol":""}]})"));
    EXPECT_EQ(ok("get_sale_by_id", { { "saleId", 2 } })["sale_channel_id"], 77);

    // In windows: the same sales in the same order, searched over every sale
    // (its items included), with the count of all matches.
    auto const first = ok("get_sales", { { "limit", 2 } });
    // With a limit the answer is an object of `rows` and `total` instead of a bare array, and the
    // total counts the matches, not the rows of the window: 3 here, with 2 shown.
    EXPECT_EQ(first["rows"], Json({ sales[0], sales[1] }));
    EXPECT_EQ(first["total"], 3);
    EXPECT_EQ(ok("get_sales", { { "offset", 2 }, { "limit", 2 } })["rows"], Json({ sales[2] }));
    // Only sale 1 still has its document: sale 3 was made without one, and sale 2 lost its own in
    // the update above.
    auto const searched = ok("get_sales", { { "limit", 50 }, { "search", "ddt-1" } });
    EXPECT_EQ(searched["rows"], Json({ sales[2] }));
    EXPECT_EQ(searched["total"], 1);
    // "%" is looked for as a character and not as a wildcard, which would have matched all three
    // sales.
    EXPECT_EQ(ok("get_sales", { { "limit", 50 }, { "search", "%" } })["total"], 0);
    struct Case {
        char const* search;
        std::int64_t offset;
        std::vector<int> ids;
        int total;
    };
    // Sale 1 holds Pane and Biscotti, sale 2 Pane and sale 3 Biscotti. So "l2 - bisc" matches 3
    // and 1, and an offset of 1 leaves 1. An offset past the last match gives no rows but still
    // the full count. A date is found as the page writes it, not as it is stored.
    for (auto const& [search, offset, ids, total] : std::vector<Case> {
             { "pane", 0, { 2, 1 }, 2 },
             { "l2", 0, { 3, 1 }, 2 },
             // The row shows no GTIN; an item as written, lot, food and quantity.
             { "8002", 0, {}, 0 },
             { "l2 - bisc", 1, { 1 }, 2 },
             { "bar centrale", 0, { 3, 2, 1 }, 3 },
             { "11/03/2026", 0, { 3 }, 1 },
             { "2026-03-11", 0, {}, 0 },
             { "pane", 5, {}, 2 },
         }) {
        auto const answer = ok("get_sales", { { "limit", 50 }, { "offset", offset }, { "search", search } });
        std::vector<int> listed;
        for (auto const& row : answer["rows"])
            listed.push_back(row["id"].get<int>());
        EXPECT_EQ(listed, ids) << search;
        EXPECT_EQ(answer["total"], total) << search;
    }

    // A sale whose customer is gone is neither listed nor found.
    execute_sql("DELETE FROM companies WHERE id = 3");
    EXPECT_EQ(ok("get_sales"), Json::array());
    EXPECT_EQ(ok("get_sales", { { "limit", 50 } })["total"], 0);
    EXPECT_EQ(ok("get_sales", { { "limit", 50 }, { "search", "pane" } })["total"], 0);
    EXPECT_EQ(refused("get_sale_by_id", { { "saleId", 1 } }), Json("Record non trovato"));
}

TEST_F(SaleTest, SaleableFoodsAndLotsFollowTheSaleFilterButNotTheStatus)
{
    // L9 is added before L1 with the same expiry, so that the order by number cannot come from the
    // order of insertion.
    add_lot({ .number = "L9", .stock = 4, .expiration_date = day_from_today(5) });
    add_lot({ .number = "L1", .stock = 4, .expiration_date = day_from_today(5) });
    auto const today = add_lot({ .number = "L2", .stock = 2.5, .expiration_date = day_from_today(0) });
    // A quarantined lot is offered all the same: the status is checked when the sale is recorded,
    // not when the lots are listed.
    auto const quarantined = add_lot({ .number = "l3", .stock = 1, .expiration_date = day_from_today(9) });
    set_status(quarantined, "quarantined");
    add_lot({ .number = "L4", .stock = 5, .expiration_date = day_from_today(-1) });
    // With an empty expiry the lot stays out of the list, although create_sale accepts such a lot.
    add_lot({ .number = "L5", .stock = 5, .expiration_date = "" });
    add_lot({ .number = "S6", .stock = 5 });
    add_lot({ .number = "L7", .stock = 5, .lot_type = "incoming" });
    // Biscotti's only saleable lot is used up: the food stays listed.
    auto const sold_out = add_lot({ .number = "L8", .stock = 3, .food_id = kBiscuits });
    // Uses up L8 and takes L2 from 2.5 to 2.0, so the listed quantity must be the current balance
    // and not what was produced.
    ok("create_sale", { { "data", sale({ item(sold_out, 3), item(today, 0.5) }) } });

    auto const lots = ok("get_saleable_lots", { { "foodId", kBread } });
    std::vector<std::string> listed;
    for (auto const& lot : lots)
        listed.push_back(lot["lot_number"].get<std::string>() + "=" + lot["quantity_available"].dump());
    // By expiry, then by number: L2 today, L1 and L9 in five days, l3 in nine.
    EXPECT_EQ(listed, (std::vector<std::string> { "L2=2.0", "L1=4.0", "L9=4.0", "l3=1.0" }));
    EXPECT_EQ(lots[0],
              Json({ { "lot_id", today },
                     { "lot_number", "L2" },
                     { "expiration_date", day_from_today(0) },
                     { "quantity_available", 2.0 },
                     { "unit_of_measure_id", 1 },
                     { "um_symbol", "kg" } }));
    EXPECT_EQ(ok("get_saleable_lots", { { "foodId", kBiscuits } }), Json::array());
    // An unknown food gives an empty list, not an error.
    EXPECT_EQ(ok("get_saleable_lots", { { "foodId", 999 } }), Json::array());

    // Ordered by name, since Biscotti comes first with the greater id.
    EXPECT_EQ(ok("get_saleable_foods"), Json::parse(R"([
        {"food_id":2,"gtin":"8002","name":"Biscotti","default_unit_of_measure_id":2,"um_symbol":"pz"},
        {"food_id":1,"gtin":"8001","name":"Pane","default_unit_of_measure_id":1,"um_symbol":"kg"}])"));
}

// A food made every day has hundreds of lots in stock: the choice asks for a
// window of those whose number holds what is typed, the sellable ones first.
TEST_F(SaleTest, TheLotChoiceNarrowsByAnyPartOfTheNumberSellableLotsFirst)
{
    // The expiry days run against the numbers, so an order by number would give a different list.
    add_lot({ .number = "L20261216090000", .stock = 4, .expiration_date = day_from_today(9) });
    add_lot({ .number = "L20261216120000", .stock = 4, .expiration_date = day_from_today(3) });
    add_lot({ .number = "L20261215080000", .stock = 4, .expiration_date = day_from_today(1) });
    // Expires before the other listed lots but is recalled, so only the rule that puts sellable
    // lots first can place it last.
    set_status(add_lot({ .number = "L20261214080000", .stock = 4, .expiration_date = day_from_today(0) }), "recalled");
    add_lot({ .number = "L20261213080000", .stock = 4, .expiration_date = day_from_today(-1) });
    add_lot({ .number = "L2026_1216", .stock = 4, .expiration_date = day_from_today(20) });

    struct Case {
        char const* search;
        std::int64_t offset;
        std::int64_t limit;
        std::vector<std::string> numbers;
    };
    // The search matches any part of the number in either letter case, and "_" stands for itself:
    // as a LIKE wildcard, "_1216" would also match L20261216090000. Offset and limit apply after
    // the order, so "L" from 1 skips L20261215080000. The lot that expired yesterday is not found
    // even by its own number.
    std::vector<Case> const cases {
        { "", 0, 30, { "L20261215080000", "L20261216120000", "L20261216090000", "L2026_1216", "L20261214080000" } },
        { "L", 1, 2, { "L20261216120000", "L20261216090000" } },
        { "l20261216", 0, 30, { "L20261216120000", "L20261216090000" } },
        { "1216", 0, 30, { "L20261216120000", "L20261216090000", "L2026_1216" } },
        { "_1216", 0, 30, { "L2026_1216" } },
        { "0800", 0, 30, { "L20261215080000", "L20261214080000" } },
        { "L20261213", 0, 30, {} },
    };
    for (auto const& c : cases) {
        std::vector<std::string> listed;
        for (auto const& lot :
             ok("get_saleable_lots",
                { { "foodId", kBread }, { "search", c.search }, { "offset", c.offset }, { "limit", c.limit } }))
            listed.push_back(lot["lot_number"].get<std::string>());
        EXPECT_EQ(listed, c.numbers) << c.search;
    }
    // Six lots were added; the expired one is left out and the recalled one is kept.
    EXPECT_EQ(ok("get_saleable_lots", { { "foodId", kBread } }).size(), 5U) << "without a limit, the whole list";
}

// Expiry is judged against the program's date, not the machine's: with the
// clock fixed in the past, a lot that expires on that day is still offered.
TEST_F(SaleTest, SaleableListsJudgeExpiryByTheProgramsClock)
{
    // At 18:00 UTC it is still 29 February in zones below UTC+6, Italy's among them, so the result
    // does not hang on the machine's time zone there.
    testing::FixedClock fixed { testing::utc_moment(2024y / February / 29, 18h) };
    add_lot({ .number = "L1", .stock = 4, .expiration_date = "2024-02-29" });
    add_lot({ .number = "L2", .stock = 4, .expiration_date = "2024-02-28" });

    auto const lots = ok("get_saleable_lots", { { "foodId", kBread } });
    ASSERT_EQ(lots.size(), 1U);
    EXPECT_EQ(lots[0]["lot_number"], "L1");
    // Pane is offered on the strength of L1 alone, so the list of foods must use the same date as
    // the list of lots.
    EXPECT_EQ(ok("get_saleable_foods").size(), 1U);
}

TEST_F(SaleTest, ChannelsComeByNameWhateverTheirFlags)
{
    // Switched off and given a high sort order, the channel must still be listed, in its place by
    // name.
    execute_sql("UPDATE sale_channels SET active = 0, sort_order = 99 WHERE code = 'wholesale'");
    auto const channels = ok("get_sale_channels");
    ASSERT_EQ(channels.size(), 6u);
    // Asporto has id 2 and sort_order 2, so coming first shows that neither of them sets the
    // order.
    EXPECT_EQ(channels[0],
              Json({ { "id", 2 },
                     { "code", "takeaway" },
                     { "name", "Asporto" },
                     { "description", "Ordini da asporto" },
                     { "active", 1 },
                     { "sort_order", 2 } }));
    EXPECT_EQ(channels[4]["name"], "Ingrosso");
    EXPECT_EQ(channels[4]["active"], 0);
}

// The same rows and helpers, with the sales requested over the LAN server.
class SaleRoutesTest : public SaleRows<testing::LanRouteTest> { };

TEST_F(SaleRoutesTest, RoutesAnswerLikeTheCommands)
{
    auto const bread = add_lot({ .number = "L1", .stock = 10 });
    auto const lot = std::to_string(bread);
    // The body is put together as text because some cases need what a Json object cannot hold: a
    // repeated key, or a number too large for a double.
    auto const body = [&](std::string const& items, std::string const& customer = "3") {
        return R"({"customer_id":)" + customer + R"(,"sale_date":"2026-03-10","items":[)" + items + "]}";
    };
    auto const one = R"({"lot_id":)" + lot + R"(,"quantity":4})";
    // The requests run in order on one lot of 10. The first sale takes 4, so 7 is refused with 6
    // left. The sale sent as an array, its fields told by position, takes 1 and leaves 5; it gets
    // id 2, as the refused ones use up no id. The edit of sale 1 to 9 just fits, 5 + 4 given back,
    // and deleting sale 2 returns 1. Unreadable JSON or a bad query string answers 400, a body of
    // the wrong shape 422, and a refusal by the sale rules 500.
    expect_replies({
        { Verb::post, "/api/sales", body(one), 401, "Accesso non autorizzato", false },
        { Verb::post, "/api/sales", body(one), 200, "Vendita registrata con successo." },
        { Verb::post, "/api/sales", body(R"({"lot_id":)" + lot + R"(,"quantity":7})"), 500,
          "Validation error: Quantità richiesta (7) superiore alla disponibilità del lotto L1 (disponibili: 6)." },
        { Verb::post, "/api/sales", body(R"({"lot_id":)" + lot + R"(,"quantity":1e999})"), 400,
          "Failed to parse the request body as JSON: number overflow" },
        { Verb::post, "/api/sales", body(one, "0"), 500, "Validation error: Seleziona un cliente per la vendita." },
        { Verb::post, "/api/sales", body(one, "999"), 500, "Database error" },
        { Verb::post, "/api/sales", body(R"({"lot_id":)" + lot + R"(,"quantity":1,"quantity":2})"), 422,
          "Failed to deserialize the JSON body into the target type: duplicate field `quantity`" },
        { Verb::post, "/api/sales", body(R"({"lot_id":1.5,"quantity":1})"), 422, "" },
        { Verb::post, "/api/sales", "[3,null,\"2026-03-11\",null,null,null,2,[[" + lot + ",1,null]]]", 200,
          "Vendita registrata con successo." },
        { Verb::get, "/api/sales/2", std::nullopt, 200, R"({"id":2,"customer_id":3,"customer_name":"Bar Centrale")" },
        { Verb::get, "/api/sales/abc", std::nullopt, 400, "" },
        { Verb::get, "/api/sales/99", std::nullopt, 500, "Record not found" },
        { Verb::put, "/api/sales/99", body(one), 500, "Record not found" },
        { Verb::put, "/api/sales/1", body(R"({"lot_id":)" + lot + R"(,"quantity":9})"), 200,
          "Vendita aggiornata con successo." },
        { Verb::delete_, "/api/sales/2", std::nullopt, 200, "Vendita eliminata con successo." },
        { Verb::delete_, "/api/sales/2", std::nullopt, 500, "Record not found" },
        { Verb::get, "/api/saleable-lots?food_id=1", std::nullopt, 200, R"([{"lot_id":)" + lot },
        { Verb::get, "/api/saleable-lots?food_id=1&search=zz&limit=5", std::nullopt, 200, "[]" },
        { Verb::get, "/api/saleable-lots", std::nullopt, 400, "Failed to deserialize query string" },
        { Verb::get, "/api/saleable-lots?foodId=1", std::nullopt, 400, "Failed to deserialize query string" },
        { Verb::get, "/api/saleable-lots?food_id=1&food_id=1", std::nullopt, 400,
          "Failed to deserialize query string" },
        { Verb::get, "/api/saleable-foods", std::nullopt, 200, R"([{"food_id":1,)" },
        { Verb::get, "/api/sale-channels", std::nullopt, 200, R"([{"id":2,"code":"takeaway")" },
    });
    // What is left of 10 once sale 1 holds 9 and sale 2 is gone.
    EXPECT_EQ(balance(bread), 1);
    auto const listed = call("get_sales");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 1u);
}

// The whole list of sales, which the LAN door reads a window at a time, is
// the desktop's list byte for byte: windows end among sales of one date,
// and sales have no item, one or two, with or without a channel.
TEST_F(SaleRoutesTest, TheWholeListReadInWindowsIsTheCommandsText)
{
    auto const bread = add_lot({ .number = "L1", .stock = 10 });
    auto const biscuits = add_lot({ .number = "L2", .stock = 10, .food_id = kBiscuits });
    // Written by SQL, since 6000 sales would not fit the lots' stock. The remainders mix the
    // shapes: sale 1 has bread only, 3 has both items, 4 has none and 12 biscuits only. Three
    // dates over 6000 sales put 2000 on each day, so the id has to settle the order within a day.
    // Dividing by 7.0 gives quantities with long fractions, which both doors must write alike.
    execute_sql(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
        "INSERT INTO sales (customer_id, document_number, sale_date, sale_channel_id) "
        "SELECT 3 + i % 2, 'DDT-' || i, '2026-03-1' || (i % 3), CASE WHEN i % 5 = 0 THEN NULL ELSE 1 END FROM n;"
        "INSERT INTO sale_items (sale_id, lot_id, quantity, unit_of_measure_id) "
        "SELECT id, "
        + std::to_string(biscuits)
        + ", id / 7.0, 2 FROM sales WHERE id % 3 = 0;"
          "INSERT INTO sale_items (sale_id, lot_id, quantity, unit_of_measure_id) "
          "SELECT id, "
        + std::to_string(bread) + ", 1, NULL FROM sales WHERE id % 4 <> 0;");
    auto const listed = call("get_sales");
    ASSERT_TRUE(listed);
    // Compact, with non-ASCII letters left as they are; `replace` keeps dump from throwing on
    // invalid UTF-8.
    auto const expected = listed->dump(-1, ' ', false, Json::error_handler_t::replace);
    // Guards the test itself: a list that fitted into one piece would pass without a window ever
    // ending inside it.
    ASSERT_GT(expected.size(), 4 * web::PiecewiseBody::kPieceSize) << "the list spans several windows";

    auto const reply = testing::HttpsClient(m_port).get("/api/sales", m_token);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200U);
    EXPECT_EQ(reply->body.size(), expected.size());
    // Compared as a bool so that a difference does not print both long texts; the size check above
    // gives a first hint.
    EXPECT_TRUE(reply->body == expected);
}

} // namespace
} // namespace quorbel
