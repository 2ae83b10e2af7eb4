/*
 * Reads and writes storage units, storage types and the links between the two, one SQL statement
 * per call. Units come back without their types: the links are a separate list whose `storage_id`
 * the caller matches to the units. Writing a unit likewise leaves its types alone, so a caller
 * stores the unit first, then clears and adds links under its id. No write here checks names,
 * codes or usage beforehand; the lookups and the usage count give the caller what it needs to
 * decide.
 */
#include "repositories/storage_unit_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::storage_unit_repository {

namespace {

// The column list comes from the same row type that `db::read` fills, so both follow a change to
// `StorageUnitRow`. The trailing space lets callers append a WHERE or ORDER BY clause directly.
std::string select_units() { return "SELECT " + db::columns_of<StorageUnitRow>() + " FROM storage_units "; }

} // namespace

Result<std::vector<StorageUnitRow>> list_storage_units(db::Connection& connection)
{
    return connection.query<StorageUnitRow>(select_units() + "ORDER BY name", db::read<StorageUnitRow>);
}

// A unit with three types gives three rows and a unit with none gives no row, so a missing
// `storage_id` here means a unit without types.
Result<std::vector<StorageUnitTypeLink>> list_storage_unit_types(db::Connection& connection)
{
    return connection.query<StorageUnitTypeLink>(
        "SELECT sut.storage_id, st.id, st.name FROM storage_unit_type sut "
        "INNER JOIN storage_types st ON st.id = sut.storage_type ORDER BY st.name",
        db::read<StorageUnitTypeLink>);
}

Result<std::vector<StorageType>> list_storage_types(db::Connection& connection)
{
    return connection.query<StorageType>("SELECT id, name FROM storage_types ORDER BY name", db::read<StorageType>);
}

// An unknown name is an empty optional, not an error. When checking a rename for duplicates, the
// row found may be the very type being renamed, so compare ids too.
Result<std::optional<StorageType>> get_storage_type_by_name(db::Connection& transaction, std::string_view name)
{
    return transaction.query_optional<StorageType>("SELECT id, name FROM storage_types WHERE name = ?",
                                                   db::read<StorageType>, name);
}

Result<StorageType> get_storage_type_by_id(db::Connection& transaction, std::int64_t id)
{
    return db::query_one<StorageType>(transaction, "SELECT id, name FROM storage_types WHERE id = ?",
                                      db::read<StorageType>, id);
}

Result<std::int64_t> insert_storage_type(db::WriteTransaction& transaction, std::string_view name)
{
    // TRY leaves on a failed insert, so the id read next belongs to this row. It must be read
    // before anything else is inserted on the connection.
    TRY(transaction.execute("INSERT INTO storage_types (name) VALUES (?)", name));
    return transaction.last_insert_id();
}

Result<int> update_storage_type(db::WriteTransaction& transaction, std::int64_t id, std::string_view name)
{
    return transaction.execute("UPDATE storage_types SET name = ? WHERE id = ?", name, id);
}

Result<std::int64_t> count_storage_type_usage(db::Connection& transaction, std::int64_t type_id)
{
    // COUNT without GROUP BY gives one row even when nothing matches, so `front()` has a row to
    // read; an unused type answers 0.
    auto const counts = TRY(transaction.query<std::int64_t>(
        "SELECT COUNT(*) AS cnt FROM storage_unit_type WHERE storage_type = ?", db::read<std::int64_t>, type_id));
    return counts.front();
}

// Removes the type's own row without looking at its links; `count_storage_type_usage` tells
// beforehand whether units still use it.
Result<int> delete_storage_type(db::WriteTransaction& transaction, std::int64_t id)
{
    return transaction.execute("DELETE FROM storage_types WHERE id = ?", id);
}

Result<std::optional<StorageUnitRow>> get_storage_unit_by_code(db::Connection& transaction, std::string_view code)
{
    return transaction.query_optional<StorageUnitRow>(select_units() + "WHERE code = ?", db::read<StorageUnitRow>,
                                                      code);
}

Result<std::optional<StorageUnitRow>> get_storage_unit_by_id(db::Connection& connection, std::int64_t id)
{
    return connection.query_optional<StorageUnitRow>(select_units() + "WHERE id = ?", db::read<StorageUnitRow>, id);
}

Result<std::int64_t> insert_storage_unit(db::WriteTransaction& transaction, StorageUnitFromFEDto const& unit)
{
    // `active` is the literal 1, so six values are bound for seven columns. `unit.id` is not used:
    // the database assigns the id returned below, which the type links then need.
    TRY(transaction.execute("INSERT INTO storage_units (code, name, room_location, min_temperature, max_temperature, "
                            "active, created_by) VALUES (?, ?, ?, ?, ?, 1, ?)",
                            unit.code, unit.name, unit.room_location, unit.min_temperature, unit.max_temperature,
                            unit.created_by));
    return transaction.last_insert_id();
}

Result<int> update_storage_unit(db::WriteTransaction& transaction, StorageUnitFromFEDto const& unit)
{
    // `active` is left as it was, like the author. SQLite counts the rows matched, so saving
    // identical values still answers 1, and 0 means no unit has this id.
    return transaction.execute("UPDATE storage_units SET code = ?, name = ?, room_location = ?, min_temperature = ?, "
                               "max_temperature = ? WHERE id = ?",
                               unit.code, unit.name, unit.room_location, unit.min_temperature, unit.max_temperature,
                               unit.id);
}

// Clears the links before a new set is written. A unit that had none is a success too, since the
// row count is dropped.
Result<void> delete_storage_unit_types(db::WriteTransaction& transaction, std::int64_t unit_id)
{
    TRY(transaction.execute("DELETE FROM storage_unit_type WHERE storage_id = ?", unit_id));
    return {};
}

// Adds one link per call, so a unit with two types takes two calls.
Result<void> insert_storage_unit_type(db::WriteTransaction& transaction, std::int64_t unit_id, std::int64_t type_id)
{
    TRY(transaction.execute("INSERT INTO storage_unit_type (storage_id, storage_type) VALUES (?, ?)", unit_id,
                            type_id));
    return {};
}

Result<int> delete_storage_unit(db::WriteTransaction& transaction, std::int64_t id)
{
    return transaction.execute("DELETE FROM storage_units WHERE id = ?", id);
}

} // namespace quorbel::storage_unit_repository
