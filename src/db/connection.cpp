/*
 * Turns a database url into a pool, refusing other schemes before anything is opened.
 */
#include "db/connection.hpp"

#include <fmt/format.h>

#include <filesystem>

namespace quorbel::db::connection {

std::expected<std::shared_ptr<Pool>, DatabaseFailure> create_pool(std::string_view url, PoolSettings settings)
{
    if (!url.starts_with(kUrlScheme))
        return std::unexpected(DatabaseFailure { .description = fmt::format("invalid database url: {}", url),
                                                 .debug = fmt::format("Configuration({})", debug_quoted(url)) });
    // The rest is taken as the path unchanged: "sqlite:data/a.db" opens "data/a.db", relative to
    // the working directory.
    url.remove_prefix(kUrlScheme.size());
    return Pool::create(std::filesystem::path(url), settings);
}

} // namespace quorbel::db::connection
