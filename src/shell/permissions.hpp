#pragma once

#include <array>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::shell {

// The only windows granted any plug-in operation; labels match as a whole.
inline constexpr std::array<std::string_view, 5> kGrantedWindows {
    "main", "print-food-label", "stampa-anomalia", "stampa-elenco-anomalie", "seconda-finestra",
};

// Refuses a plug-in operation that the built-in table does not grant to the
// calling window. The program's own commands are never checked here.
std::expected<void, std::string> check_grant(std::string_view operation, std::string_view label);

struct ScopeRoots {
    std::filesystem::path app_data;
    std::filesystem::path resource;
};

// The paths the file operations accept: the global scope, the operation's own
// scope and what the user picked in a file dialog during this run. Paths are
// compared in their canonical form, so neither ".." nor a symbolic link leads
// outside. Safe to use from any thread.
class FileScope {
public:
    explicit FileScope(ScopeRoots const& roots);

    // The canonical path, or "forbidden path: " followed by the path as given.
    std::expected<std::filesystem::path, std::string> check(std::string_view operation, std::string_view path) const;

    // A picked file (open or save) admits that file; a picked directory
    // admits every file directly inside it.
    void admit_file(std::filesystem::path const& path);
    void admit_directory(std::filesystem::path const& path);

    struct Pattern {
        std::filesystem::path base;
        std::string glob;
    };

private:
    bool picked(std::filesystem::path const& canonical) const;

    std::vector<std::pair<std::string_view, Pattern>> m_patterns;
    mutable std::mutex m_mutex;
    std::vector<std::filesystem::path> m_picked_files;
    std::vector<std::filesystem::path> m_picked_directories;
};

// "*" matches within one path component, "**" any number of components.
bool glob_matches_path(std::string_view glob, std::filesystem::path const& relative);

// The address when the opener may hand it to the system, else "Not allowed
// to open url " followed by it.
std::expected<std::string, std::string> check_open_url(std::string_view url);
// The path when the opener may hand it to the system, else "Not allowed to
// open path " followed by it.
std::expected<std::filesystem::path, std::string> check_open_path(std::string_view path);

} // namespace quorbel::shell
