/*
 * Maintains storage units, the types assigned to them and the links between the two. Names and
 * codes are trimmed and checked before the database is touched; uniqueness and usage are checked
 * inside the write transaction, next to the change that depends on them. Saving a unit creates or
 * updates it according to its id and rewrites its links in the same transaction. Listing units
 * reads units and links separately and joins them in memory. Failed lists are logged as errors,
 * successful writes as debug lines.
 */
#include "services/storage_unit_service.hpp"

#include "ground/logging.hpp"
#include "ground/text.hpp"
#include "repositories/storage_unit_repository.hpp"
#include "services/audited_write.hpp"
#include "services/service_support.hpp"

#include <fmt/format.h>

#include <unordered_map>

namespace quorbel::storage_unit_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::storage_unit_service";
constexpr std::string_view kUnitsTable = "storage_units";
constexpr std::string_view kTypesTable = "storage_types";

// validate_unit spells out the 3 in its messages, so a new limit has to be changed there too.
constexpr std::size_t kMinimumCodeLength = 3;
constexpr std::size_t kMinimumNameLength = 3;

// The trimmed name is what is compared for uniqueness and stored, so names that differ only in
// surrounding blanks count as the same.
Result<std::string> trimmed_type_name(std::string_view name)
{
    auto const trimmed = text::trim(name);
    if (trimmed.empty())
        return refused("Inserisci la denominazione della tipologia");
    return std::string(trimmed);
}

// A type may keep its own name; any other holder of the name refuses it.
Result<void> ensure_type_name_free(db::Connection& transaction, std::string_view name,
                                   std::optional<std::int64_t> own_id = std::nullopt)
{
    auto const holder = TRY(storage_unit_repository::get_storage_type_by_name(transaction, name));
    // An empty `own_id` differs from every id, so on creation any holder refuses the name. When
    // type 5 is renamed, holder 5 passes and holder 8 is refused.
    if (holder && holder->id != own_id)
        return refused("Tipologia già esistente. Scegli un nome diverso.");
    return {};
}

// Expects code and name already trimmed, as save_storage_unit does: " AB " has 4 characters
// untrimmed but fails here with 2.
Result<void> validate_unit(StorageUnitFromFEDto const& unit)
{
    if (text::character_count(unit.code) < kMinimumCodeLength)
        return refused("Il codice deve essere di almeno 3 caratteri");
    if (text::character_count(unit.name) < kMinimumNameLength)
        return refused("La denominazione deve essere di almeno 3 caratteri");
    if (unit.storage_types.empty())
        return refused("Seleziona almeno una tipologia di storage");
    return {};
}

Result<void> replace_links(db::WriteTransaction& transaction, std::int64_t unit_id,
                           std::vector<std::int64_t> const& type_ids)
{
    // Old links go first, as the deletion is by unit and would take the new ones too. The list
    // sent is therefore the complete set, and a type left out of it is unlinked.
    TRY(storage_unit_repository::delete_storage_unit_types(transaction, unit_id));
    for (auto const type_id : type_ids)
        TRY(storage_unit_repository::insert_storage_unit_type(transaction, unit_id, type_id));
    return {};
}

Result<void> ensure_unit_code_free(db::Connection& transaction, StorageUnitFromFEDto const& unit)
{
    auto const holder = TRY(storage_unit_repository::get_storage_unit_by_code(transaction, unit.code));
    // A new unit carries id 0, so a stored holder of its code refuses it; an existing unit may
    // keep its own code.
    if (holder && holder->id != unit.id)
        return refused("Codice già in uso. Scegli un codice diverso.");
    return {};
}

// A new unit (id 0) is created, any other changed, each with the links to its
// types; answers the unit's id.
Result<std::int64_t> write_unit(db::Pool& pool, StorageUnitFromFEDto const& unit)
{
    // The acting user comes from the unit's `created_by`, for updates too, as no separate user id
    // is passed in.
    audit_log_repository::Journal const journal { kUnitsTable, unit.created_by };
    if (unit.id == 0) {
        return audited_write::create(pool, journal, [&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
            TRY(ensure_unit_code_free(transaction, unit));
            auto const id = TRY(storage_unit_repository::insert_storage_unit(transaction, unit));
            TRY(replace_links(transaction, id, unit.storage_types));
            return id;
        });
    }
    TRY(audited_write::update(pool, journal, unit.id, [&](db::WriteTransaction& transaction) -> Result<int> {
        TRY(ensure_unit_code_free(transaction, unit));
        return db::if_changed(storage_unit_repository::update_storage_unit(transaction, unit),
                              [&] { return replace_links(transaction, unit.id, unit.storage_types); });
    }));
    return unit.id;
}

} // namespace

