/*
 * Reads and writes the rows of units_of_measure. The reads share one SELECT whose column list is
 * derived from the same record type that db::read fills, while the writes name their columns
 * themselves and bind values by position. Nothing here commits: each write runs on the transaction
 * it is handed.
 */
#include "repositories/unit_of_measure_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::unit_of_measure_repository {

namespace {

// The trailing space matters: callers append their WHERE directly to this text.
std::string select_units() { return "SELECT " + db::columns_of<UnitOfMeasureRow>() + " FROM units_of_measure "; }

} // namespace

Result<std::vector<UnitOfMeasureRow>> list_active(db::Connection& connection)
{
    return connection.query<UnitOfMeasureRow>(select_units() + "WHERE active = 1 ORDER BY name, unit_type",
                                              db::read<UnitOfMeasureRow>);
}

Result<UnitOfMeasureRow> get_by_id(db::Connection& connection, std::int64_t id)
{
    return db::query_one<UnitOfMeasureRow>(connection, select_units() + "WHERE id = ?", db::read<UnitOfMeasureRow>, id);
}

Result<std::int64_t> insert(db::WriteTransaction& transaction, std::string_view code, CreateUnitOfMeasure const& unit,
                            std::int64_t decimal_places)
{
    // TRY returns on failure, so the id below is read only after this insert has succeeded.
    TRY(transaction.execute("INSERT INTO units_of_measure (code, name, symbol, unit_type, base_unit_id, "
                            "conversion_factor, decimal_places) VALUES (?, ?, ?, ?, ?, ?, ?)",
                            code, unit.name, unit.symbol, unit.unit_type, unit.base_unit_id, unit.conversion_factor,
                            decimal_places));
    return transaction.last_insert_id();
}

Result<int> update(db::WriteTransaction& transaction, UpdateUnitOfMeasure const& unit, std::int64_t decimal_places)
{
    return transaction.execute("UPDATE units_of_measure SET code = ?, name = ?, symbol = ?, unit_type = ?, "
                               "base_unit_id = ?, conversion_factor = ?, decimal_places = ?, active = ? WHERE id = ?",
                               unit.code, unit.name, unit.symbol, unit.unit_type, unit.base_unit_id,
                               unit.conversion_factor, decimal_places, unit.active, unit.id);
}

Result<void> remove(db::WriteTransaction& transaction, std::int64_t id)
{
    // The row count is dropped, so an id that matches no row also ends in success.
    TRY(transaction.execute("DELETE FROM units_of_measure WHERE id = ?", id));
    return {};
}

Result<bool> exists(db::Connection& connection, std::int64_t id)
{
    // EXISTS yields one row, 0 or 1, even for an unknown id; an inactive unit counts as existing.
    return db::exists(connection, "SELECT EXISTS (SELECT 1 FROM units_of_measure WHERE id = ?) AS found", id);
}

} // namespace quorbel::unit_of_measure_repository
