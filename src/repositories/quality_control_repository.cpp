/*
 * Stores quality controls, their controlled lots and the lots' issues, and reads them back as
 * nested records. The nested reads share one flat SELECT, whose rows read_controls folds into
 * controls, lots and issues; the fold compares neighbouring rows only, so these reads must keep
 * kControlOrder. A list window first picks control ids and then reads the joined rows of those
 * controls, so limit and offset count controls rather than rows. The writes run in the caller's
 * transaction and name one table each; quality_control_refused_lots, which decides the badge and
 * the not-accepted filter, is only read here.
 */
#include "repositories/quality_control_repository.hpp"

#include "db/list_window_read.hpp"
#include "db/row_reading.hpp"

#include <array>
#include <span>

namespace quorbel::quality_control_repository {

namespace {

// One row per issue, per controlled lot without issues and per control
// without lots, grouped by control and then by controlled lot; a lot whose
// food is gone is left out with its issues. The controlled lots, their lots
// and foods are joined one table after the other, so that they are read for
// the window's controls only (a joined subquery is gathered whole).
constexpr char const* kControlColumns
    = "qc.id, qc.protocol_number, qc.inspection_date, qc.inspector_user_id, "
      "u.first_name || ' ' || u.last_name AS inspector_name, qc.notes, "
      "cl.id AS control_lot_id, cl.lot_id, cl_lot.number AS lot_number, cl_food.name AS food_name, "
      "cl.controlled_quantity, cl.accepted_quantity, cl.outcome, i.id AS issue_id, i.issue_type_id, "
      "it.name AS issue_type_name, i.description, i.affected_quantity, i.corrective_action ";
// What those rows join to the controls (qc).
constexpr char const* kControlJoins
    = "JOIN users u ON u.id = qc.inspector_user_id "
      "LEFT JOIN quality_control_lots cl ON cl.quality_control_id = qc.id AND EXISTS (SELECT 1 FROM lots kept "
      "JOIN foods kept_food ON kept_food.id = kept.food_id WHERE kept.id = cl.lot_id) "
      "LEFT JOIN lots cl_lot ON cl_lot.id = cl.lot_id LEFT JOIN foods cl_food ON cl_food.id = cl_lot.food_id "
      "LEFT JOIN quality_control_issues i ON i.quality_control_lot_id = cl.id "
      "LEFT JOIN issue_types it ON it.id = i.issue_type_id ";
// Ends in a space, so a WHERE or ORDER BY can be appended directly. The inner join to users drops
// a control whose inspector no longer exists from each read built on this.
std::string const kControlSelect = std::string("SELECT ") + kControlColumns + "FROM quality_controls qc "
    + kControlJoins;

// The fold in add_control_row depends on this order. With controls 4 and 5 inspected on the same
// day, qc.id puts all rows of 5 before those of 4; by date alone they could alternate, and one
// control would come out several times. cl.id does the same for the lots within a control.
constexpr char const* kControlOrder = "ORDER BY qc.inspection_date DESC, qc.id DESC, cl.id, i.id";

// The controls as the list tab shows them: protocol, date, inspector, the
// number of the lots it lists and the badge of their worst outcome; each
// cell searched as shown, the page filtering its rows by their whole text.
// The lots it lists are those whose lot and food still exist; the kept
// table of refused lots holds just those that were not accepted.
constexpr std::array kListColumns {
    db::ListColumn { .heading = "protocollo", .kind = db::CellKind::text, .source = "qc.protocol_number" },
    db::ListColumn { .heading = "checks-list-date-th", .kind = db::CellKind::date, .source = "qc.inspection_date" },
    db::ListColumn {
        .heading = "operatore", .kind = db::CellKind::text, .source = "(u.first_name || ' ' || u.last_name)" },
    db::ListColumn { .heading = "n-lotti",
                     .kind = db::CellKind::composite,
                     .source = "(SELECT COUNT(*) FROM quality_control_lots n JOIN lots n_lot ON n_lot.id = n.lot_id "
                               "JOIN foods n_food ON n_food.id = n_lot.food_id WHERE n.quality_control_id = qc.id)" },
    db::ListColumn { .heading = "esito-2",
                     .kind = db::CellKind::badge,
                     .source = "(SELECT CASE WHEN max(o.outcome = 'rejected') THEN 'qc-outcome-rejected' "
                               "WHEN max(o.outcome = 'partially_accepted') THEN 'qc-outcome-partial' "
                               "ELSE 'qc-outcome-accepted' END FROM quality_control_refused_lots r "
                               "JOIN quality_control_lots o ON o.id = r.quality_control_lot_id "
                               "WHERE r.quality_control_id = qc.id)" },
};

// A recall's control choice shows each control as one option ("QC-1 del
// 10/03/2026") and searches that alone.
constexpr std::array kChoiceColumns {
    db::ListColumn { .heading = "controllo-qualita-solo-qc-non-accettati",
                     .kind = db::CellKind::composite,
                     .source = "replace(replace(shown_word('recalls-control-option'), '{protocol}', "
                               "qc.protocol_number), '{date}', ifnull(shown_date(qc.inspection_date), ''))" },
};

// The writes that change what a control's row shows: the control, its
// inspector's name, its lots and their lots and foods, which its number of
// lots counts, and its refused lots, by which its badge goes.
constexpr std::array kListSources {
    db::KeptSource { .table = "quality_controls", .rows = "SELECT {row}.id" },
    db::KeptSource { .table = "users",
                     .rows = "SELECT id FROM quality_controls WHERE inspector_user_id = {row}.id",
                     .columns = "id, first_name, last_name" },
    db::KeptSource { .table = "quality_control_lots", .rows = "SELECT {row}.quality_control_id" },
    db::KeptSource { .table = "lots",
                     .rows = "SELECT quality_control_id FROM quality_control_lots WHERE lot_id = {row}.id",
                     .columns = "id, food_id" },
    db::KeptSource { .table = "foods",
                     .rows = "SELECT cl.quality_control_id FROM quality_control_lots cl JOIN lots l "
                             "ON l.id = cl.lot_id WHERE l.food_id = {row}.id",
                     .columns = "id" },
    db::KeptSource { .table = "quality_control_refused_lots", .rows = "SELECT {row}.quality_control_id" },
};

// The controls whose inspector exists, newest inspection first, showing
// `columns` and keeping their texts in `index`, if any; the filter ?2, when
// true, keeps those that did not accept one of their listed lots.
db::ListDescription controls_showing(std::span<db::ListColumn const> columns, db::ListIndex index = {})
{
    // ?1 is the search pattern and ?2 the filter, so the window's own parameters start at ?3. With
    // ?2 false, NOT ?2 is true and each control passes; with ?2 true, a control needs a row in the
    // refused lots. The order repeats the first two keys of kControlOrder and must change together
    // with it, or the windows would be cut in one order and shown in another.
    return {
        .record = "qc.id",
        .from = "FROM quality_controls qc JOIN users u ON u.id = qc.inspector_user_id",
        .columns = columns,
        .filters = "NOT ?2 OR EXISTS (SELECT 1 FROM quality_control_refused_lots r WHERE r.quality_control_id = qc.id)",
        .order = "ORDER BY qc.inspection_date DESC, qc.id DESC",
        .next_parameter = 3,
        .index = index,
    };
}

// Reads the columns that repeat on each row of a control, so add_control_row calls it for the
// first row only and fills the lots afterwards. A NULL first or last name makes the whole joined
// name NULL in SQL, hence text_or_empty for it.
QualityControl map_control(db::Row const& row)
{
    return QualityControl {
        .id = row.integer("id"),
        .protocol_number = row.text("protocol_number"),
        .inspection_date = db::text_or_empty(row, "inspection_date"),
        .inspector_user_id = db::integer_or_zero(row, "inspector_user_id"),
        .inspector_name = db::text_or_empty(row, "inspector_name"),
        .notes = row.optional_text("notes"),
        .lots = {},
    };
}

// Call it only when control_lot_id is not NULL: on the row of a control without lots, the outer
// join leaves all these columns NULL, including those read here as required. The id is that of the
// quality_control_lots row, while lot_id names the lot itself.
QualityControlLot map_control_lot(db::Row const& row)
{
    return QualityControlLot {
        .id = row.integer("control_lot_id"),
        .lot_id = row.integer("lot_id"),
        .lot_number = db::text_or_empty(row, "lot_number"),
        .food_name = db::text_or_empty(row, "food_name"),
        .controlled_quantity = row.real("controlled_quantity"),
        .accepted_quantity = row.real("accepted_quantity"),
        .outcome = row.text("outcome"),
        .issues = {},
    };
}

// Needs a row whose issue_id is not NULL. A NULL affected quantity becomes 0.0, so the record does
// not tell it from a stored zero, while a missing corrective action stays an empty optional.
QualityControlIssue map_issue(db::Row const& row)
{
    return QualityControlIssue {
        .id = row.integer("issue_id"),
        .issue_type_id = db::integer_or_zero(row, "issue_type_id"),
        .issue_type_name = db::text_or_empty(row, "issue_type_name"),
        .description = db::text_or_empty(row, "description"),
        .affected_quantity = row.optional_real("affected_quantity").value_or(0.0),
        .corrective_action = row.optional_text("corrective_action"),
    };
}

// Adds the row's control, controlled lot and issue to the controls read so
// far; the rows come grouped by control, then by controlled lot.
void add_control_row(std::vector<QualityControl>& controls, db::Row const& row)
{
    // Only the last control is compared. Rows written as control, lot, issue, (5, 8, 1), (5, 8,
    // 2), (5, 9, NULL), (4, NULL, NULL), give control 5 with lot 8 holding two issues and lot 9
    // holding none, then control 4 without lots.
    if (controls.empty() || controls.back().id != row.integer("id"))
        controls.push_back(map_control(row));
    // NULL here marks a control without listed lots, which stays in the result with its lots
    // empty.
    auto const control_lot_id = row.optional_integer("control_lot_id");
    if (!control_lot_id)
        return;
    auto& lots = controls.back().lots;
    // A new control starts with no lots, so its first lot is always added, and the last entry
    // below is then the lot this row belongs to.
    if (lots.empty() || lots.back().id != *control_lot_id)
        lots.push_back(map_control_lot(row));
    if (row.optional_integer("issue_id"))
        lots.back().issues.push_back(map_issue(row));
}

// The statement must select kControlColumns in kControlOrder; the arguments are bound in the order
// given. No rows gives an empty vector rather than an error, and a failed read returns its error
// without the controls gathered so far.
template <class... Args>
Result<std::vector<QualityControl>> read_controls(db::Connection& connection, std::string const& sql,
                                                  Args const&... args)
{
    std::vector<QualityControl> controls;
    TRY(connection.for_each_row(
        sql, [&](db::Row const& row) { add_control_row(controls, row); }, args...));
    return controls;
}

// The rows of the controls a window statement names, in the list's order.
std::string controls_of_window(std::string const& window)
{
    // IN takes a single column, which the lists provide by having qc.id as their record. It does
    // not carry over the order of the inner statement, so the order is stated again outside. The
    // wrapper adds no parameters, so the window's numbering still holds.
    return kControlSelect + "WHERE qc.id IN (" + window + ") " + kControlOrder;
}

} // namespace

db::ListDescription const control_list = controls_showing(kListColumns,
                                                          { .name = "list_search_quality_controls",
                                                            .id = "qc.id",
                                                            .sources = kListSources,
                                                            .first_day = "qc.inspection_date",
                                                            .latest_first = true });

// Same tables, filter and order as control_list, but without an index, which is why
// get_control_window builds its statements from db::window_sql and db::count_sql instead of
// db::IndexedStatements.
db::ListDescription const recall_choice_list = controls_showing(kChoiceColumns);

// The protocol number comes as its own argument and the id in the DTO is not used; the answered id
// is the one insert_control_lot needs.
Result<std::int64_t> insert_control(db::WriteTransaction& transaction, std::string const& protocol_number,
                                    InternalQcDto const& control)
{
    TRY(transaction.execute("INSERT INTO quality_controls (protocol_number, inspector_user_id, inspection_date, notes) "
                            "VALUES (?, ?, ?, ?)",
                            protocol_number, control.inspector_user_id, control.inspection_date, control.notes));
    // Must directly follow the INSERT, since a later insert on the same connection would replace
    // the value.
    return transaction.last_insert_id();
}

// Leaves the protocol number as it was inserted. Answers the rows changed, so 0 means that no
// control has this id.
Result<int> update_control(db::WriteTransaction& transaction, InternalQcDto const& control)
{
    return transaction.execute("UPDATE quality_controls SET inspector_user_id = ?, inspection_date = ?, notes = ? "
                               "WHERE id = ?",
                               control.inspector_user_id, control.inspection_date, control.notes, control.id);
}

Result<int> delete_control(db::WriteTransaction& transaction, std::int64_t control_id)
{
    return transaction.execute("DELETE FROM quality_controls WHERE id = ?", control_id);
}

// Reads the control's table alone, so it also finds a control whose inspector is gone, which
// find_control does not. A missing id is an error here, not an empty answer.
Result<StoredControl> get_control(db::Connection& connection, std::int64_t control_id)
{
    return db::query_one<StoredControl>(connection, "SELECT id, protocol_number FROM quality_controls WHERE id = ?",
                                        db::read<StoredControl>, control_id);
}

// The outcome is stored as given, but the list's badge compares it with 'rejected' and
// 'partially_accepted', so a new spelling there would be shown as accepted. The answered id is
// what insert_issue takes.
Result<std::int64_t> insert_control_lot(db::WriteTransaction& transaction, std::int64_t control_id,
                                        InternalQcLotDto const& lot)
{
    TRY(transaction.execute("INSERT INTO quality_control_lots (quality_control_id, lot_id, controlled_quantity, "
                            "accepted_quantity, outcome) VALUES (?, ?, ?, ?, ?)",
                            control_id, lot.lot_id, lot.controlled_quantity, lot.accepted_quantity, lot.outcome));
    return transaction.last_insert_id();
}

// The row keeps its control and its lot; only quantities and outcome change. An id that matches
// nothing still succeeds, unlike update_control, whose row count shows it.
Result<void> update_control_lot(db::WriteTransaction& transaction, InternalQcLotDto const& lot)
{
    TRY(transaction.execute("UPDATE quality_control_lots SET controlled_quantity = ?, accepted_quantity = ?, "
                            "outcome = ? WHERE id = ?",
                            lot.controlled_quantity, lot.accepted_quantity, lot.outcome, lot.id));
    return {};
}

// Takes the id of the quality_control_lots row, not of the lot it names.
Result<void> delete_control_lot(db::WriteTransaction& transaction, std::int64_t control_lot_id)
{
    TRY(transaction.execute("DELETE FROM quality_control_lots WHERE id = ?", control_lot_id));
    return {};
}

// Joins neither lots nor foods, so it also returns entries whose lot or food is gone, which the
// nested reads leave out.
Result<std::vector<StoredControlLot>> get_control_lots(db::Connection& connection, std::int64_t control_id)
{
    return connection.query<StoredControlLot>(
        "SELECT id, quality_control_id, lot_id, outcome FROM quality_control_lots "
        "WHERE quality_control_id = ? ORDER BY id",
        db::read<StoredControlLot>, control_id);
}

// The column list is derived from StoredControlLot, the same type that reads the row, so the two
// cannot drift apart. An unknown id gives an empty optional.
Result<std::optional<StoredControlLot>> find_control_lot(db::Connection& connection, std::int64_t control_lot_id)
{
    return connection.query_optional<StoredControlLot>("SELECT " + db::columns_of<StoredControlLot>()
                                                           + " FROM quality_control_lots WHERE id = ?",
                                                       db::read<StoredControlLot>, control_lot_id);
}

Result<void> insert_issue(db::WriteTransaction& transaction, std::int64_t control_lot_id,
                          InternalQcIssueDto const& issue)
{
    TRY(transaction.execute("INSERT INTO quality_control_issues (quality_control_lot_id, issue_type_id, description, "
                            "affected_quantity, corrective_action) VALUES (?, ?, ?, ?, ?)",
                            control_lot_id, issue.issue_type_id, issue.description, issue.affected_quantity,
                            issue.corrective_action));
    return {};
}

// The statement sets no order, so callers must not rely on one.
Result<std::vector<std::int64_t>> get_issue_ids_of_qc_lot(db::Connection& connection, std::int64_t control_lot_id)
{
    return connection.query<std::int64_t>("SELECT id FROM quality_control_issues WHERE quality_control_lot_id = ?",
                                          db::read<std::int64_t>, control_lot_id);
}

Result<void> delete_issue(db::WriteTransaction& transaction, std::int64_t issue_id)
{
    TRY(transaction.execute("DELETE FROM quality_control_issues WHERE id = ?", issue_id));
    return {};
}

Result<std::vector<QualityControl>> get_controls(db::Connection& connection)
{
    return read_controls(connection, kControlSelect + kControlOrder);
}

// One control can span many rows, so it goes through the fold rather than a single-row query. The
// answer is empty for an unknown id and also for a control whose inspector no longer exists.
Result<std::optional<QualityControl>> find_control(db::Connection& connection, std::int64_t control_id)
{
    auto controls = TRY(read_controls(connection, kControlSelect + "WHERE qc.id = ? " + kControlOrder, control_id));
    if (controls.empty())
        return std::nullopt;
    return std::move(controls.front());
}

// Both branches return whole controls with their lots and issues; `shown` decides which list's
// cells are searched and whether the indexed statements are used.
Result<ControlWindowRows> get_control_window(db::Connection& connection, ListWindow const& window, bool not_accepted,
                                             ShownAs shown)
{
    if (shown == ShownAs::kList) {
        // Passing controls_of_window makes the window statements return the joined rows that
        // read_controls expects, instead of bare ids.
        static db::IndexedStatements const statements(control_list, controls_of_window);
        auto read = TRY(db::read_window<std::vector<QualityControl>>(
            connection, control_list, statements, { .window = window },
            [&](std::string const& sql, auto const&... parameters) {
                return read_controls(connection, sql, parameters...);
            },
            db::rows_listed, not_accepted));
        return ControlWindowRows { .rows = std::move(read.rows), .count = read.count };
    }
    // These statements depend on nothing in the call, so they are built once and the values are
    // bound on each call.
    static std::string const rows_sql = controls_of_window(db::window_sql(recall_choice_list));
    static std::string const count_sql = db::count_sql(recall_choice_list);
    auto const pattern = window.search_pattern();
    ControlWindowRows answer;
    // The order of the arguments is the numbering of the statement: pattern ?1, not_accepted ?2,
    // then limit and offset from ?3 on, as next_parameter sets it.
    answer.rows = TRY(read_controls(connection, rows_sql, pattern, not_accepted, window.limit, window.offset));
    // After the fold, the size is the number of controls, not of SQL rows, and so is comparable
    // with the window's limit. A control with three lots counts once.
    auto const told = window.count_told_by(answer.rows.size());
    // The count runs only when the rows read did not already tell the total. It has no limit or
    // offset, so it binds just the first two parameters.
    answer.count.total = told ? told->total : TRY(db::count_rows(connection, count_sql, pattern, not_accepted));
    return answer;
}

} // namespace quorbel::quality_control_repository
