#include "commands/list_search_commands.hpp"

#include "commands/application.hpp"
#include "commands/domain_commands.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::Plain };

// How many rows of the lists have their search texts made, of how many,
// while a making runs.
CommandResult get_list_search_progress(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const progress = state->search_making.progress();
    return Json { { "running", progress.running }, { "made", progress.made }, { "rows", progress.rows } };
}

} // namespace

void register_list_search_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.add("get_list_search_progress", get_list_search_progress);
}

} // namespace quorbel::commands