Result<std::vector<StorageUnit>> get_storage_units(db::Pool& pool)
{
    // Wrapped in a lambda so that a TRY leaving early ends only the read; its error still reaches
    // logged_list below.
    auto const read = [&]() -> Result<std::vector<StorageUnit>> {
        auto connection = TRY(pool.acquire());
        auto rows = TRY(storage_unit_repository::list_storage_units(*connection));
        auto links = TRY(storage_unit_repository::list_storage_unit_types(*connection));

        std::unordered_map<std::int64_t, std::vector<StorageType>> types_of_unit;
        for (auto& link : links)
            types_of_unit[link.storage_id].push_back(std::move(link.type));

        std::vector<StorageUnit> units;
        units.reserve(rows.size());
        for (auto& row : rows) {
            // Takes the entry out of the map so its list can be moved, not copied. For a unit
            // without links the handle is empty and the unit gets an empty list. This relies on
            // each unit appearing once in `rows`.
            auto types = types_of_unit.extract(row.id);
            units.push_back(StorageUnit {
                .id = row.id,
                .code = std::move(row.code),
                .name = std::move(row.name),
                .room_location = std::move(row.room_location),
                .min_temperature = row.min_temperature,
                .max_temperature = row.max_temperature,
                .storage_types = types ? std::move(types.mapped()) : std::vector<StorageType> {},
                .created_by = row.created_by,
            });
        }
        return units;
    };
    return service_support::logged_list(read(), kTarget, "storage units");
}

Result<std::vector<StorageType>> get_all_storage_types(db::Pool& pool)
{
    return service_support::logged_list(service_support::read_pooled(pool, storage_unit_repository::list_storage_types),
                                        kTarget, "storage types");
}

Result<StorageType> create_storage_type(db::Pool& pool, CreateStorageTypeDto const& type, std::int64_t user_id)
{
    auto const name = TRY(trimmed_type_name(type.name));
    auto const insert = [&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
        TRY(ensure_type_name_free(transaction, name));
        return storage_unit_repository::insert_storage_type(transaction, name);
    };
    auto const created = TRY(
        audited_write::create(pool, { kTypesTable, user_id }, insert, storage_unit_repository::get_storage_type_by_id));
    logging::debug(kTarget, fmt::format("Created storage type with id={}", created.id));
    return created;
}

Result<StorageType> update_storage_type(db::Pool& pool, std::int64_t id, std::string_view name, std::int64_t user_id)
{
    auto const trimmed = TRY(trimmed_type_name(name));
    auto const change = [&](db::WriteTransaction& transaction) -> Result<int> {
        // Passing the type's own id lets it be saved again under the name it already has.
        TRY(ensure_type_name_free(transaction, trimmed, id));
        return storage_unit_repository::update_storage_type(transaction, id, trimmed);
    };
    auto const updated = TRY(audited_write::update(pool, { kTypesTable, user_id }, id, change,
                                                   storage_unit_repository::get_storage_type_by_id));
    logging::debug(kTarget, fmt::format("Updated storage type with id={}", id));
    return updated;
}

Result<void> delete_storage_type(db::Pool& pool, std::int64_t id, std::int64_t user_id)
{
    auto const removal = [id](db::WriteTransaction& transaction) -> Result<int> {
        // The count and the deletion share a transaction; a type still linked is refused and
        // nothing is deleted.
        if (TRY(storage_unit_repository::count_storage_type_usage(transaction, id)) > 0)
            return refused("Impossibile eliminare: la tipologia è associata a uno o più dispositivi di conservazione.");
        return storage_unit_repository::delete_storage_type(transaction, id);
    };
    TRY(audited_write::remove(pool, { kTypesTable, user_id }, id, removal));
    logging::debug(kTarget, fmt::format("Deleted storage type with id={}", id));
    return {};
}

Result<std::string> save_storage_unit(db::Pool& pool, StorageUnitFromFEDto unit)
{
    // The unit is a by-value copy, so trimming here leaves the caller's alone, and every later
    // step sees the trimmed texts.
    unit.code = std::string(text::trim(unit.code));
    unit.name = std::string(text::trim(unit.name));
    TRY(validate_unit(unit));
    auto const unit_id = TRY(write_unit(pool, unit));
    logging::debug(kTarget, fmt::format("Saved storage_unit with id={}", unit_id));
    // write_unit gets the unit as const and answers a new id separately, so 0 here still means it
    // was just created.
    return std::string(unit.id == 0 ? kUnitInserted : kUnitUpdated);
}

Result<std::string> delete_storage_unit(db::Pool& pool, std::int64_t id, std::int64_t user_id)
{
    auto const removal = [id](db::WriteTransaction& transaction) -> Result<int> {
        // The links refer to the unit, so they go before it; the count answered is that of the
        // unit row alone.
        TRY(storage_unit_repository::delete_storage_unit_types(transaction, id));
        return storage_unit_repository::delete_storage_unit(transaction, id);
    };
    // Unlike a storage type, a unit that is already gone still gets the confirmation text.
    TRY(audited_write::remove(pool, { kUnitsTable, user_id }, id, removal, audited_write::WhenAbsent::Succeed));
    logging::debug(kTarget, fmt::format("Deleted storage_unit with id={}", id));
    return std::string(kUnitDeleted);
}

} // namespace quorbel::storage_unit_service
