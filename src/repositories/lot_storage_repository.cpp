/*
 * Keeps the placements of lots in storage units, with end_date as the only state: a row counts
 * toward its lot while end_date is null. Closing and reopening flip that column and leave the
 * quantity alone, so the placed total follows from the rows at each read.
 */
#include "repositories/lot_storage_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::lot_storage_repository {

Result<std::int64_t> insert(db::WriteTransaction& transaction, std::int64_t lot_id, std::int64_t storage_unit_id,
                            double quantity, std::string const& start_date)
{
    TRY(transaction.execute("INSERT INTO lot_storage (lot_id, storage_unit_id, quantity, start_date) "
                            "VALUES (?, ?, ?, ?)",
                            lot_id, storage_unit_id, quantity, start_date));
    // Read straight after the insert, since a later insert on the same connection would replace
    // the id.
    return transaction.last_insert_id();
}

Result<std::optional<LotStorage>> get_by_id(db::Connection& connection, std::int64_t id)
{
    return connection.query_optional<LotStorage>(
        "SELECT " + db::columns_of<LotStorage>() + " FROM lot_storage WHERE id = ?", db::read<LotStorage>, id);
}

Result<void> close_storage(db::WriteTransaction& transaction, std::string const& end_date, std::int64_t id)
{
    TRY(transaction.execute("UPDATE lot_storage SET end_date = ? WHERE id = ?", end_date, id));
    return {};
}

Result<void> reopen(db::WriteTransaction& transaction, std::int64_t id)
{
    TRY(transaction.execute("UPDATE lot_storage SET end_date = NULL WHERE id = ?", id));
    return {};
}

Result<void> delete_by_id(db::WriteTransaction& transaction, std::int64_t id)
{
    TRY(transaction.execute("DELETE FROM lot_storage WHERE id = ?", id));
    return {};
}

// SUM over no rows is null, which COALESCE turns into 0.0. Open rows of 2.5 and 1.5 beside a
// closed one of 4 give 4.0.
Result<double> get_placed_quantity(db::Connection& connection, std::int64_t lot_id)
{
    return db::query_one<double>(connection,
                                 "SELECT CAST(COALESCE(SUM(quantity), 0.0) AS REAL) AS placed FROM lot_storage "
                                 "WHERE lot_id = ? AND end_date IS NULL",
                                 db::read<double>, lot_id);
}

} // namespace quorbel::lot_storage_repository
