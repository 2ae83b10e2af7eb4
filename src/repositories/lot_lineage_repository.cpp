#include "repositories/lot_lineage_repository.hpp"

#include "db/row_reading.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace quorbel::lot_lineage_repository {

namespace {

// The lots one link away from a set of lots, each once. The walk goes level
// by level rather than in one recursive statement: a recursive query that
// keys its rows by (lot, depth) never ends on a cycle, while here a lot seen
// before is simply not followed again.
constexpr char const* kChildrenOf
    = "WITH frontier(id) AS (SELECT value FROM json_each(?)) "
      "SELECT pb.output_lot_id AS lot_id FROM frontier "
      "JOIN production_batch_ingredients pbi ON pbi.source_lot_id = frontier.id "
      "JOIN production_batches pb ON pb.id = pbi.production_batch_id "
      "UNION "
      "SELECT lc.parent_lot_id FROM frontier JOIN lot_components lc ON lc.component_lot_id = frontier.id";

constexpr char const* kParentsOf
    = "WITH frontier(id) AS (SELECT value FROM json_each(?)) "
      "SELECT pbi.source_lot_id AS lot_id FROM frontier "
      "JOIN production_batches pb ON pb.output_lot_id = frontier.id "
      "JOIN production_batch_ingredients pbi ON pbi.production_batch_id = pb.id "
      "UNION "
      "SELECT lc.component_lot_id FROM frontier JOIN lot_components lc ON lc.parent_lot_id = frontier.id";

Result<std::vector<LineageLot>> walk(db::Connection& connection, std::int64_t start, char const* next_level)
{
    std::vector<LineageLot> reached { { .lot_id = start, .depth = 0 } };
    std::unordered_set<std::int64_t> seen { start };
    std::vector<std::int64_t> frontier { start };
    for (std::int64_t depth = 1; !frontier.empty(); ++depth) {
        auto next = TRY(connection.query<std::int64_t>(
            next_level, db::read<std::int64_t>, db::id_array(frontier)));
        std::erase_if(next, [&](std::int64_t id) { return !seen.insert(id).second; });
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
