/*
 * Stores the receiving control of a delivery and, under it, the result for each lot. The reads
 * settle which row counts when there are several, the one with the lowest id, and the id they give
 * is what the updates take. The writes need a caller's transaction, so a control and its results
 * can be committed together; a control is inserted first, since each result carries its id.
 */
#include "repositories/delivery_control_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::delivery_control_repository {

Result<std::int64_t> create_delivery_control(db::WriteTransaction& transaction, std::int64_t delivery_document_id,
                                             DeliveryControlDto const& control)
{
    // A failed insert returns here, so the id below is never one left by an earlier insert.
    TRY(transaction.execute("INSERT INTO delivery_controls (delivery_document_id, protocol_number, "
                            "inspector_user_id, inspection_date, notes) VALUES (?, ?, ?, ?, ?)",
                            delivery_document_id, control.protocol_number, control.inspector_user_id,
                            control.inspection_date, control.notes));
    return transaction.last_insert_id();
}

Result<std::optional<DeliveryControl>> get_by_document(db::Connection& connection, std::int64_t delivery_document_id)
{
    // The lowest id wins, as in the delivery lists, which join MIN(id): with controls 4 and 9,
    // both use 4. A delivery without a control gives an empty optional, not an error.
    return connection.query_optional<DeliveryControl>(
        "SELECT " + db::columns_of<DeliveryControl>()
            + " FROM delivery_controls WHERE delivery_document_id = ? ORDER BY id LIMIT 1",
        db::read<DeliveryControl>, delivery_document_id);
}

Result<int> update_delivery_control(db::WriteTransaction& transaction, std::int64_t control_id,
                                    DeliveryControlDto const& control)
{
    // The delivery is not among the columns set, so a control cannot move to another one. The
    // other four are all overwritten, so the caller passes the full control; an unknown id changes
    // 0 rows.
    return transaction.execute("UPDATE delivery_controls SET protocol_number = ?, inspector_user_id = ?, "
                               "inspection_date = ?, notes = ? WHERE id = ?",
                               control.protocol_number, control.inspector_user_id, control.inspection_date,
                               control.notes, control_id);
}

Result<std::int64_t> create_issue(db::WriteTransaction& transaction, NewDeliveryControlIssue const& issue,
                                  std::int64_t user_id)
{
    TRY(transaction.execute("INSERT INTO delivery_control_issues (delivery_control_id, lot_id, issue_category_id, "
                            "issue_type_id, controlled_quantity, accepted_quantity, rejected_quantity, outcome, "
                            "description, corrective_action, created_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            issue.delivery_control_id, issue.lot_id, issue.issue_category_id, issue.issue_type_id,
                            issue.controlled_quantity, issue.accepted_quantity, issue.rejected_quantity, issue.outcome,
                            issue.description, issue.corrective_action, user_id));
    return transaction.last_insert_id();
}

Result<std::optional<std::int64_t>> get_issue_by_lot(db::Connection& connection, std::int64_t control_id,
                                                     std::int64_t lot_id)
{
    // Equality never matches a NULL lot_id, so results stored without a lot are not found here.
    return connection.query_optional<std::int64_t>(
        "SELECT id FROM delivery_control_issues WHERE delivery_control_id = ? AND lot_id = ? ORDER BY id LIMIT 1",
        db::read<std::int64_t>, control_id, lot_id);
}

Result<int> update_issue(db::WriteTransaction& transaction, std::int64_t issue_id, NewDeliveryControlIssue const& issue)
{
    // The control id inside the issue is not used: the result stays under the control it was
    // created for.
    return transaction.execute("UPDATE delivery_control_issues SET lot_id = ?, issue_category_id = ?, "
                               "issue_type_id = ?, controlled_quantity = ?, accepted_quantity = ?, "
                               "rejected_quantity = ?, outcome = ?, description = ?, corrective_action = ? "
                               "WHERE id = ?",
                               issue.lot_id, issue.issue_category_id, issue.issue_type_id, issue.controlled_quantity,
                               issue.accepted_quantity, issue.rejected_quantity, issue.outcome, issue.description,
                               issue.corrective_action, issue_id);
}

Result<void> delete_issues_of_lot(db::WriteTransaction& transaction, std::int64_t control_id, std::int64_t lot_id)
{
    // Removes every result of the lot, not just the first; otherwise, with rows 7 and 12, deleting
    // 7 would make 12 the lot's result. Matching no row is also a success.
    TRY(transaction.execute("DELETE FROM delivery_control_issues WHERE delivery_control_id = ? AND lot_id = ?",
                            control_id, lot_id));
    return {};
}

} // namespace quorbel::delivery_control_repository
