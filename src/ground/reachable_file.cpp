#include "ground/reachable_file.hpp"

namespace quorbel::reachable_file {

std::optional<std::filesystem::path> resolved_path(std::filesystem::path const& path)
{
    std::error_code ec;
    auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    if (ec)
        return std::nullopt;
    return resolved;
}

bool lies_inside(std::filesystem::path const& path, std::filesystem::path const& directory)
{
    auto const relative = path.lexically_relative(directory);
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

std::optional<std::filesystem::path> reachable_path(std::string const& stored, bool as_stored,
                                                    std::optional<std::filesystem::path> const& within)
{
    std::filesystem::path const path(stored);
    if (as_stored)
        return path;
    if (!within)
        return std::nullopt;
    auto const resolved = resolved_path(path);
    if (!resolved || !lies_inside(*resolved, *within))
        return std::nullopt;
    return resolved;
}

bool names_regular_file(std::filesystem::path const& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool reaches_regular_file(std::string const& stored, bool as_stored, std::optional<std::filesystem::path> const& within)
{
    auto const reachable = reachable_path(stored, as_stored, within);
    return reachable && names_regular_file(*reachable);
}

} // namespace quorbel::reachable_file
