#include "repositories/storage_unit_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::storage_unit_repository {

namespace {

constexpr char const* kUnitColumns = "SELECT id, code, name, room_location, min_temperature, max_temperature, active, "
                                     "created_by FROM storage_units ";

StorageUnitRow map_unit(db::Row const& row)
{
    return StorageUnitRow {
        .id = row.integer("id"),
        .code = row.text("code"),
        .name = row.text("name"),
        .room_location = row.optional_text("room_location"),
        .min_temperature = row.optional_real("min_temperature"),
        .max_temperature = row.optional_real("max_temperature"),
        .active = row.integer("active"),
        .created_by = row.integer("created_by"),
    };
}

StorageType map_type(db::Row const& row)
{
    return StorageType { .id = row.integer("id"), .name = row.text("name") };
}

} // namespace

Result<std::vector<StorageUnitRow>> list_storage_units(db::Connection& connection)
{
    return connection.query<StorageUnitRow>(std::string(kUnitColumns) + "ORDER BY name", map_unit);
}

Result<std::vector<StorageUnitTypeLink>> list_storage_unit_types(db::Connection& connection)
{
    return connection.query<StorageUnitTypeLink>(
        "SELECT sut.storage_id, st.id AS type_id, st.name AS type_name FROM storage_unit_type sut "
        "INNER JOIN storage_types st ON st.id = sut.storage_type ORDER BY st.name",
        [](db::Row const& row) {
            return StorageUnitTypeLink {
                .storage_id = row.integer("storage_id"),
                .type = { .id = row.integer("type_id"), .name = row.text("type_name") },
            };
        });
}

Result<std::vector<StorageType>> list_storage_types(db::Connection& connection)
{
    return connection.query<StorageType>("SELECT id, name FROM storage_types ORDER BY name", map_type);
}

Result<std::optional<StorageType>> get_storage_type_by_name(db::Connection& transaction, std::string_view name)
{
    return transaction.query_optional<StorageType>("SELECT id, name FROM storage_types WHERE name = ?", map_type, name);
}

Result<StorageType> get_storage_type_by_id(db::Connection& transaction, std::int64_t id)
{
    return db::query_one<StorageType>(transaction, "SELECT id, name FROM storage_types WHERE id = ?", map_type, id);
}

Result<std::int64_t> insert_storage_type(db::Connection& transaction, std::string_view name)
{
    TRY(transaction.execute("INSERT INTO storage_types (name) VALUES (?)", name));
    return transaction.last_insert_id();
}

Result<int> update_storage_type(db::Connection& transaction, std::int64_t id, std::string_view name)
{
    return transaction.execute("UPDATE storage_types SET name = ? WHERE id = ?", name, id);
}

Result<std::int64_t> count_storage_type_usage(db::Connection& transaction, std::int64_t type_id)
{
    auto const counts = TRY(transaction.query<std::int64_t>(
        "SELECT COUNT(*) AS cnt FROM storage_unit_type WHERE storage_type = ?",
        [](db::Row const& row) { return row.integer("cnt"); }, type_id));
    return counts.front();
}

Result<int> delete_storage_type(db::Connection& transaction, std::int64_t id)
{
    return transaction.execute("DELETE FROM storage_types WHERE id = ?", id);
}

Result<std::optional<StorageUnitRow>> get_storage_unit_by_code(db::Connection& transaction, std::string_view code)
{
    return transaction.query_optional<StorageUnitRow>(std::string(kUnitColumns) + "WHERE code = ?", map_unit, code);
}

Result<std::optional<StorageUnitRow>> get_storage_unit_by_id(db::Connection& connection, std::int64_t id)
{
    return connection.query_optional<StorageUnitRow>(std::string(kUnitColumns) + "WHERE id = ?", map_unit, id);
}

Result<std::int64_t> insert_storage_unit(db::Connection& transaction, StorageUnitFromFEDto const& unit)
{
    TRY(transaction.execute("INSERT INTO storage_units (code, name, room_location, min_temperature, max_temperature, "
                            "active, created_by) VALUES (?, ?, ?, ?, ?, 1, ?)",
                            unit.code, unit.name, unit.room_location, unit.min_temperature, unit.max_temperature,
                            unit.created_by));
    return transaction.last_insert_id();
}

Result<int> update_storage_unit(db::Connection& transaction, StorageUnitFromFEDto const& unit)
{
    return transaction.execute("UPDATE storage_units SET code = ?, name = ?, room_location = ?, min_temperature = ?, "
                               "max_temperature = ? WHERE id = ?",
                               unit.code, unit.name, unit.room_location, unit.min_temperature, unit.max_temperature,
                               unit.id);
}

Result<void> delete_storage_unit_types(db::Connection& transaction, std::int64_t unit_id)
{
    TRY(transaction.execute("DELETE FROM storage_unit_type WHERE storage_id = ?", unit_id));
    return {};
}

Result<void> insert_storage_unit_type(db::Connection& transaction, std::int64_t unit_id, std::int64_t type_id)
{
    TRY(transaction.execute("INSERT INTO storage_unit_type (storage_id, storage_type) VALUES (?, ?)", unit_id,
                            type_id));
    return {};
}

Result<int> delete_storage_unit(db::Connection& transaction, std::int64_t id)
{
    return transaction.execute("DELETE FROM storage_units WHERE id = ?", id);
}

} // namespace quorbel::storage_unit_repository
