/*
 * Strips group and other access from files and folders, reporting trouble through error codes: as
 * a logged warning for permissions, as a returned message for creation.
 */
#include "ground/private_files.hpp"

#include "ground/logging.hpp"

#include <fmt/format.h>

namespace quorbel::private_files {

namespace {

constexpr std::string_view kTarget = "quorbel_lib";
constexpr auto kShared = std::filesystem::perms::group_all | std::filesystem::perms::others_all;

} // namespace

void keep_private(std::filesystem::path const& path)
{
    std::error_code ec;
    auto const status = std::filesystem::status(path, ec);
    if (ec || (status.permissions() & kShared) == std::filesystem::perms::none)
        return;
    // Only the shared bits go and the owner's stay: mode 0755 becomes 0700.
    std::filesystem::permissions(path, kShared, std::filesystem::perm_options::remove, ec);
    if (ec)
        logging::warn(kTarget,
                      fmt::format("Impossibile restringere i permessi di {}: {}", path.string(), ec.message()));
}

std::expected<void, std::string> make_private_directory(std::filesystem::path const& directory)
{
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec)
        return std::unexpected(ec.message());
    // Reached for a folder that already existed too, since create_directories does not count that
    // as an error.
    keep_private(directory);
    return {};
}

} // namespace quorbel::private_files
