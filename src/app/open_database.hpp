#pragma once

#include "db/pool.hpp"
#include "shell_interface/shell.hpp"
#include "state/app_state.hpp"

#include <expected>
#include <memory>
#include <string>

namespace quorbel::app {

// Opens the database in the data dir, copying the empty-database template on
// the first start, then migrates it. Any failure ends the start-up.
std::expected<std::shared_ptr<AppState>, std::string> init_db(Shell const& shell, db::PoolSettings settings = {});

} // namespace quorbel::app
