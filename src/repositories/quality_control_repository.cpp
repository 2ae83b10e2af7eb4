#include "repositories/quality_control_repository.hpp"

#include "db/row_reading.hpp"
#include "db/search_functions.hpp"
#include "db/window_count.hpp"

#include <fmt/format.h>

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
std::string const kControlSelect = std::string("SELECT ") + kControlColumns + "FROM quality_controls qc "
    + kControlJoins;

constexpr char const* kControlOrder = "ORDER BY qc.inspection_date DESC, qc.id DESC, cl.id, i.id";

// A control as the list shows it: protocol, date as shown, inspector, the
// number of its lots and the outcome badge of them all. The texts a row
// holds itself are tested first, so that a control found by one of them
// reads none of its lots.
std::string const kListShown = "qc.protocol_number LIKE ?1 ESCAPE '\\' "
                               "OR (u.first_name || ' ' || u.last_name) LIKE ?1 ESCAPE '\\' OR "
    + db::shown_date_test("qc.inspection_date")
    + " OR (shown_word('qc-outcome-rejected') LIKE ?1 ESCAPE '\\' AND EXISTS (SELECT 1 FROM quality_control_lots o "
      "WHERE o.quality_control_id = qc.id AND o.outcome = 'rejected')) "
      "OR (shown_word('qc-outcome-partial') LIKE ?1 ESCAPE '\\' AND NOT EXISTS (SELECT 1 FROM quality_control_lots o "
      "WHERE o.quality_control_id = qc.id AND o.outcome = 'rejected') AND EXISTS (SELECT 1 FROM quality_control_lots o "
      "WHERE o.quality_control_id = qc.id AND o.outcome = 'partially_accepted')) "
      "OR (shown_word('qc-outcome-accepted') LIKE ?1 ESCAPE '\\' AND NOT EXISTS (SELECT 1 FROM quality_control_lots o "
      "WHERE o.quality_control_id = qc.id AND o.outcome IN ('rejected', 'partially_accepted'))) "
      "OR (?1 GLOB '*[0-9]*' AND (SELECT COUNT(*) FROM quality_control_lots n "
      "WHERE n.quality_control_id = qc.id) LIKE ?1 ESCAPE '\\')";

// A control as a recall's control choice offers it ("QC-1 del 10/03/2026").
std::string choice_option(std::string_view control)
{
    return fmt::format("replace(replace(shown_word('recalls-control-option'), '{{protocol}}', {0}.protocol_number), "
                       "'{{date}}', ifnull(shown_date({0}.inspection_date), ''))",
                       control);
}

// The controls that match the search bound as ?1 (NULL for every control)
// as they are `shown` and, when ?2 is true, did not accept one of their
// listed lots.
std::string matching_controls(ShownAs shown)
{
    auto const search = shown == ShownAs::kList ? kListShown : choice_option("qc") + " LIKE ?1 ESCAPE '\\'";
    return "FROM quality_controls qc JOIN users u ON u.id = qc.inspector_user_id WHERE (?1 IS NULL OR " + search
        + ") AND (NOT ?2 OR EXISTS (SELECT 1 FROM quality_control_refused_lots r WHERE r.quality_control_id = qc.id)) ";
}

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
    if (controls.empty() || controls.back().id != row.integer("id"))
        controls.push_back(map_control(row));
    auto const control_lot_id = row.optional_integer("control_lot_id");
    if (!control_lot_id)
        return;
    auto& lots = controls.back().lots;
    if (lots.empty() || lots.back().id != *control_lot_id)
        lots.push_back(map_control_lot(row));
    if (row.optional_integer("issue_id"))
        lots.back().issues.push_back(map_issue(row));
}

template <class... Args>
Result<std::vector<QualityControl>> read_controls(db::Connection& connection, std::string const& sql,
                                                  Args const&... args)
{
    std::vector<QualityControl> controls;
    TRY(connection.for_each_row(
        sql, [&](db::Row const& row) { add_control_row(controls, row); }, args...));
    return controls;
}

