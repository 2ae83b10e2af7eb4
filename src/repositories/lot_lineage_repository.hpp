#pragma once

#include "db/sqlite_connection.hpp"

#include <cstdint>
#include <string>
#include <vector>

// The derivation graph of lots: a production batch leads from each of its
// ingredient lots to its output lot, and a `lot_components` row from the
// component lot to its parent. Both walks run on the caller's connection (a
// pooled one, or the one of its open transaction, whose rows they see) and
// open no transaction.
namespace quorbel::lot_lineage_repository {

struct LineageLot {
    std::int64_t lot_id {};
    // The fewest links between the starting lot and this one.
    std::int64_t depth {};

    bool operator==(LineageLot const&) const = default;
};

// The starting lot at depth 0, then every lot made from it, directly or
// through other lots, each once at its shortest depth, ordered by depth and
// then id. The starting lot comes first even when no lot has its id. A lot
// that is (through bad data) its own descendant ends the walk instead of
// looping.
Result<std::vector<LineageLot>> get_descendant_lots(db::Connection& connection, std::int64_t lot_id);

// The same walk the other way: the lots the starting lot was made of.
Result<std::vector<LineageLot>> get_ancestor_lots(db::Connection& connection, std::int64_t lot_id);

// The lots one link away from a set of lots (a JSON array of ids), each once.
// The walks go level by level rather than in one recursive statement: a
// recursive query that keys its rows by (lot, depth) never ends on a cycle,
// while here a lot seen before is simply not followed again.
inline constexpr char const* kChildrenOf
    = "WITH frontier(id) AS (SELECT value FROM json_each(?)) "
      "SELECT pb.output_lot_id AS lot_id FROM frontier "
      "JOIN production_batch_ingredients pbi ON pbi.source_lot_id = frontier.id "
      "JOIN production_batches pb ON pb.id = pbi.production_batch_id "
      "UNION "
      "SELECT lc.parent_lot_id FROM frontier JOIN lot_components lc ON lc.component_lot_id = frontier.id";

inline constexpr char const* kParentsOf
    = "WITH frontier(id) AS (SELECT value FROM json_each(?)) "
      "SELECT pbi.source_lot_id AS lot_id FROM frontier "
      "JOIN production_batches pb ON pb.output_lot_id = frontier.id "
      "JOIN production_batch_ingredients pbi ON pbi.production_batch_id = pb.id "
      "UNION "
      "SELECT lc.component_lot_id FROM frontier JOIN lot_components lc ON lc.parent_lot_id = frontier.id";

} // namespace quorbel::lot_lineage_repository
