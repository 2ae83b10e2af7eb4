#pragma once

#include "commands/command_table.hpp"
#include "commands/service_commands.hpp"

#include <string>
#include <utility>

namespace quorbel::commands {

// Registers one domain's commands in the frame its `CommandDomain` declares,
// so a command's name is written once: it names the command in the table and
// fills the prefix of its failure lines.
class DomainCommands {
public:
    DomainCommands(CommandTable& table, CommandDomain domain)
        : m_table(table)
        , m_domain(domain)
    {
    }

    CommandDomain const& domain() const { return m_domain; }

    // The same table in another frame, for a command its domain words or
    // shapes otherwise.
    DomainCommands in(CommandDomain domain) const { return { m_table, domain }; }

    void add(std::string name, Command command) { m_table.add(std::move(name), m_domain.shape, std::move(command)); }

    // Answers what `list(pool)` returns, as JSON text written straight from it.
    template <class List>
    void listing(std::string name, List list)
    {
        auto log = m_domain.failure_log(name);
        add(std::move(name), detail::listing_command(m_domain.shape, std::move(log), std::move(list)));
    }

    // Answers a window of a list that grows with time (see
    // `windowed_listing_command`).
    template <records::Record Query, class Whole, class Window>
    void windowed_listing(std::string name, Whole whole, Window window)
    {
        auto log = m_domain.failure_log(name);
        add(std::move(name),
            detail::windowed_listing_command<Query>(m_domain.shape, std::move(log), std::move(whole),
                                                    std::move(window)));
    }

    // A list of one record's rows named by the argument `key`, read in
    // windows (see `keyed_windowed_listing_command`).
    template <class Arg, records::Record Query, class Whole, class Window>
    void keyed_windowed_listing(std::string name, std::string key, Whole whole, Window window)
    {
        auto log = m_domain.failure_log(name);
        add(std::move(name),
            detail::keyed_windowed_listing_command<Arg, Query>(std::move(key), m_domain.shape, std::move(log),
                                                               std::move(whole), std::move(window)));
    }

    // Answers what `read(pool, argument)` returns for the argument `key`.
    template <class Arg, class Read>
    void argument(std::string name, std::string key, Read read)
    {
        auto log = m_domain.failure_log(name);
        add(std::move(name),
            detail::argument_command<Arg>(std::move(key), m_domain.shape, std::move(log), std::move(read)));
    }

    // Writes the argument `key` on behalf of the desktop user (see
    // `user_write_command`).
    template <class Arg, class Write>
    void user_write(std::string name, std::string key, Write write)
    {
        auto log = m_domain.failure_log(name);
        add(std::move(name),
            detail::user_write_command<Arg>(std::move(key), m_domain.shape, std::move(log), std::move(write)));
    }

private:
    CommandTable& m_table;
    CommandDomain m_domain;
};

} // namespace quorbel::commands