// Every control a search that has index trigrams may match, found without
// testing each control: its protocol through its text search index, its
// date through the dates' indexes, its inspector among the users and then
// the controls by inspector. Only a badge's word reads the controls of that
// outcome (the accepted ones: every control, or, for a list of the controls
// that refused a lot, those), only a search of digits alone the controlled
// lots, counted by control for the number of lots shown, and only a search
// with a blank, which may span a choice's parts, every control's option.
// Each gate is the same for every row, which SQLite tests once. The search
// itself then picks among these.
std::string const kSearchCandidates = "AND qc.id IN (" + db::rows_found_by("quality_control_text_search")
    + " UNION ALL " + db::rows_with_shown_date("SELECT d.id FROM quality_controls d", "d.inspection_date")
    + " UNION ALL SELECT i.id FROM quality_controls i WHERE i.inspector_user_id IN (SELECT iu.id FROM users iu "
      "WHERE (iu.first_name || ' ' || iu.last_name) LIKE ?1 ESCAPE '\\') "
      "UNION ALL SELECT bl.quality_control_id FROM quality_control_lots bl WHERE bl.outcome <> 'accepted' "
      "AND (shown_word('qc-outcome-rejected') LIKE ?1 ESCAPE '\\' OR shown_word('qc-outcome-partial') LIKE ?1 "
      "ESCAPE '\\') UNION ALL SELECT b.id FROM quality_controls b WHERE NOT ?2 "
      "AND shown_word('qc-outcome-accepted') LIKE ?1 ESCAPE '\\' "
      "UNION ALL SELECT r.quality_control_id FROM quality_control_refused_lots r WHERE ?2 "
      "AND shown_word('qc-outcome-accepted') LIKE ?1 ESCAPE '\\' "
      "UNION ALL SELECT n.quality_control_id FROM quality_control_lots n WHERE NOT trim(?1, '%') GLOB '*[^0-9]*' "
      "GROUP BY n.quality_control_id HAVING length(COUNT(*)) >= length(trim(?1, '%')) "
      "AND COUNT(*) LIKE ?1 ESCAPE '\\' UNION ALL SELECT o.id FROM quality_controls o WHERE ?1 GLOB '* *' AND "
    + choice_option("o") + " LIKE ?1 ESCAPE '\\') ";

// The controls that did not accept one of their listed lots, read from the
// kept table of such lots: a count of them reads those few controls, not
// every control to test each.
constexpr char const* kNotAcceptedCandidates
    = "AND qc.id IN (SELECT na.quality_control_id FROM quality_control_refused_lots na) ";

// The controls the window names, in the list's order, walked through the
// date index.
std::string walked_window(ShownAs shown)
{
    return kControlSelect + "WHERE qc.id IN (SELECT qc.id " + matching_controls(shown)
        + "ORDER BY qc.inspection_date DESC, qc.id DESC LIMIT ?3 OFFSET ?4) " + kControlOrder;
}

// The same read from its candidates, sorted from those few rows: as they
// are all gathered to be sorted, each row also carries how many match in
// all.
std::string counted_candidate_window(bool not_accepted, ShownAs shown)
{
    return std::string("SELECT ") + kControlColumns + ", w." + db::kMatchingRowsColumn
        + " FROM (SELECT qc.id, COUNT(*) OVER () AS " + db::kMatchingRowsColumn + " " + matching_controls(shown)
        + kSearchCandidates + (not_accepted ? kNotAcceptedCandidates : "")
        + "ORDER BY +qc.inspection_date DESC, +qc.id DESC LIMIT ?3 OFFSET ?4) w "
          "CROSS JOIN quality_controls qc ON qc.id = w.id "
        + kControlJoins + kControlOrder;
}

std::string control_matches(bool from_candidates, bool not_accepted, ShownAs shown)
{
    return "SELECT 1 " + matching_controls(shown) + (from_candidates ? kSearchCandidates : "")
        + (not_accepted ? kNotAcceptedCandidates : "");
}

