/*
 * Turns a few arguments into the nested JSON argument of the receive_delivery command and measures
 * what a receipt left behind. The pieces nest: a food goes into a line, lines go as an array into
 * a delivery, and receive() wraps that under "data" and calls the command. Supplier, unit, user
 * and stored food come from members the base fixture has to have set before a builder runs. The
 * counts and balances are read through connections of their own, so they show committed rows
 * rather than anything a call merely answered.
 */
#pragma once

#include "support/lot_fixture.hpp"

#include <string>
#include <vector>

namespace quorbel::testing {

// Builders of the delivery records that the receiving page and LAN clients send.
class DeliveryFixture : public LotFixture {
protected:
    using Json = commands::Json;

    // A line of a new lot of `food` (a food JSON object) with the fixture's
    // supplier and unit.
    Json line(Json food, std::string const& lot_number, double received, double accepted,
              std::string const& outcome = "accepted", Json issues = Json::array()) const
    {
        // Quantities and outcome are copied in without being checked against each other, so a test
        // can build a contradictory line, such as 10 received and 12 accepted. The detected
        // temperature, 3.5, lies inside the expected range of 0 to 4; a test of a breach has to
        // overwrite it in the returned object.
        return Json {
            { "lot_id", 0 },
            { "food", std::move(food) },
            { "supplier_id", m_supplier },
            { "lot_number", lot_number },
            { "production_date", nullptr },
            { "expiration_date", "2025-06-30" },
            { "received_quantity", received },
            { "controlled_quantity", 0 },
            { "accepted_quantity", accepted },
            { "unit_of_measure_id", m_kg },
            { "temp_detected", 3.5 },
            { "temp_expected_min", 0 },
            { "temp_expected_max", 4 },
            { "outcome", outcome },
            { "notes", "nota riga" },
            { "issues", std::move(issues) },
            { "status_code", nullptr },
        };
    }

    // The fixture's stored food, named by id.
    Json stored_food() const { return food_json(m_food, "8001", "Farina"); }

    // A food named by GTIN only, as the receiving page sends it (id 0).
    Json food_json(std::int64_t id, std::string const& gtin, std::string const& name,
                   Json allergens = Json::array()) const
    {
        // Both stored and new foods take this shape, with the id telling them apart; the supplier
        // doubles as the producer, and the category is fixed at 1.
        return Json {
            { "id", id },
            { "gtin", gtin },
            { "name", name },
            { "default_unit_of_measure_id", m_kg },
            { "category_id", 1 },
            { "producer_id", m_supplier },
            { "country", "IT" },
            { "description", "" },
            { "shelf_life_days", 0 },
            { "storage_min_temp", nullptr },
            { "storage_max_temp", nullptr },
            { "allergens", std::move(allergens) },
        };
    }

    // Gives an array holding one issue, ready to be passed as the `issues` of line(). An empty
    // `type` becomes a JSON null rather than a missing key.
    Json issue(std::optional<std::int64_t> type, std::string const& description = "Confezione rotta") const
    {
        // The affected quantity is 3 whatever the line holds, so a line of fewer than 3 units
        // needs it changed. Both branches of the conditional are made Json because an integer and
        // nullptr share no common type.
        return Json::array({ Json { { "id", 0 },
                                    { "issue_type_id", type ? Json(*type) : Json(nullptr) },
                                    { "description", description },
                                    { "affected_quantity", 3 },
                                    { "corrective_action", "Reso" } } });
    }

    // `items` has to be an array even for a single line. `id` reaches the document only; the
    // control keeps id 0.
    Json delivery(Json items, std::string const& number = "DDT1", std::int64_t id = 0) const
    {
        // Two deliveries built with different numbers still share the protocol number P20250111,
        // so a test that needs distinct protocols has to overwrite it.
        return Json {
            { "document",
              { { "id", id },
                { "document_number", number },
                { "document_date", "2025-01-10" },
                { "sender_id", m_supplier },
                { "carrier_id", 0 },
                { "received_date", "2025-01-11" },
                { "notes", nullptr } } },
            { "control",
              { { "id", 0 },
                { "protocol_number", "P20250111" },
                { "inspector_user_id", m_user },
                { "inspection_date", "2025-01-11" },
                { "notes", nullptr } } },
            { "items", std::move(items) },
        };
    }

    // What a call was refused with; a call that succeeded gives "accepted".
    static Json rejection(CallResult const& result) { return result ? Json("accepted") : result.error(); }

    // Returns the result unchecked, unlike ok() and refused(), so one test can handle both
    // outcomes, for example through rejection().
    CallResult receive(Json data) { return call("receive_delivery", { { "data", std::move(data) } }); }

    // Row counts of every table a receipt writes, in one text.
    std::string table_counts() const
    {
        // Comparing this text before and after a refused receipt shows whether a partial write
        // stayed behind, audit rows included. The fixed table order makes two texts comparable, as
        // in "delivery_documents=1 delivery_controls=1 ...". A row updated in place leaves the
        // counts unchanged.
        std::string counts;
        for (auto const* table :
             { "delivery_documents", "delivery_controls", "delivery_document_items", "delivery_control_issues", "lots",
               "inventory_movements", "lots_rejected", "foods", "food_allergens", "audit_logs" })
            counts += std::string(table) + "=" + std::to_string(scalar(std::string("SELECT COUNT(*) FROM ") + table))
                + " ";
        return counts;
    }

    // The lot's balance, summed from its movements.
    double balance_of(std::int64_t lot_id) const
    {
        // Only 'incoming' adds; any other movement type subtracts, so 10 incoming followed by 4 of
        // another type gives 6. SUM over no rows is NULL, which COALESCE turns into 0 for a lot
        // without movements.
        return SQLite::Database(database_path().string())
            .execAndGet(
                "SELECT COALESCE(SUM(CASE WHEN movement_type = 'incoming' THEN quantity ELSE -quantity END), 0) "
                "FROM inventory_movements WHERE lot_id = "
                + std::to_string(lot_id))
            .getDouble();
    }

    // The id of the lot with this number, for tests that know only the number they sent. The lot
    // has to exist: with no matching row, reading the column throws.
    std::int64_t lot_numbered(std::string const& number) const
    {
        return scalar("SELECT id FROM lots WHERE number = '" + number + "'");
    }
};

} // namespace quorbel::testing
