/*
 * Walks the lot graph breadth first: each round queries the whole frontier at once, and the lots
 * not met before become both result rows and the next frontier. The two public functions differ
 * only in the statement they pass.
 */
#include "repositories/lot_lineage_repository.hpp"

#include "db/row_reading.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace quorbel::lot_lineage_repository {

namespace {

// From the starting lot, one level of `next_level` (`kChildrenOf` or
// `kParentsOf`) at a time.
Result<std::vector<LineageLot>> walk(db::Connection& connection, std::int64_t start, char const* next_level)
{
    std::vector<LineageLot> reached { { .lot_id = start, .depth = 0 } };
    std::unordered_set<std::int64_t> seen { start };
    std::vector<std::int64_t> frontier { start };
    for (std::int64_t depth = 1; !frontier.empty(); ++depth) {
        auto next = TRY(connection.query<std::int64_t>(next_level, db::read<std::int64_t>, db::id_array(frontier)));
        // Drops known lots and records new ones in one pass. With links 1 to 2 and 2 to 1, round
        // two finds only 1, so the frontier empties.
        std::erase_if(next, [&](std::int64_t id) { return !seen.insert(id).second; });
        // UNION promises no order, so each level is sorted by id here.
        std::ranges::sort(next);
        for (auto const id : next)
            reached.push_back({ .lot_id = id, .depth = depth });
        frontier = std::move(next);
    }
    return reached;
}

} // namespace

Result<std::vector<LineageLot>> get_descendant_lots(db::Connection& connection, std::int64_t lot_id)
{
    return walk(connection, lot_id, kChildrenOf);
}

Result<std::vector<LineageLot>> get_ancestor_lots(db::Connection& connection, std::int64_t lot_id)
{
    return walk(connection, lot_id, kParentsOf);
}

} // namespace quorbel::lot_lineage_repository
