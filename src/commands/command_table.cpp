#include "commands/command_table.hpp"

namespace quorbel::commands {

void CommandTable::add(std::string name, Command command)
{
    m_commands.insert_or_assign(std::move(name), TableCommand { std::move(command) });
}

void CommandTable::add_held(std::string name, HoldBack hold_back, Command command)
{
    m_commands.insert_or_assign(std::move(name), TableCommand { std::move(command), std::move(hold_back) });
}

TableCommand const* CommandTable::find(std::string_view name) const
{
    auto const found = m_commands.find(name);
    return found == m_commands.end() ? nullptr : &found->second;
}

} // namespace quorbel::commands
