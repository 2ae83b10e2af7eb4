#pragma once

#include "db/list_description.hpp"
#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/list_window.hpp"
#include "records/quality_control_records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Quality controls of produced lots: the control, its controlled lots and
// their issues. A controlled lot's "waste" movement belongs to the stock
// ledger (inventory_repository), with the controlled-lot row as its origin;
// the quality-control service writes and removes it beside these rows.
namespace quorbel::quality_control_repository {

// A control as stored, for the update and the deletion.
struct StoredControl {
    std::int64_t id {};
    std::string protocol_number;
};
QUORBEL_RECORD(StoredControl, (id, protocol_number))

// A controlled-lot row as stored.
struct StoredControlLot {
    std::int64_t id {};
    std::int64_t quality_control_id {};
    std::int64_t lot_id {};
    // "accepted", "partially_accepted" or "rejected".
    std::string outcome;
};
QUORBEL_RECORD(StoredControlLot, (id, quality_control_id, lot_id, outcome))

// Answers the new control's id.
Result<std::int64_t> insert_control(db::WriteTransaction& transaction, std::string const& protocol_number,
                                    InternalQcDto const& control);
// Rewrites the inspector, the date and the notes; the protocol number stays.
// Both answer the rows changed.
Result<int> update_control(db::WriteTransaction& transaction, InternalQcDto const& control);
Result<int> delete_control(db::WriteTransaction& transaction, std::int64_t control_id);
// A missing control is a database error (row not found).
Result<StoredControl> get_control(db::Connection& connection, std::int64_t control_id);

// Answers the new row's id.
Result<std::int64_t> insert_control_lot(db::WriteTransaction& transaction, std::int64_t control_id,
                                        InternalQcLotDto const& lot);
// Rewrites the quantities and the outcome; the row keeps its control and lot.
Result<void> update_control_lot(db::WriteTransaction& transaction, InternalQcLotDto const& lot);
Result<void> delete_control_lot(db::WriteTransaction& transaction, std::int64_t control_lot_id);
// The control's rows, by id.
Result<std::vector<StoredControlLot>> get_control_lots(db::Connection& connection, std::int64_t control_id);
// The row of that id, whatever its control; none when there is no such row.
Result<std::optional<StoredControlLot>> find_control_lot(db::Connection& connection, std::int64_t control_lot_id);

Result<void> insert_issue(db::WriteTransaction& transaction, std::int64_t control_lot_id,
                          InternalQcIssueDto const& issue);
Result<std::vector<std::int64_t>> get_issue_ids_of_qc_lot(db::Connection& connection, std::int64_t control_lot_id);
// Succeeds when no issue has that id.
Result<void> delete_issue(db::WriteTransaction& transaction, std::int64_t issue_id);

// Every control whose inspector exists, newest inspection date first, then
// the higher id first, each with its lots whose lot and food exist (by row
// id) and their issues (by id), read in one statement.
Result<std::vector<QualityControl>> get_controls(db::Connection& connection);
// The same for one control; none when it or its inspector does not exist.
Result<std::optional<QualityControl>> find_control(db::Connection& connection, std::int64_t control_id);
// One window of the controls that match the window's search (and, when
// `not_accepted`, did not accept one of their listed lots), in the same
// order and shape, and how many match in all.
struct ControlWindowRows {
    std::vector<QualityControl> rows;
    WindowCount count;
};
// How the window's rows are shown, which its search looks at: as the list
// of controls, or as the options of a recall's control choice; each
// described below.
enum class ShownAs { kList, kRecallChoice };
extern db::ListDescription const control_list;
extern db::ListDescription const recall_choice_list;
Result<ControlWindowRows> get_control_window(db::Connection& connection, ListWindow const& window, bool not_accepted,
                                             ShownAs shown);

} // namespace quorbel::quality_control_repository
