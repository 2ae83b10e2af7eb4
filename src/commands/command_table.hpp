#pragma once

#include "commands/command_support.hpp"

#include <map>
#include <string>
#include <string_view>

namespace quorbel::app {

// The fixed table of the program's own commands. Each domain adds its
// commands from its `_commands` file; names are matched exactly.
class CommandTable {
public:
    void add(std::string name, Command command);
    Command const* find(std::string_view name) const;

private:
    std::map<std::string, Command, std::less<>> m_commands;
};

} // namespace quorbel::app
