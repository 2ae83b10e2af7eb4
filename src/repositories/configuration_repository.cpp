/*
 * Reads and writes settings, each a key with a value and a label for its data type. The setters
 * take the value as text, and set_integer does not check that it holds a number. A setter covers
 * both a new and an existing key, so callers need not look first.
 */
#include "repositories/configuration_repository.hpp"

#include "db/row_reading.hpp"
#include "ground/local_time.hpp"

namespace quorbel::configuration_repository {

Result<std::vector<Configuration>> get_all(db::Connection& connection)
{
    return connection.query<Configuration>("SELECT " + db::columns_of<Configuration>() + " FROM configurations",
                                           db::read<Configuration>);
}

Result<std::optional<std::string>> get_value(db::Connection& connection, std::string_view key)
{
    return connection.query_optional<std::string>("SELECT value FROM configurations WHERE key = ?",
                                                  db::read<std::string>, key);
}

Result<std::string> set_integer(db::WriteTransaction& transaction, std::string_view key, std::string_view value)
{
    // When the key exists, REPLACE removes the old row and inserts a new one, so columns not
    // listed here lose their old values and take their defaults.
    TRY(transaction.execute("INSERT OR REPLACE INTO configurations (key, value, data_type) VALUES (?, ?, 'integer')",
                            key, value));
    return std::string("OK");
}

Result<void> set_string(db::WriteTransaction& transaction, std::string_view key, std::string_view value)
{
    TRY(transaction.execute("INSERT OR REPLACE INTO configurations (key, value, data_type, updated_at) "
                            "VALUES (?, ?, 'string', ?)",
                            key, value, local_time::timestamp()));
    return {};
}

} // namespace quorbel::configuration_repository
