#include "repositories/access_token_repository.hpp"

namespace quorbel::access_token_repository {

Result<std::int64_t> insert(db::Connection& connection, std::int64_t user_id, std::string_view token_hash,
                            std::optional<std::string> const& name, std::optional<std::string> const& expires_at)
{
    TRY(connection.execute("INSERT INTO access_tokens (user_id, token_hash, name, expires_at) VALUES (?, ?, ?, ?)",
                           user_id, token_hash, name, expires_at));
    return connection.last_insert_id();
}

Result<std::vector<AccessTokenInfo>> list(db::Connection& connection)
{
    return connection.query<AccessTokenInfo>(
        "SELECT t.id, t.user_id, u.nick_name AS user_name, t.name, t.created_at, t.expires_at, t.active "
        "FROM access_tokens t "
        "JOIN users u ON u.id = t.user_id "
        "ORDER BY t.created_at DESC",
        [](db::Row const& row) {
            return AccessTokenInfo {
                .id = row.integer("id"),
                .user_id = row.integer("user_id"),
                .user_name = row.text("user_name"),
                .name = row.optional_text("name"),
                .created_at = row.text("created_at"),
                .expires_at = row.optional_text("expires_at"),
                .active = row.integer("active"),
            };
        });
}

Result<std::optional<AccessToken>> find_by_hash(db::Connection& connection, std::string_view token_hash)
{
    return connection.query_optional<AccessToken>(
        "SELECT t.id, t.user_id, t.token_hash, t.name, t.expires_at, t.active, "
        "COALESCE(u.active, 0) <> 0 AS owner_active "
        "FROM access_tokens t LEFT JOIN users u ON u.id = t.user_id "
        "WHERE t.token_hash = ? LIMIT 1",
        [](db::Row const& row) {
            return AccessToken {
                .id = row.integer("id"),
                .user_id = row.integer("user_id"),
                .token_hash = row.text("token_hash"),
                .name = row.optional_text("name"),
                .expires_at = row.optional_text("expires_at"),
                .active = row.integer("active"),
                .owner_active = row.integer("owner_active") != 0,
            };
        },
        token_hash);
}

Result<int> deactivate(db::Connection& connection, std::int64_t id)
{
    return connection.execute("UPDATE access_tokens SET active = 0 WHERE id = ?", id);
}

} // namespace quorbel::access_token_repository
