#include "commands/command_args.hpp"

#include <utility>

namespace quorbel::commands {

CommandArgs::CommandArgs(std::string command_name, nlohmann::ordered_json arguments)
    : m_command_name { std::move(command_name) }
    // Parentheses: braces would wrap the value in a one-element JSON array.
    , m_arguments(std::move(arguments))
{
}

std::string const& CommandArgs::command_name() const { return m_command_name; }

nlohmann::ordered_json const* CommandArgs::find(std::string_view key) const
{
    // Anything but an object (null included) names no keys at all.
    if (!m_arguments.is_object()) {
        return nullptr;
    }
    auto const entry = m_arguments.find(key);
    return entry == m_arguments.end() ? nullptr : &*entry;
}

nlohmann::ordered_json const& CommandArgs::empty_object()
{
    static nlohmann::ordered_json const object = nlohmann::ordered_json::object();
    return object;
}

std::string CommandArgs::failure(std::string_view key, std::string_view reason) const
{
    return "invalid args `" + std::string { key } + "` for command `" + m_command_name + "`: " + std::string { reason };
}

} // namespace quorbel::commands
