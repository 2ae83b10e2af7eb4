#pragma once

#include "db/opening.hpp"
#include "db/pool.hpp"
#include "shell_interface/shell.hpp"
#include "state/app_state.hpp"

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quorbel::app {

// What the opening found that the user must hear of, or left to do.
struct StartFindings {
    // Logs beside the database that did not belong to it, where they went.
    std::vector<std::filesystem::path> moved_aside;
    db::opening::WholeFileCheck whole_file_check { db::opening::WholeFileCheck::Done };
};

// Opens the database in the data dir, copying the empty-database template on
// the first start, then migrates it. Any failure ends the start-up.
std::expected<std::shared_ptr<AppState>, std::string> init_db(Shell const& shell, db::PoolSettings settings = {},
                                                              StartFindings* findings = nullptr);

} // namespace quorbel::app
