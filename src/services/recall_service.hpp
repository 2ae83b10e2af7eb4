#pragma once

#include "db/pool.hpp"
#include "records/list_window.hpp"
#include "records/recall_records.hpp"

#include <cstdint>
#include <string>
#include <vector>

// Recalls: a consequence ("quarantined", "blocked" or "recalled") applied to
// a lot and, as asked, to every lot made from it. Each application opens one
// recall that holds its lots; every lot gets the consequence as its status
// with a history row, and "recalled" takes each lot's whole positive stock
// away as waste whose origin is the recall. Deleting the recall undoes that
// waste and gives its lots back their use unless another recall still holds
// them; a quarantined or blocked lot can also be reopened on its own.
//
// A recall reaches thousands of lots at once and runs inside a write
// transaction that every other writer waits for, so the lots are treated as
// sets, a few statements for all of them.
namespace quorbel::recall_service {

// From a controlled lot that was not accepted; the lot and all lots made
// from it. Answers the confirmation text.
Result<std::string> create_recall_from_qc(db::Pool& pool, NewRecallDto const& request, std::int64_t user_id);
// To chosen lots, their descendants only when asked.
Result<std::string> apply_lot_consequence(db::Pool& pool, ApplyConsequenceDto const& request, std::int64_t user_id);

// What a recall of the root would reach; a root that is not a lot is a
// database error.
Result<RecallPreview> preview_recall(db::Pool& pool, std::int64_t root_lot_id);
Result<std::vector<LotStatus>> get_lot_statuses(db::Pool& pool);

Result<std::vector<Recall>> list_recalls(db::Pool& pool);
// One window of them (see list_window.hpp), with the count of every match.
Result<RecallWindow> list_recall_window(db::Pool& pool, RecallQuery const& query, ListWindow const& window);
Result<std::vector<RecallCustomer>> get_recall_customers(db::Pool& pool, std::int64_t recall_id);
Result<std::string> delete_recall(db::Pool& pool, std::int64_t recall_id, std::int64_t user_id);

// The lots made from the lot, without the lot itself.
Result<std::vector<DescendantLot>> get_lot_descendants_preview(db::Pool& pool, std::int64_t lot_id);
// Lots now blocked or quarantined, by food name and lot number.
Result<std::vector<BlockedLot>> get_blocked_lots(db::Pool& pool);
// Sets a quarantined or blocked lot, and its quarantined or blocked
// descendants, back to "active"; they leave their recalls, and a recall left
// empty goes.
Result<std::string> reopen_lot(db::Pool& pool, std::int64_t lot_id, std::string const& reason, std::int64_t user_id);

} // namespace quorbel::recall_service
