#pragma once

#include "db/database_file.hpp"
#include "db/opening.hpp"
#include "db/pool.hpp"
#include "shell_interface/shell.hpp"
#include "state/app_state.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::app {

// What the opening found that the user must hear of, or left to do.
struct StartFindings {
    // Logs beside the database that did not belong to it, where they went.
    std::vector<std::filesystem::path> moved_aside;
    // A log that was applied only as far as it could be read.
    std::optional<db::database_file::UnreadLog> unread;
    db::opening::WholeFileCheck whole_file_check { db::opening::WholeFileCheck::Done };
};

// Removes what the program's own staging of a file `staged_for` accepts left
// in `folder` when it was cut short before `started`, and logs it.
void remove_stale_staged_copies(std::filesystem::path const& folder,
                                std::function<bool(std::string_view)> const& staged_for,
                                std::filesystem::file_time_type started);

// Opens the database in the data dir, copying the empty-database template on
// the first start, then migrates it. Any failure ends the start-up.
std::expected<std::shared_ptr<AppState>, std::string> init_db(Shell const& shell, db::PoolSettings settings = {},
                                                              StartFindings* findings = nullptr);

} // namespace quorbel::app
