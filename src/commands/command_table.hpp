#pragma once

#include "commands/command_support.hpp"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quorbel::commands {

// How long a call must wait before its command runs, decided as it arrives,
// or the rejection it gets at once instead. The dispatcher waits on a timer,
// so a held call holds no worker thread.
using HoldBack = std::function<std::expected<std::chrono::steady_clock::duration, Json>(CommandContext const&)>;

struct TableCommand {
    Command run;
    // None: the command runs at once.
    HoldBack hold_back {};
};

// The fixed table of the program's own commands. Each domain adds its
// commands from its `_commands` file; names are matched exactly.
class CommandTable {
public:
    void add(std::string name, Command command);
    void add_held(std::string name, HoldBack hold_back, Command command);
    TableCommand const* find(std::string_view name) const;

private:
    std::map<std::string, TableCommand, std::less<>> m_commands;
};

} // namespace quorbel::commands
