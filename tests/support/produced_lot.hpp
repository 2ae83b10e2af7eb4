#pragma once

#include "db/pool.hpp"
#include "ground/local_time.hpp"
#include "repositories/inventory_repository.hpp"
#include "repositories/lot_repository.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace quorbel::testing {

inline std::string day_from_today(int days)
{
    return local_time::date_text(std::chrono::sys_days(local_time::today()) + std::chrono::days(days));
}

// A lot made through the lot layer, with its stock as production output. The
// registry rows it needs: unit 1, company 1 the owner (maker of the internal
// lots) and company 2 a supplier (of every other kind).
struct ProducedLot {
    std::string number;
    double stock {};
    std::string expiration_date { day_from_today(30) };
    std::string lot_type { lot_repository::kInternalLot };
    std::int64_t food_id { 1 };
};

inline std::int64_t add_produced_lot(db::Pool& pool, ProducedLot const& lot)
{
    auto const id = db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
        auto const lot_id = TRY(
            lot_repository::create_lot(transaction,
                                       NewLot { .supplier_id = lot.lot_type == lot_repository::kInternalLot ? 1 : 2,
                                                .number = lot.number,
                                                .food_id = lot.food_id,
                                                .lot_type = lot.lot_type,
                                                .production_date = std::nullopt,
                                                .expiration_date = lot.expiration_date,
                                                .unit_of_measure_id = 1,
                                                .temp_detected = std::nullopt,
                                                .temp_expected_min = std::nullopt,
                                                .temp_expected_max = std::nullopt,
                                                .notes = std::nullopt,
                                                .created_by = 1 }));
        if (lot.stock > 0)
            TRY(inventory_repository::create_production_output_movement(transaction, lot_id, lot.stock, 1,
                                                                        local_time::timestamp(), 1, 1));
        return lot_id;
    });
    EXPECT_TRUE(id) << id.error().debug();
    return id.value_or(0);
}

// The lot's balance on the ledger; -1 where it cannot be read.
inline double lot_balance(db::Pool& pool, std::int64_t lot_id)
{
    auto connection = pool.acquire();
    return inventory_repository::get_lot_balance(**connection, lot_id).value_or(-1);
}

} // namespace quorbel::testing
