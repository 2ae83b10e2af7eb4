#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/delivery_records.hpp"

#include <cstdint>
#include <optional>

// Receiving controls and the control result of each line. A delivery has one
// control; when older data holds several, the first one (lowest id) is the
// delivery's.
namespace quorbel::delivery_control_repository {

// Answers the new control's id.
Result<std::int64_t> create_delivery_control(db::WriteTransaction& transaction, std::int64_t delivery_document_id,
                                             DeliveryControlDto const& control);
Result<std::optional<DeliveryControl>> get_by_document(db::Connection& connection, std::int64_t delivery_document_id);
// Answers the rows changed.
Result<int> update_delivery_control(db::WriteTransaction& transaction, std::int64_t control_id,
                                    DeliveryControlDto const& control);

// Answers the new row's id.
Result<std::int64_t> create_issue(db::WriteTransaction& transaction, NewDeliveryControlIssue const& issue,
                                  std::int64_t user_id);
// The id of the first control result of a lot under a control, if any.
Result<std::optional<std::int64_t>> get_issue_by_lot(db::Connection& connection, std::int64_t control_id,
                                                     std::int64_t lot_id);
// Rewrites a control result in place; its author and creation time stay.
// Answers the rows changed.
Result<int> update_issue(db::WriteTransaction& transaction, std::int64_t issue_id,
                         NewDeliveryControlIssue const& issue);
Result<void> delete_issues_of_lot(db::WriteTransaction& transaction, std::int64_t control_id, std::int64_t lot_id);

} // namespace quorbel::delivery_control_repository
