/*
 * Stores access tokens by their hash, each tied to a user, and looks them up again. Writes run on
 * the caller's transaction, reads on a plain connection. Neither expiry nor the active flags are
 * judged here: lookups hand them on.
 */
#include "repositories/access_token_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::access_token_repository {

Result<std::int64_t> insert(db::WriteTransaction& transaction, std::int64_t user_id, std::string_view token_hash,
                            std::optional<std::string> const& name, std::optional<std::string> const& expires_at)
{
    TRY(transaction.execute("INSERT INTO access_tokens (user_id, token_hash, name, expires_at) VALUES (?, ?, ?, ?)",
                            user_id, token_hash, name, expires_at));
    // Read straight after the insert, since another insert on this connection would change the id.
    return transaction.last_insert_id();
}

Result<std::vector<AccessTokenInfo>> list(db::Connection& connection)
{
    return connection.query<AccessTokenInfo>(
        "SELECT t.id, t.user_id, u.nick_name AS user_name, t.name, t.created_at, t.expires_at, t.active "
        "FROM access_tokens t "
        "JOIN users u ON u.id = t.user_id "
        "ORDER BY t.created_at DESC",
        db::read<AccessTokenInfo>);
}

Result<std::optional<AccessToken>> find_by_hash(db::Connection& connection, std::string_view token_hash)
{
    // The LEFT JOIN keeps a token whose user row is gone; COALESCE then turns the missing flag
    // into 0, so its owner reads as inactive.
    return connection.query_optional<AccessToken>(
        "SELECT t.id, t.user_id, t.token_hash, t.name, t.expires_at, t.active, "
        "COALESCE(u.active, 0) <> 0 AS owner_active "
        "FROM access_tokens t LEFT JOIN users u ON u.id = t.user_id "
        "WHERE t.token_hash = ? LIMIT 1",
        db::read<AccessToken>, token_hash);
}

Result<int> deactivate(db::WriteTransaction& transaction, std::int64_t id)
{
    // The row stays and is still found by its hash; an already inactive token counts as changed
    // again.
    return transaction.execute("UPDATE access_tokens SET active = 0 WHERE id = ?", id);
}

} // namespace quorbel::access_token_repository
