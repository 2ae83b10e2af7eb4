/*
 * Serves storage units and their types. The two lists are registered directly, but the writes have
 * handlers here because they treat the user in their own way: saving puts the user's id inside the
 * record, and the others log a refused login under the command's name. Each handler reads its
 * argument first, then asks `acting_user` for the id, and calls the service only when both
 * succeeded.
 */
#include "commands/storage_unit_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/storage_unit_service.hpp"

#include <fmt/format.h>

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::storage_unit_commands", kFailedTo };

// Most of these writes also log a refusal for want of a logged-in user, as
// "<command>: Nessun utente autenticato".
std::expected<std::int64_t, Json> acting_user(AppState const& state, std::string_view logged_as = {})
{
    // The error comes back already in the domain's shape, so callers can return it through TRY
    // unchanged.
    auto user = logged_user_id(state, kDomain.shape);
    // An empty `logged_as`, the default, means the refusal is returned but not logged. Reading the
    // error as a string relies on the `Plain` shape; a rejection that is a JSON object would make
    // `get<std::string>` throw.
    if (!user && !logged_as.empty())
        logging::error(kDomain.target, fmt::format("{}: {}", logged_as, user.error().get<std::string>()));
    return user;
}

CommandResult save_storage_unit(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    // Not const, unlike the arguments of the other handlers: its author is overwritten below and
    // the record is then moved into the service.
    auto unit = TRY(context.args().required<StorageUnitFromFEDto>("data"));
    // The page's `created_by` is never trusted: the author is whoever is logged in.
    unit.created_by = TRY(acting_user(*state));
    return answer(storage_unit_service::save_storage_unit(*state->pool, std::move(unit)), kDomain, context.name());
}

CommandResult delete_storage_unit(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int64_t>("id"));
    auto const user_id = TRY(acting_user(*state, context.name()));
    return answer(storage_unit_service::delete_storage_unit(*state->pool, id, user_id), kDomain, context.name());
}

CommandResult create_storage_type(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const type = TRY(context.args().required<CreateStorageTypeDto>("data"));
    auto const user_id = TRY(acting_user(*state, context.name()));
    return answer(storage_unit_service::create_storage_type(*state->pool, type, user_id), kDomain, context.name());
}

CommandResult update_storage_type(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const type = TRY(context.args().required<UpdateStorageTypeDto>("data"));
    auto const user_id = TRY(acting_user(*state, context.name()));
    // The service takes the id and the name separately, so a field added to the record reaches it
    // only if it is also passed here.
    return answer(storage_unit_service::update_storage_type(*state->pool, type.id, type.name, user_id), kDomain,
                  context.name());
}

CommandResult delete_storage_type(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int64_t>("id"));
    auto const user_id = TRY(acting_user(*state, context.name()));
    return answer(storage_unit_service::delete_storage_type(*state->pool, id, user_id), kDomain, context.name());
}

} // namespace

void register_storage_unit_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    // The lists use the `kFailedToLoad` wording, while the handlers below keep the domain's
    // `kFailedTo`.
    auto lists = commands.in(kDomain.logging_as(kFailedToLoad));
    lists.listing("get_storage_units", storage_unit_service::get_storage_units);
    lists.listing("get_all_storage_types", storage_unit_service::get_all_storage_types);
    commands.add("save_storage_unit", save_storage_unit);
    commands.add("delete_storage_unit", delete_storage_unit);
    commands.add("create_storage_type", create_storage_type);
    commands.add("update_storage_type", update_storage_type);
    commands.add("delete_storage_type", delete_storage_type);
}

} // namespace quorbel::commands
