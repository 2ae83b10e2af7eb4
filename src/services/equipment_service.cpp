/*
 * Keeps the equipment register: it lists items, creates them, rewrites them and sets them
 * inactive. Create and update first normalise their own copy of the record, then hand
 * `audited_write` a callback that checks the code and writes the row, plus `read_back` to fetch
 * the result. Every step passes its failure up through `TRY`, so the debug line of a write appears
 * only once that write has succeeded.
 */
#include "services/equipment_service.hpp"

#include "ground/logging.hpp"
#include "ground/text.hpp"
#include "repositories/equipment_repository.hpp"
#include "services/audited_write.hpp"
#include "services/service_support.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace quorbel::equipment_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::equipment_service";
constexpr std::string_view kTable = "equipment";

// Counted after trimming and in characters: " A " counts as 1 and is refused.
constexpr std::size_t kMinimumLength = 2;
// Compared exactly, so "Oven" is refused. The size must follow the list: with fewer names than 9
// the spare entries would be empty views, and an empty type would pass.
constexpr std::array<std::string_view, 9> kEquipmentTypes {
    "oven", "mixer", "slicer", "grinder", "cooker", "fryer", "packaging", "scale", "other",
};

// Trims code and name in place, then checks them and the type, first failure first.
template <class Request>
Result<void> normalize_and_validate(Request& item)
{
    // Written back into the item because the uniqueness check and the repository later read these
    // same fields. The trimmed text becomes a new string before the assignment replaces the one it
    // was read from.
    item.code = std::string(text::trim(item.code));
    item.name = std::string(text::trim(item.name));
    if (text::character_count(item.code) < kMinimumLength)
        return refused("Il codice dell'attrezzatura deve essere di almeno 2 caratteri");
    if (text::character_count(item.name) < kMinimumLength)
        return refused("La denominazione dell'attrezzatura deve essere di almeno 2 caratteri");
    if (std::ranges::find(kEquipmentTypes, item.equipment_type) == kEquipmentTypes.end())
        return refused("Tipo attrezzatura non valido");
    return {};
}

// Codes stay unique across active and inactive items; an item may keep its own.
Result<void> ensure_code_free(db::Connection& transaction, std::string_view code,
                              std::optional<std::int64_t> own_id = std::nullopt)
{
    auto const holder = TRY(equipment_repository::get_by_code(transaction, code));
    // On create `own_id` is empty and differs from every id, so any holder refuses the code. On
    // update of item 7, holder 7 passes and holder 9 is refused.
    if (holder && holder->equipment.id != own_id)
        return refused("Codice attrezzatura già in uso. Scegli un codice diverso.");
    return {};
}

// Handed to `audited_write` by create and update to answer the stored item; of the row read, only
// its `equipment` part is kept.
Result<Equipment> read_back(db::Connection& transaction, std::int64_t id)
{
    return TRY(equipment_repository::get_by_id(transaction, id)).equipment;
}

} // namespace

Result<std::vector<Equipment>> get_equipment(db::Pool& pool)
{
    auto rows = TRY(service_support::logged_list(service_support::read_pooled(pool, equipment_repository::get_all),
                                                 kTarget, "equipment"));
    return service_support::records_of<Equipment>(std::move(rows), &EquipmentRow::equipment);
}

Result<Equipment> create_equipment(db::Pool& pool, CreateEquipment item, std::int64_t user_id)
{
    // `item` is a by-value copy, so trimming leaves the caller's record alone. Bad input returns
    // here, before any write is started.
    TRY(normalize_and_validate(item));
    auto const insert = [&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
        TRY(ensure_code_free(transaction, item.code));
        return equipment_repository::insert(transaction, item, user_id);
    };
    auto created = TRY(audited_write::create(pool, { kTable, user_id }, insert, read_back));
    logging::debug(kTarget, fmt::format("Created equipment with id={}", created.id));
    return created;
}

Result<Equipment> update_equipment(db::Pool& pool, UpdateEquipment item, std::int64_t user_id)
{
    TRY(normalize_and_validate(item));
    auto const change = [&](db::WriteTransaction& transaction) -> Result<int> {
        // Passing the item's own id lets an update that keeps its code through; without it the
        // item would collide with itself.
        TRY(ensure_code_free(transaction, item.code, item.id));
        return equipment_repository::update(transaction, item, user_id);
    };
    auto updated = TRY(audited_write::update(pool, { kTable, user_id }, item.id, change, read_back));
    logging::debug(kTarget, fmt::format("Updated equipment with id={}", item.id));
    return updated;
}

Result<void> deactivate_equipment(db::Pool& pool, std::int64_t id, std::int64_t user_id)
{
    // Takes the remove path of `audited_write`, yet the callback only deactivates the row.
    TRY(audited_write::remove(pool, { kTable, user_id }, id, [id](db::WriteTransaction& transaction) {
        return equipment_repository::deactivate(transaction, id);
    }));
    logging::debug(kTarget, fmt::format("Deleted equipment with id={}", id));
    return {};
}

} // namespace quorbel::equipment_service
