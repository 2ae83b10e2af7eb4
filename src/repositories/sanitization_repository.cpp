/*
 * Reads and writes sanitization plans, the logs of work done and the issues found in it, on the
 * caller's connection or transaction. The SELECT texts are shared pieces to which each read
 * appends its own filter and order, so the columns behind a record are named once. An issue needs
 * the id of its log, so insert_log runs before insert_issue; replacing a log's issues takes
 * delete_issues_of_log and then fresh inserts. Due work has no table of its own: count_due derives
 * it from the latest logs.
 */
#include "repositories/sanitization_repository.hpp"

#include "db/row_reading.hpp"
#include "db/window_count.hpp"

#include <string>

namespace quorbel::sanitization_repository {

namespace {

// Left joins keep a record whose target, plan or user is gone, with nulls.
constexpr char const* kPlanSelect = "SELECT p.id, p.name, p.storage_unit_id, s.name AS storage_name, p.equipment_id, "
                                    "e.name AS equipment_name, p.area, p.sanitization_type, p.interval_days, "
                                    "p.responsible_user_id, "
                                    "(u.first_name || ' ' || u.last_name) AS responsible_name, p.notes, p.active, "
                                    "p.created_at "
                                    "FROM sanitization_plans p "
                                    "LEFT JOIN storage_units s ON s.id = p.storage_unit_id "
                                    "LEFT JOIN equipment e ON e.id = p.equipment_id "
                                    "LEFT JOIN users u ON u.id = p.responsible_user_id";

// Kept apart from the joins so that count_matching_logs can reuse those without these columns. A
// performer whose user row is gone reads as an empty name, while verified_by_name stays null, as
// it does for a log nobody has verified. In SQLite || with a null gives null, so a user lacking
// either part of the name counts as having none. The trailing space matters, since kLogJoins
// follows directly.
constexpr char const* kLogColumns
    = "SELECT l.id, l.sanitization_plan_id, sp.name AS plan_name, l.storage_unit_id, "
      "s.name AS storage_name, l.equipment_id, e.name AS equipment_name, l.area, "
      "l.sanitization_type, l.performed_by, "
      "COALESCE(pu.first_name || ' ' || pu.last_name, '') AS performed_by_name, "
      "l.performed_at, "
      "l.verified_by, (vu.first_name || ' ' || vu.last_name) AS verified_by_name, "
      "l.verified_at, l.outcome, l.products_used, l.notes, l.next_due_date, l.created_at ";
// The users table is joined twice, as pu for the performer and vu for the verifier. kMatchingLogs
// searches through these aliases, so renaming one breaks the search and the count as well as the
// columns. The text ends without a space, so whatever is appended must begin with one.
constexpr char const* kLogJoins = "FROM sanitization_logs l "
                                  "LEFT JOIN sanitization_plans sp ON sp.id = l.sanitization_plan_id "
                                  "LEFT JOIN storage_units s ON s.id = l.storage_unit_id "
                                  "LEFT JOIN equipment e ON e.id = l.equipment_id "
                                  "LEFT JOIN users pu ON pu.id = l.performed_by "
                                  "LEFT JOIN users vu ON vu.id = l.verified_by";
std::string const kLogSelect = std::string(kLogColumns) + kLogJoins;

// The logs whose shown texts contain the search (?1; none matches all).
constexpr char const* kMatchingLogs
    = " WHERE (?1 IS NULL OR sp.name LIKE ?1 ESCAPE '\\' OR s.name LIKE ?1 ESCAPE '\\' "
      "OR e.name LIKE ?1 ESCAPE '\\' OR l.area LIKE ?1 ESCAPE '\\' "
      "OR pu.first_name || ' ' || pu.last_name LIKE ?1 ESCAPE '\\' "
      "OR vu.first_name || ' ' || vu.last_name LIKE ?1 ESCAPE '\\' OR l.performed_at LIKE ?1 ESCAPE '\\' "
      "OR shown_date_time_like(?1, l.performed_at) "
      "OR l.products_used LIKE ?1 ESCAPE '\\' OR l.notes LIKE ?1 ESCAPE '\\')";

// The id settles ties, which LIMIT and OFFSET need: of logs 7 and 9 performed at the same moment,
// 9 comes first on every read, so neither is repeated or skipped between windows.
constexpr char const* kLogOrder = " ORDER BY l.performed_at DESC, l.id DESC";

// Left joins keep an issue whose type or resolver has no row; an unresolved issue has a null
// resolved_by_name.
constexpr char const* kIssueSelect = "SELECT si.id, si.sanitization_log_id, si.issue_type_id, "
                                     "it.name AS issue_type_name, si.description, si.corrective_action, si.resolved, "
                                     "si.resolved_by, (ru.first_name || ' ' || ru.last_name) AS resolved_by_name, "
                                     "si.resolved_at "
                                     "FROM sanitization_issues si "
                                     "LEFT JOIN issue_types it ON it.id = si.issue_type_id "
                                     "LEFT JOIN users ru ON ru.id = si.resolved_by";

} // namespace

// Deactivated plans are listed too, after the active ones, because 1 sorts before 0 in descending
// order.
Result<std::vector<SanitizationPlan>> list_plans(db::Connection& connection)
{
    return connection.query<SanitizationPlan>(
        std::string(kPlanSelect) + " ORDER BY p.active DESC, p.sanitization_type, p.name", db::read<SanitizationPlan>);
}

Result<SanitizationPlan> get_plan_by_id(db::Connection& connection, std::int64_t id)
{
    return db::query_one<SanitizationPlan>(connection, std::string(kPlanSelect) + " WHERE p.id = ?",
                                           db::read<SanitizationPlan>, id);
}

// The new plan is active whatever plan.active holds, since the statement writes a literal 1. The
// user becomes created_by, which update_plan never rewrites.
Result<std::int64_t> insert_plan(db::WriteTransaction& transaction, SanitizationPlanDto const& plan,
                                 std::int64_t user_id)
{
    TRY(transaction.execute("INSERT INTO sanitization_plans (name, storage_unit_id, equipment_id, area, "
                            "sanitization_type, interval_days, responsible_user_id, notes, active, created_by) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?)",
                            plan.name, plan.storage_unit_id, plan.equipment_id, plan.area, plan.sanitization_type,
                            plan.interval_days, plan.responsible_user_id, plan.notes, user_id));
    // Must directly follow the insert: another insert on the same connection would replace the id.
    return transaction.last_insert_id();
}

// Writes plan.active as given, so this is also the way to bring a deactivated plan back. Answers
// the rows changed, 0 when no plan has the id.
Result<int> update_plan(db::WriteTransaction& transaction, SanitizationPlanDto const& plan)
{
    return transaction.execute("UPDATE sanitization_plans SET name = ?, storage_unit_id = ?, equipment_id = ?, "
                               "area = ?, sanitization_type = ?, interval_days = ?, responsible_user_id = ?, "
                               "notes = ?, active = ? WHERE id = ?",
                               plan.name, plan.storage_unit_id, plan.equipment_id, plan.area, plan.sanitization_type,
                               plan.interval_days, plan.responsible_user_id, plan.notes, plan.active, plan.id);
}

// The row stays, so logs made under the plan still find its name through their join. SQLite counts
// matched rows, so deactivating a plan twice answers 1 both times.
Result<int> deactivate_plan(db::WriteTransaction& transaction, std::int64_t id)
{
    return transaction.execute("UPDATE sanitization_plans SET active = 0 WHERE id = ?", id);
}

Result<std::vector<SanitizationLog>> list_logs(db::Connection& connection)
{
    return connection.query<SanitizationLog>(kLogSelect + kLogOrder, db::read<SanitizationLog>);
}

// The search pattern is bound once and reused as ?1 throughout the filter; limit and offset follow
// as ?2 and ?3, so the argument order is fixed. With limit 50 and offset 100 it answers the 101st
// to 150th matching log. A null field cannot match but does not hide the log, as one true term
// among the ORs is enough.
Result<std::vector<SanitizationLog>> list_log_window(db::Connection& connection, ListWindow const& window)
{
    return connection.query<SanitizationLog>(kLogSelect + kMatchingLogs + kLogOrder + " LIMIT ?2 OFFSET ?3",
                                             db::read<SanitizationLog>, window.search_pattern(), window.limit,
                                             window.offset);
}

// Shares joins and filter with list_log_window, so both agree on what matches. The joins are
// needed though no column is read, because the filter names their aliases.
Result<WindowCount> count_matching_logs(db::Connection& connection, ListWindow const& window, std::size_t rows)
{
    return db::count_window(connection, std::string("SELECT 1 ") + kLogJoins + kMatchingLogs, window, rows,
                            window.search_pattern());
}

Result<SanitizationLog> get_log_by_id(db::Connection& connection, std::int64_t id)
{
    return db::query_one<SanitizationLog>(connection, kLogSelect + " WHERE l.id = ?", db::read<SanitizationLog>, id);
}

// A log without issues gives an empty list; otherwise they come in id order.
Result<std::vector<SanitizationIssue>> get_issues_by_log(db::Connection& connection, std::int64_t log_id)
{
    return connection.query<SanitizationIssue>(std::string(kIssueSelect)
                                                   + " WHERE si.sanitization_log_id = ? ORDER BY si.id",
                                               db::read<SanitizationIssue>, log_id);
}

Result<std::int64_t> insert_log(db::WriteTransaction& transaction, SanitizationLogDto const& log)
{
    TRY(transaction.execute("INSERT INTO sanitization_logs (sanitization_plan_id, storage_unit_id, equipment_id, "
                            "area, sanitization_type, performed_by, performed_at, verified_by, verified_at, outcome, "
                            "products_used, notes, next_due_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                            log.sanitization_plan_id, log.storage_unit_id, log.equipment_id, log.area,
                            log.sanitization_type, log.performed_by, log.performed_at, log.verified_by, log.verified_at,
                            log.outcome, log.products_used, log.notes, log.next_due_date));
    return transaction.last_insert_id();
}

// Rewrites every column that insert_log sets, so the caller passes the whole log, not just the
// changed fields. The log's issues are not touched.
Result<int> update_log(db::WriteTransaction& transaction, SanitizationLogDto const& log)
{
    return transaction.execute("UPDATE sanitization_logs SET sanitization_plan_id = ?, storage_unit_id = ?, "
                               "equipment_id = ?, area = ?, sanitization_type = ?, performed_by = ?, "
                               "performed_at = ?, verified_by = ?, verified_at = ?, outcome = ?, products_used = ?, "
                               "notes = ?, next_due_date = ? WHERE id = ?",
                               log.sanitization_plan_id, log.storage_unit_id, log.equipment_id, log.area,
                               log.sanitization_type, log.performed_by, log.performed_at, log.verified_by,
                               log.verified_at, log.outcome, log.products_used, log.notes, log.next_due_date, log.id);
}

// Removing a plan's latest log makes the one before it the latest again, so count_due may count
// that earlier due date once more.
Result<int> delete_log(db::WriteTransaction& transaction, std::int64_t id)
{
    return transaction.execute("DELETE FROM sanitization_logs WHERE id = ?", id);
}

Result<void> insert_issue(db::WriteTransaction& transaction, std::int64_t log_id, SanitizationIssueDto const& issue)
{
    TRY(transaction.execute("INSERT INTO sanitization_issues (sanitization_log_id, issue_type_id, description, "
                            "corrective_action, resolved, resolved_by, resolved_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                            log_id, issue.issue_type_id, issue.description, issue.corrective_action, issue.resolved,
                            issue.resolved_by, issue.resolved_at));
    return {};
}

// A log without issues is a success too, since the number of rows deleted is dropped.
Result<void> delete_issues_of_log(db::WriteTransaction& transaction, std::int64_t log_id)
{
    TRY(transaction.execute("DELETE FROM sanitization_issues WHERE sanitization_log_id = ?", log_id));
    return {};
}

// Dates are compared as text, so until must have the same year-first form as next_due_date, and a
// log due on that very day counts. Say a plan has one log due 2024-05-08 and a later one due
// 2024-05-14: until 2024-05-10 gives 0, as the first is superseded and the second not yet due,
// while until 2024-05-14 gives 1.
Result<std::int64_t> count_due(db::Connection& connection, std::string const& until)
{
    // Targets are compared with IS because their unused columns are null, and = would never match
    // null to null. The search for the latest log of a target also covers logs made under a plan,
    // so a later planned cleaning of the same target and type supersedes an unplanned one.
    auto const counts = TRY(connection.query<std::int64_t>(
        // A log is still due while it is the latest (by performed_at, then id)
        // of its plan, or, without a plan, of every log of its target and
        // type. Each latest log is found through its index, so the log is
        // never ranked whole.
        "SELECT COUNT(*) AS due FROM sanitization_logs l "
        "WHERE l.next_due_date IS NOT NULL AND l.next_due_date <> '' AND l.next_due_date <= ?1 "
        "AND (l.id IN (SELECT (SELECT x.id FROM sanitization_logs x WHERE x.sanitization_plan_id = p.plan_id "
        "ORDER BY x.performed_at DESC, x.id DESC LIMIT 1) FROM (SELECT DISTINCT sanitization_plan_id AS plan_id "
        "FROM sanitization_logs WHERE sanitization_plan_id IS NOT NULL) p) "
        "OR (l.sanitization_plan_id IS NULL AND l.id IN (SELECT (SELECT x.id FROM sanitization_logs x "
        "WHERE x.storage_unit_id IS t.storage_unit_id AND x.equipment_id IS t.equipment_id AND x.area IS t.area "
        "AND x.sanitization_type = t.sanitization_type ORDER BY x.performed_at DESC, x.id DESC LIMIT 1) "
        "FROM (SELECT DISTINCT storage_unit_id, equipment_id, area, sanitization_type FROM sanitization_logs "
        "WHERE sanitization_plan_id IS NULL) t)))",
        db::read<std::int64_t>, until));
    // COUNT without GROUP BY yields one row even when nothing is due, so front() has an element.
    return counts.front();
}

} // namespace quorbel::sanitization_repository
