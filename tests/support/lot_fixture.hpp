/*
 * Prepares a database for tests about lots and gives them helpers to add more rows. SetUp() fills
 * the id members, which the helpers then write into the rows they create, so the helpers depend on
 * it having run. Registry rows go in as plain SQL over a separate connection, while lots and
 * ledger movements go through the repositories in a write transaction on the core's pool. A failed
 * repository call marks the test as failed but lets it run on.
 */
#pragma once

#include "repositories/inventory_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "support/asset_test.hpp"
#include "support/lan_route_test.hpp"

#include <cstdint>
#include <string>

namespace quorbel::testing {

// A started core with the owner logged in and the registry rows that lots
// need: a unit, a supplier, a bought food and an issue type.
// `Base` is AssetTest, or LanRouteTest for tests of the REST routes.
template <class Base>
class LotRows : public Base {
protected:
    // The order matters, as later rows carry the ids of earlier ones: the user goes into
    // created_by, the food needs the kg unit and the supplier, and the issue type needs its
    // category. An id used too early would be written as 0.
    void SetUp() override
    {
        Base::SetUp();
        m_user = this->scalar("SELECT id FROM users ORDER BY id LIMIT 1");
        m_kg = insert("INSERT INTO units_of_measure (code, name, symbol, unit_type) VALUES ('kg', 'Chilogrammo', 'kg', "
                      "'weight')");
        m_pieces = insert(
            "INSERT INTO units_of_measure (code, name, symbol, unit_type) VALUES ('pz', 'Pezzi', 'pz', 'count')");
        m_supplier = add_company("Molino Rossi");
        m_food = add_food("8001", "Farina");
        m_issue_category = insert("INSERT INTO issue_categories (code, name, created_by) VALUES ('QUA', 'Qualità', "
                                  + std::to_string(m_user) + ")");
        m_issue_type = insert("INSERT INTO issue_types (issue_category_id, code, name, created_by) VALUES ("
                              + std::to_string(m_issue_category) + ", 'ROT', 'Confezione rotta', "
                              + std::to_string(m_user) + ")");
    }

    // Opens its own connection and commits on return, so the core's connections see the row
    // afterwards. The id is read from that same connection, since SQLite keeps the last rowid per
    // connection. Throws when the file is missing or the statement fails; calling it inside
    // in_transaction() after a write there would meet SQLite's single-writer lock.
    std::int64_t insert(std::string const& statement) const
    {
        SQLite::Database db(this->database_path().string(), SQLite::OPEN_READWRITE);
        db.exec(statement);
        return db.getLastInsertRowid();
    }

    std::int64_t add_company(std::string const& name) const
    {
        return insert("INSERT INTO companies (company_type, legal_name, created_by) VALUES ('supplier', '" + name
                      + "', " + std::to_string(m_user) + ")");
    }

    // The uuid derives from the gtin, "8001" giving "f-8001", so a repeated gtin repeats both. The
    // unit is kg and the producer is the fixture's supplier; category 1 is not added by this
    // fixture and has to be there already.
    std::int64_t add_food(std::string const& gtin, std::string const& name) const
    {
        return insert("INSERT INTO foods (food_uuid, gtin, name, default_unit_of_measure_id, category_id, producer_id, "
                      "country, created_by) VALUES ('f-"
                      + gtin + "', '" + gtin + "', '" + name + "', " + std::to_string(m_kg) + ", 1, "
                      + std::to_string(m_supplier) + ", 'IT', " + std::to_string(m_user) + ")");
    }

    // An incoming lot of the fixture's food, created through the repository.
    std::int64_t add_lot(std::string const& number, std::optional<std::string> expiration_date = std::string(),
                         std::optional<std::int64_t> food_id = std::nullopt) const
    {
        auto const id = db::with_write_transaction(this->pool(), [&](db::WriteTransaction& transaction) {
            return lot_repository::create_lot(transaction,
                                              NewLot {
                                                  .supplier_id = m_supplier,
                                                  .number = number,
                                                  .food_id = food_id.value_or(m_food),
                                                  .lot_type = std::string(lot_repository::kIncomingLot),
                                                  .production_date = std::nullopt,
                                                  .expiration_date = std::move(expiration_date),
                                                  .unit_of_measure_id = m_kg,
                                                  .temp_detected = std::nullopt,
                                                  .temp_expected_min = std::nullopt,
                                                  .temp_expected_max = std::nullopt,
                                                  .notes = std::nullopt,
                                                  .created_by = m_user,
                                              });
        });
        EXPECT_TRUE(id) << id.error().debug();
        // 0 stands for a lot that could not be created; the expectation above has already failed
        // the test by then, without stopping it.
        return id.value_or(0);
    }

    // A lot with `stock` on the ledger; answers it.
    std::int64_t stocked_lot(std::string const& number, double stock) const
    {
        // stocked_lot("L1", 12.5) creates the lot, then books one incoming movement of 12.5 kg
        // with delivery document 1 as its origin. The fixture adds no row for that document.
        auto const lot = add_lot(number);
        add_movement(lot, inventory_repository::MovementType::Incoming, stock,
                     { inventory_repository::OriginKind::DeliveryDocument, 1 });
        return lot;
    }

    // One movement of `lot` on the ledger, in kg, dated the first of March.
    void add_movement(std::int64_t lot, inventory_repository::MovementType type, double quantity,
                      inventory_repository::Origin origin) const
    {
        // The quantity is passed on as given, with no sign derived from the type. Movements made
        // here share one timestamp, so their date cannot tell which came first.
        EXPECT_TRUE(in_transaction([&](db::WriteTransaction& transaction) {
            return inventory_repository::insert_movement(transaction,
                                                         { .lot_id = lot,
                                                           .type = type,
                                                           .quantity = quantity,
                                                           .unit_of_measure_id = m_kg,
                                                           .movement_date = "2026-03-01 07:00:00",
                                                           .origin = origin,
                                                           .notes = std::nullopt,
                                                           .user_id = m_user });
        }));
    }

    // Runs `work` on one connection in a write transaction, as a service does.
    template <class F>
    auto in_transaction(F&& work) const
    {
        // Hands back the transaction's own result unchecked, so the caller has to test it, as
        // add_movement() does.
        return db::with_write_transaction(this->pool(), std::forward<F>(work));
    }

    std::int64_t m_user {};
    std::int64_t m_kg {};
    // A second unit, counted rather than weighed, for tests that need something other than kg; the
    // helpers here do not use it.
    std::int64_t m_pieces {};
    std::int64_t m_supplier {};
    std::int64_t m_food {};
    std::int64_t m_issue_category {};
    std::int64_t m_issue_type {};
};

class LotFixture : public LotRows<AssetTest> { };

} // namespace quorbel::testing