std::string found_among_latest(ShownAs shown)
{
    return db::found_among_latest_sql(matching_controls(shown), "qc.id",
                                      "SELECT id FROM quality_controls ORDER BY inspection_date DESC, id DESC");
}

} // namespace

Result<std::int64_t> insert_control(db::WriteTransaction& transaction, std::string const& protocol_number,
                                    InternalQcDto const& control)
{
    TRY(transaction.execute("INSERT INTO quality_controls (protocol_number, inspector_user_id, inspection_date, notes) "
                            "VALUES (?, ?, ?, ?)",
                            protocol_number, control.inspector_user_id, control.inspection_date, control.notes));
    return transaction.last_insert_id();
}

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

Result<StoredControl> get_control(db::Connection& connection, std::int64_t control_id)
{
    return db::query_one<StoredControl>(connection, "SELECT id, protocol_number FROM quality_controls WHERE id = ?",
                                        db::read<StoredControl>, control_id);
}

Result<std::int64_t> insert_control_lot(db::WriteTransaction& transaction, std::int64_t control_id,
                                        InternalQcLotDto const& lot)
{
    TRY(transaction.execute("INSERT INTO quality_control_lots (quality_control_id, lot_id, controlled_quantity, "
                            "accepted_quantity, outcome) VALUES (?, ?, ?, ?, ?)",
                            control_id, lot.lot_id, lot.controlled_quantity, lot.accepted_quantity, lot.outcome));
    return transaction.last_insert_id();
}

Result<void> update_control_lot(db::WriteTransaction& transaction, InternalQcLotDto const& lot)
{
    TRY(transaction.execute("UPDATE quality_control_lots SET controlled_quantity = ?, accepted_quantity = ?, "
                            "outcome = ? WHERE id = ?",
                            lot.controlled_quantity, lot.accepted_quantity, lot.outcome, lot.id));
    return {};
}

Result<void> delete_control_lot(db::WriteTransaction& transaction, std::int64_t control_lot_id)
{
    TRY(transaction.execute("DELETE FROM quality_control_lots WHERE id = ?", control_lot_id));
    return {};
}

Result<std::vector<StoredControlLot>> get_control_lots(db::Connection& connection, std::int64_t control_id)
{
    return connection.query<StoredControlLot>(
        "SELECT id, quality_control_id, lot_id, outcome FROM quality_control_lots "
        "WHERE quality_control_id = ? ORDER BY id",
        db::read<StoredControlLot>, control_id);
}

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

Result<std::optional<QualityControl>> find_control(db::Connection& connection, std::int64_t control_id)
{
    auto controls = TRY(read_controls(connection, kControlSelect + "WHERE qc.id = ? " + kControlOrder, control_id));
    if (controls.empty())
        return std::nullopt;
    return std::move(controls.front());
}

Result<ControlWindowRows> get_control_window(db::Connection& connection, ListWindow const& window, bool not_accepted,
                                             ShownAs shown)
{
    auto const pattern = window.search_pattern();
    auto const from_candidates = TRY(
        db::reads_candidates(connection, window, found_among_latest(shown), "quality_controls", pattern, not_accepted));
    ControlWindowRows answer;
    if (!from_candidates) {
        answer.rows = TRY(
            read_controls(connection, walked_window(shown), pattern, not_accepted, window.limit, window.offset));
        answer.count = TRY(db::count_window(connection, control_matches(false, not_accepted, shown), window,
                                            answer.rows.size(), pattern, not_accepted));
        return answer;
    }
    auto const count_empty = [&](std::size_t none) {
        return db::count_window(connection, control_matches(true, not_accepted, shown), window, none, pattern,
                                not_accepted);
    };
    answer.count = TRY(db::for_each_counted_row(
        connection, counted_candidate_window(not_accepted, shown),
        [&](db::Row const& row) { add_control_row(answer.rows, row); }, count_empty, pattern, not_accepted,
        window.limit, window.offset));
    return answer;
}

} // namespace quorbel::quality_control_repository
