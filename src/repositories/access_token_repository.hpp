#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/lan_records.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorbel::access_token_repository {

// Answers the new row's id.
Result<std::int64_t> insert(db::WriteTransaction& transaction, std::int64_t user_id, std::string_view token_hash,
                            std::optional<std::string> const& name, std::optional<std::string> const& expires_at);
// Every token whose user exists, newest first.
Result<std::vector<AccessTokenInfo>> list(db::Connection& connection);
// The first row holding this hash.
Result<std::optional<AccessToken>> find_by_hash(db::Connection& connection, std::string_view token_hash);
// Answers the number of rows changed: 0 when no row has this id.
Result<int> deactivate(db::WriteTransaction& transaction, std::int64_t id);

} // namespace quorbel::access_token_repository
