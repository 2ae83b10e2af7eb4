#pragma once

#include "records/record.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quorbel::commands {

// The arguments object of one desktop command. Pages show the refusal texts
// ("invalid args `saleId` for command `delete_sale`: ...") as they are.
class CommandArgs {
public:
    CommandArgs(std::string command_name, nlohmann::ordered_json arguments);

    template <class T>
    std::expected<T, std::string> required(std::string_view key) const
    {
        auto const* value = find(key);
        if (value == nullptr) {
            return std::unexpected(
                failure(key, "command " + m_command_name + " missing required key " + std::string { key }));
        }
        return read<T>(key, *value);
    }

    // An absent key and an explicit null both mean "not given".
    template <class T>
    std::expected<std::optional<T>, std::string> optional(std::string_view key) const
    {
        auto const* value = find(key);
        if (value == nullptr) {
            return std::optional<T> {};
        }
        return read<std::optional<T>>(key, *value);
    }

    // Every argument read as the fields of one record (a list's query, say);
    // keys the record does not name are left alone.
    template <records::Record T>
    std::expected<T, std::string> fields() const
    {
        auto const& object = m_arguments.is_object() ? m_arguments : empty_object();
        auto result = records::read_json<T>(object);
        if (!result) {
            return std::unexpected("invalid args for command `" + m_command_name + "`: " + result.error());
        }
        return result;
    }

    std::string const& command_name() const;

private:
    nlohmann::ordered_json const* find(std::string_view key) const;
    static nlohmann::ordered_json const& empty_object();
    std::string failure(std::string_view key, std::string_view reason) const;

    template <class T>
    std::expected<T, std::string> read(std::string_view key, nlohmann::ordered_json const& value) const
    {
        auto result = records::read_json<T>(value);
        if (!result) {
            return std::unexpected(failure(key, result.error()));
        }
        return result;
    }

    std::string m_command_name;
    nlohmann::ordered_json m_arguments;
};

} // namespace quorbel::commands
