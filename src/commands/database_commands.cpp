#include "commands/database_commands.hpp"

#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;

// Lets the database file be replaced: every holder of the pool, the LAN
// server included, loses the database until the program starts again.
CommandResult close_db_pool(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    state->pool->close();
    return app::Json("Pool SQLite chiuso correttamente.");
}

} // namespace

void register_database_commands(app::CommandTable& table) { table.add("close_db_pool", close_db_pool); }

} // namespace quorbel::commands
