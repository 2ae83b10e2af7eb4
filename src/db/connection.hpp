#pragma once

#include "db/pool.hpp"

#include <memory>
#include <string>

namespace quorbel::db::connection {

inline constexpr std::string_view kUrlScheme = "sqlite:";
inline constexpr std::string_view kDatabaseFileName = "quorbel.db";
inline constexpr std::string_view kTemplateResource = "src/db/quorbel-empty-db.sqlite3";

// `url` is "sqlite:" followed by the database path.
std::expected<std::shared_ptr<Pool>, DatabaseFailure> create_pool(std::string_view url, PoolSettings settings = {});

} // namespace quorbel::db::connection
