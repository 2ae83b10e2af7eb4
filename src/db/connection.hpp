#pragma once

#include "db/pool.hpp"
#include "shell/shell.hpp"
#include "state/app_state.hpp"

#include <memory>
#include <string>

namespace quorbel::db::connection {

inline constexpr std::string_view kDatabaseFileName = "quorbel.db";
inline constexpr std::string_view kTemplateResource = "src/db/quorbel-empty-db.sqlite3";

// Opens the database in the data dir, copying the empty-database template on
// the first start, then migrates it. Any failure ends the start-up.
std::expected<std::shared_ptr<AppState>, std::string> init_db(Shell const& shell, PoolSettings settings = {});

// `url` is "sqlite:" followed by the database path.
std::expected<std::shared_ptr<Pool>, DatabaseFailure> create_pool(std::string_view url, PoolSettings settings = {});

} // namespace quorbel::db::connection
