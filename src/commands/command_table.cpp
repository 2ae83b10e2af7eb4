/*
 * Keeps the commands by name and decides whether a call may run. A command is added first and
 * restricted afterwards, since restrict only changes an existing entry. refused_access puts the
 * call's arguments to that entry's rule and looks at the logged-in user only when the rule asks
 * for more than Anyone.
 */
#include "commands/command_table.hpp"

#include "ground/fatal_fault.hpp"
#include "ground/logging.hpp"
#include "records/user_records.hpp"
#include "state/app_state.hpp"

#include <fmt/format.h>

namespace quorbel::commands {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::command_handler";

} // namespace

void CommandTable::add(std::string name, RejectAs shape, Command command)
{
    // Adding a name again replaces the whole entry, its access rule included, so restrict has to
    // follow the last add.
    m_commands.insert_or_assign(std::move(name), TableCommand { std::move(command), shape });
}

void CommandTable::add_held(std::string name, RejectAs shape, HoldBack hold_back, Command command)
{
    m_commands.insert_or_assign(std::move(name), TableCommand { std::move(command), shape, std::move(hold_back) });
}

void CommandTable::restrict(std::string_view name, Access access)
{
    restrict(name, [access](CommandArgs const&) { return access; });
}

void CommandTable::restrict(std::string_view name, AccessRule rule)
{
    auto const found = m_commands.find(name);
    if (found == m_commands.end())
        fatal_fault::panic(fmt::format("access set for {}, which is not a command", name));
    found->second.access = std::move(rule);
}

TableCommand const* CommandTable::find(std::string_view name) const
{
    auto const found = m_commands.find(name);
    // Map nodes do not move, so the pointer stays good while other commands are added.
    return found == m_commands.end() ? nullptr : &found->second;
}

std::vector<std::string> CommandTable::names() const
{
    std::vector<std::string> names;
    names.reserve(m_commands.size());
    for (auto const& entry : m_commands)
        names.push_back(entry.first);
    return names;
}

std::optional<Json> refused_access(TableCommand const& command, CommandContext const& context)
{
    auto const access = command.access ? command.access(context.args()) : Access::Anyone;
    // Returning before the state is fetched lets these commands run with nobody logged in, or with
    // no state registered yet.
    if (access == Access::Anyone)
        return std::nullopt;
    auto const state = context.app_state();
    // This refusal is a plain string even for commands that reject with a message object.
    if (!state)
        return Json(state.error());
    auto const user = app_state::current_user(**state);
    if (!user)
        return rejection(command.shape, user.error());
    // Access::LoggedIn is already satisfied once a user was found; only Owner needs the role as
    // well.
    if (access == Access::Owner && !user->is_owner()) {
        logging::warn(kTarget, fmt::format("Refused {} to user {}: owner only", context.name(), user->id));
        return rejection(command.shape, std::string(kOwnerOnlyText));
    }
    return std::nullopt;
}

} // namespace quorbel::commands
