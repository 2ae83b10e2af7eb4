/*
 * Reads lots and their placements in storage units, and replaces those placements. An allocation
 * is checked completely and then written within one write transaction, so a refusal comes before
 * anything is deleted. The lots to allocate are offered both as a stream and as windows fetched by
 * key, built on the same repository walk. The storage overview turns a flat, ordered window of
 * rows into groups.
 */
#include "services/lot_service.hpp"

#include "ground/local_time.hpp"
#include "repositories/inventory_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "repositories/lot_storage_repository.hpp"
#include "repositories/storage_unit_repository.hpp"
#include "services/service_support.hpp"

#include <cmath>
#include <map>
#include <set>

namespace quorbel::lot_service {

namespace {

constexpr char const* kQuantityNotPositive = "La quantità da allocare deve essere un numero maggiore di zero.";
constexpr char const* kUnitMissing
    = "Il dispositivo di conservazione scelto non esiste più. Aggiorna l'elenco e riprova.";
constexpr char const* kAllocationOverflow
    = "La quantità allocata supera la quantità ricevuta del lotto. L'operazione è stata annullata!";

Result<void> check_units_exist(db::Connection& transaction, std::vector<LotStorage> const& records)
{
    // Several records often share a unit; the set lets each unit be looked up once.
    std::set<std::int64_t> checked;
    for (auto const& record : records) {
        if (!checked.insert(record.storage_unit_id).second)
            continue;
        if (!TRY(storage_unit_repository::get_storage_unit_by_id(transaction, record.storage_unit_id)))
            return refused(kUnitMissing);
    }
    return {};
}

// Placements are compared with what came into the lot, never with its
// balance: using or selling part of a lot does not take it out of its unit.
Result<void> check_allocation(db::Connection& transaction, std::vector<LotStorage> const& records)
{
    // Quantities are summed by lot before the limit is tested. For a lot of 10, records of 6 and 5
    // each fit alone, but together make 11 and are refused.
    std::map<std::int64_t, double> allocated_by_lot;
    for (auto const& record : records) {
        // The finite test is needed besides the sign: NaN is not <= 0 and would also slip through
        // the later comparison, since comparisons with NaN are false.
        if (!std::isfinite(record.quantity) || record.quantity <= 0)
            return refused(kQuantityNotPositive);
        allocated_by_lot[record.lot_id] += record.quantity;
    }
    TRY(check_units_exist(transaction, records));
    for (auto const& [lot_id, allocated] : allocated_by_lot) {
        auto const entered = TRY(inventory_repository::get_lot_entered_quantity(transaction, lot_id));
        // The tolerance absorbs rounding in sums of doubles: 0.1 + 0.2 comes out slightly above
        // 0.3 and would otherwise be refused for a lot of 0.3.
        if (allocated > entered + lot_storage_repository::kPlacementTolerance)
            return refused(kAllocationOverflow);
    }
    return {};
}

Result<std::int64_t> replace_placements(db::WriteTransaction& transaction, std::vector<LotStorage> const& records)
{
    // The old placements of a lot are deleted once, however many records name it, and all
    // deletions precede the first insert, so no new placement is removed again.
    std::set<std::int64_t> cleared;
    for (auto const& record : records) {
        if (cleared.insert(record.lot_id).second)
            TRY(lot_repository::delete_lot_storage(transaction, record.lot_id));
    }
    std::int64_t last_id = 0;
    for (auto const& record : records)
        last_id = TRY(lot_storage_repository::insert(transaction, record.lot_id, record.storage_unit_id,
                                                     record.quantity, local_time::timestamp()));
    return last_id;
}

} // namespace

Result<Lot> get_lot_by_id(db::Pool& pool, std::int64_t lot_id)
{
    auto connection = TRY(pool.acquire());
    return lot_repository::get_lot_by_id(*connection, lot_id);
}

Result<std::int64_t> allocate_lot(db::Pool& pool, std::vector<LotStorage> const& records)
{
    return db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
        // The check shares the write transaction with the replacement, so the quantities and units
        // it saw cannot be changed by another writer in between.
        TRY(check_allocation(transaction, records));
        return replace_placements(transaction, records);
    });
}

records::RowStream<LotStorageOverview> list_lots_to_allocate(db::Pool& pool)
{
    return service_support::pooled_rows(pool, lot_repository::for_each_lot_to_allocate);
}

records::WindowedRows<LotStorageOverview> list_lots_to_allocate_by_window(db::Pool& pool)
{
    // A row is a lot's open placement, or the lot alone when it has none.
    using Placement = std::pair<std::int64_t, std::optional<std::int64_t>>;
    // The lot id alone would not do as a key: a lot with two open placements has two rows, told
    // apart by lot_storage_id.
    auto const placement_of = [](LotStorageOverview const& row) {
        return Placement { row.lot_id, row.lot_storage_id };
    };
    // The first function reads all keys, the second the rows for some of them, and the third finds
    // a row's key again. The first two hold the pool by reference, so it must outlive the returned
    // object.
    return records::windowed_by_keys<LotStorageOverview, Placement>(
        [&pool, placement_of]() -> Result<std::vector<Placement>> {
            auto connection = TRY(pool.acquire());
            std::vector<Placement> keys;
            // Walks the whole list but keeps only the pairs of ids, not the rows.
            TRY(lot_repository::for_each_lot_to_allocate(
                *connection, [&](LotStorageOverview const& row) { keys.push_back(placement_of(row)); }));
            return keys;
        },
        [&pool](std::vector<Placement> const& placements) -> Result<std::vector<LotStorageOverview>> {
            auto connection = TRY(pool.acquire());
            // Rows are fetched by lot, so the answer can include placements of a lot that were not
            // asked for; the key function tells them apart. An id repeats here when several
            // placements of a lot are asked for.
            std::vector<std::int64_t> lot_ids;
            for (auto const& [lot_id, placement] : placements)
                lot_ids.push_back(lot_id);
            return lot_repository::get_lots_to_allocate_of(*connection, lot_ids);
        },
        placement_of);
}

Result<LotStorageWindow> list_lot_storage_window(db::Pool& pool, LotStorageQuery const& query, ListWindow const& window)
{
    auto connection = TRY(pool.acquire());
    auto const awaiting = query.awaiting.value_or(false);
    auto [rows, count] = TRY(lot_repository::list_lot_group_window(*connection, window, awaiting));
    // The rows come group by group; a group ends where the key changes.
    std::vector<LotStorageGroup> groups;
    for (auto& row : rows) {
        // Looked up afresh for each row, as adding a group can move the groups in memory. A group
        // gets its first row as soon as it is created, so front() is valid.
        auto const* last = groups.empty() ? nullptr : &groups.back().rows.front();
        // Food, supplier and lot number together form the key. Rows with lot numbers A, A, B of
        // one food and supplier give two groups, of 2 rows and 1. Equal keys must be adjacent,
        // since only the last group is compared.
        if (last == nullptr || last->food_id != row.food_id || last->supplier_id != row.supplier_id
            || last->lot_number != row.lot_number)
            groups.push_back(LotStorageGroup {});
        groups.back().rows.push_back(std::move(row));
    }
    return LotStorageWindow { count, std::move(groups) };
}

Result<std::vector<LotStorageOverview>> get_lot_storage_by_storage_id(db::Pool& pool, std::int64_t storage_unit_id)
{
    auto connection = TRY(pool.acquire());
    return lot_repository::list_lots_in_storage_unit(*connection, storage_unit_id);
}

} // namespace quorbel::lot_service
