#include "ground/reachable_file.hpp"

#include <algorithm>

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

namespace {

bool climbs(std::filesystem::path const& path)
{
    return std::ranges::any_of(path, [](std::filesystem::path const& part) { return part == ".."; });
}

} // namespace

bool reaches_regular_file(std::string const& stored, bool as_stored, std::optional<std::filesystem::path> const& within)
{
    // Resolving a path costs a look at each of its folders; a path that
    // names no file, and climbs no "..", names none once resolved either, and
    // one look tells. A search that asks this of every document (its badge)
    // then pays one look for each missing file.
    std::filesystem::path const path(stored);
    if (!as_stored && !climbs(path) && !names_regular_file(path))
        return false;
    auto const reachable = reachable_path(stored, as_stored, within);
    return reachable && names_regular_file(*reachable);
}

} // namespace quorbel::reachable_file
