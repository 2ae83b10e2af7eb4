#pragma once

#include "commands/command_support.hpp"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::commands {

// How long a call must wait before its command runs, decided as it arrives,
// or the rejection it gets at once instead. The dispatcher waits on a timer,
// so a held call holds no worker thread.
using HoldBack = std::function<std::expected<std::chrono::steady_clock::duration, Json>(CommandContext const&)>;

// Who may call a command. The dispatcher checks it before the command runs,
// whatever the page shows or hides.
enum class Access {
    // Also before a log-in: what the log-in page and the first start need.
    Anyone,
    // The user logged in at the desktop.
    LoggedIn,
    // The logged-in user whose role is the owner's.
    Owner,
};

// The access one call needs, read from its arguments, for a command whose
// acts are not all alike (settings by their key).
using AccessRule = std::function<Access(CommandArgs const&)>;

struct TableCommand {
    Command run;
    // The shape of the command's own rejections, which a refused access takes.
    RejectAs shape { RejectAs::Plain };
    // None: the command runs at once.
    HoldBack hold_back {};
    // None: anyone may call it.
    AccessRule access {};
};

// The fixed table of the program's own commands. Each domain adds its
// commands from its `_commands` file; names are matched exactly.
class CommandTable {
public:
    void add(std::string name, RejectAs shape, Command command);
    void add_held(std::string name, RejectAs shape, HoldBack hold_back, Command command);
    // Sets who may call `name`, which must be in the table already: a name
    // that is not is a fault of the program, which ends it.
    void restrict(std::string_view name, Access access);
    void restrict(std::string_view name, AccessRule rule);
    TableCommand const* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, TableCommand, std::less<>> m_commands;
};

// The rejection of a call whose user may not call `command`, in the command's
// shape, with its log line; none when the call may go on.
std::optional<Json> refused_access(TableCommand const& command, CommandContext const& context);

} // namespace quorbel::commands
