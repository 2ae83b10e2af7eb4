#pragma once

#include <expected>
#include <filesystem>

namespace quorbel::folder_lock {

enum class Refusal {
    // Another process holds it.
    Held,
    // The folder cannot be opened or its file system takes no such lock;
    // `errno` says why.
    Failed,
};

// Takes an exclusive lock (flock) on `folder` itself, so that nothing is
// left in it, and holds it for the rest of the process's life: the system
// lets it go when the process ends, however it ends. A later call for the
// same folder in the same process answers at once. Never waits.
std::expected<void, Refusal> hold_for_process(std::filesystem::path const& folder);

} // namespace quorbel::folder_lock
