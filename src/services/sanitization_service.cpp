/*
 * Checks and stores cleaning plans and the log of cleaning work done. Input is validated from the
 * record alone, before a connection is taken; audited_write then runs the change, and for a
 * creation or an edit the stored record is read back as the answer. Plans and logs share the type
 * and target rules, while verification and issues belong to logs. A log has its blank optional
 * dates cleared between validation and write. It is read together with its issues, and an edit
 * replaces them as a whole.
 */
#include "services/sanitization_service.hpp"

#include "ground/local_time.hpp"
#include "ground/text.hpp"
#include "repositories/sanitization_repository.hpp"
#include "services/audited_write.hpp"
#include "services/service_support.hpp"

#include <algorithm>
#include <array>

namespace quorbel::sanitization_service {

namespace {

constexpr std::string_view kPlans = "sanitization_plans";
constexpr std::string_view kLogs = "sanitization_logs";

// Plans and logs share these codes, compared byte for byte.
constexpr std::array<std::string_view, 6> kTypes {
    "daily", "weekly", "monthly", "deep_cleaning", "shift_change", "extraordinary",
};
constexpr std::array<std::string_view, 2> kOutcomes { "conforme", "non_conforme" };

bool is_blank(std::string_view text) { return text::trim(text).empty(); }

bool is_absent_or_blank(std::optional<std::string> const& text) { return !text || is_blank(*text); }

// Dates are compared as text by the lists and by the due-date alerts, so a
// stored date must keep to the one form that compares as days do.
Result<void> validate_optional_date(std::optional<std::string> const& date, std::string_view message)
{
    // Absent and blank both pass, so a caller that requires a date has to test for that first, as
    // validate_verification does.
    if (!is_absent_or_blank(date) && !local_time::is_calendar_date(*date))
        return refused(std::string(message));
    return {};
}

Result<void> validate_plan(SanitizationPlanDto const& plan)
{
    TRY(validate_sanitization_type(plan.sanitization_type));
    if (is_blank(plan.name))
        return refused("Indica un nome per il piano di sanificazione");
    if (plan.interval_days < 1)
        return refused("L'intervallo in giorni deve essere maggiore di zero");
    return validate_target(plan.storage_unit_id, plan.equipment_id, plan.area);
}

// The first broken rule decides the answer, so the order of the checks is the order in which a
// user meets the messages.
Result<void> validate_log(SanitizationLogDto const& log)
{
    TRY(validate_sanitization_type(log.sanitization_type));
    if (log.performed_by < 1)
        return refused("Indica chi ha eseguito la sanificazione");
    if (is_blank(log.performed_at))
        return refused("Indica la data di esecuzione");
    if (!local_time::is_calendar_date(log.performed_at))
        return refused("La data di esecuzione non è valida: usa il formato AAAA-MM-GG");
    TRY(validate_target(log.storage_unit_id, log.equipment_id, log.area));
    TRY(validate_verification(log.outcome, log.verified_by, log.verified_at));
    TRY(validate_optional_date(log.next_due_date, "La prossima scadenza non è valida: usa il formato AAAA-MM-GG"));
    // One bad issue refuses the whole log before anything is written; a log without issues passes.
    for (auto const& issue : log.issues)
        TRY(validate_issue(issue));
    return {};
}

// A blank optional date means none: stored as such it would sort before
// every real date and read as long overdue.
void clear_blank_dates(SanitizationLogDto& log)
{
    // Walks pointers to the two fields so that the reset changes the log itself. validate_log lets
    // blanks through, so this has to run before the log is written.
    for (auto* date : { &log.verified_at, &log.next_due_date })
        if (is_absent_or_blank(*date))
            date->reset();
}

// Doubles as the reader handed to audited_write, so a created or updated log is answered in the
// same form as one fetched by id.
Result<SanitizationLog> read_log(db::Connection& connection, std::int64_t id)
{
    auto log = TRY(sanitization_repository::get_log_by_id(connection, id));
    log.issues = TRY(sanitization_repository::get_issues_by_log(connection, id));
    return log;
}

Result<void> insert_issues(db::WriteTransaction& transaction, std::int64_t log_id,
                           std::vector<SanitizationIssueDto> const& issues)
{
    for (auto const& issue : issues)
        TRY(sanitization_repository::insert_issue(transaction, log_id, issue));
    return {};
}

// The logs, each with its issues in id order.
Result<std::vector<SanitizationLog>> with_issues(db::Connection& connection, std::vector<SanitizationLog>&& logs)
{
    // One query per log: a window of 50 logs runs 50 issue queries on the connection that read the
    // list.
    for (auto& log : logs)
        log.issues = TRY(sanitization_repository::get_issues_by_log(connection, log.id));
    return std::move(logs);
}

} // namespace

Result<std::vector<SanitizationPlan>> get_sanitization_plans(db::Pool& pool)
{
    return service_support::read_pooled(pool, sanitization_repository::list_plans);
}

Result<SanitizationPlan> create_sanitization_plan(db::Pool& pool, SanitizationPlanDto const& plan, std::int64_t user_id)
{
    TRY(validate_plan(plan));
    // The lambda yields the new id, and get_plan_by_id turns it into the stored plan that is
    // answered.
    return audited_write::create(
        pool, { kPlans, user_id },
        [&](db::WriteTransaction& transaction) {
            return sanitization_repository::insert_plan(transaction, plan, user_id);
        },
        sanitization_repository::get_plan_by_id);
}

Result<SanitizationPlan> update_sanitization_plan(db::Pool& pool, SanitizationPlanDto const& plan, std::int64_t user_id)
{
    TRY(validate_plan(plan));
    return audited_write::update(
        pool, { kPlans, user_id }, plan.id,
        [&](db::WriteTransaction& transaction) { return sanitization_repository::update_plan(transaction, plan); },
        sanitization_repository::get_plan_by_id);
}

Result<void> delete_sanitization_plan(db::Pool& pool, std::int64_t id, std::int64_t user_id)
{
    return audited_write::remove(pool, { kPlans, user_id }, id, [&](db::WriteTransaction& transaction) {
        // The row stays in the table; the count from deactivate_plan takes the place of a count of
        // deleted rows.
        return sanitization_repository::deactivate_plan(transaction, id);
    });
}

Result<std::vector<SanitizationLog>> get_sanitization_logs(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    return with_issues(*connection, TRY(sanitization_repository::list_logs(*connection)));
}

Result<SanitizationLogWindow> get_sanitization_log_window(db::Pool& pool, SanitizationLogQuery const&,
                                                          ListWindow const& window)
{
    auto connection = TRY(pool.acquire());
    auto rows = TRY(with_issues(*connection, TRY(sanitization_repository::list_log_window(*connection, window))));
    // The size has to be read while `rows` still holds the window; the next statement moves them
    // away.
    auto const count = TRY(sanitization_repository::count_matching_logs(*connection, window, rows.size()));
    return SanitizationLogWindow { count, std::move(rows) };
}

Result<SanitizationLog> get_sanitization_log_by_id(db::Pool& pool, std::int64_t id)
{
    auto connection = TRY(pool.acquire());
    return read_log(*connection, id);
}

// Takes the log by value because clear_blank_dates edits it; the caller's record stays as it was.
Result<SanitizationLog> create_sanitization_log(db::Pool& pool, SanitizationLogDto log, std::int64_t user_id)
{
    TRY(validate_log(log));
    clear_blank_dates(log);
    return audited_write::create(
        pool, { kLogs, user_id },
        [&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
            // The issues carry the log's id, so the log is inserted first; a failing issue ends
            // the callback with an error instead of an id.
            auto const id = TRY(sanitization_repository::insert_log(transaction, log));
            TRY(insert_issues(transaction, id, log.issues));
            return id;
        },
        read_log);
}

Result<SanitizationLog> update_sanitization_log(db::Pool& pool, SanitizationLogDto log, std::int64_t user_id)
{
    TRY(validate_log(log));
    clear_blank_dates(log);
    return audited_write::update(
        pool, { kLogs, user_id }, log.id,
        [&](db::WriteTransaction& transaction) -> Result<int> {
            // When the update changes no row, the issues are left alone and the count of 0 is
            // handed on to audited_write.
            auto const changed = TRY(sanitization_repository::update_log(transaction, log));
            if (changed > 0) {
                // The old issues go first: this deletes by log id and would take newly inserted
                // ones with it.
                TRY(sanitization_repository::delete_issues_of_log(transaction, log.id));
                TRY(insert_issues(transaction, log.id, log.issues));
            }
            return changed;
        },
        read_log);
}

Result<void> delete_sanitization_log(db::Pool& pool, std::int64_t id, std::int64_t user_id)
{
    return audited_write::remove(pool, { kLogs, user_id }, id, [&](db::WriteTransaction& transaction) {
        return sanitization_repository::delete_log(transaction, id);
    });
}

Result<void> validate_sanitization_type(std::string_view type)
{
    // The match is exact, so "Daily" or "daily " is refused.
    if (std::ranges::find(kTypes, type) == kTypes.end())
        return refused("Tipo di sanificazione non valido");
    return {};
}

Result<void> validate_target(std::optional<std::int64_t> const& storage_unit_id,
                             std::optional<std::int64_t> const& equipment_id, std::optional<std::string> const& area)
{
    // Each target given adds 1. A storage unit with a blank area makes 1 and passes; a unit with
    // the area "cucina" makes 2 and is refused, as is 0 when none is given.
    auto const targets = int(storage_unit_id.has_value()) + int(equipment_id.has_value())
        + int(!is_absent_or_blank(area));
    if (targets != 1)
        return refused("La sanificazione deve riferirsi a ESATTAMENTE UNA destinazione (attrezzatura, unità di "
                       "conservazione o area).");
    return {};
}

Result<void> validate_verification(std::optional<std::string> const& outcome,
                                   std::optional<std::int64_t> const& verified_by,
                                   std::optional<std::string> const& verified_at)
{
    // Without an outcome the log counts as not verified, which is valid only if neither verifier
    // nor date is given.
    if (!outcome) {
        if (verified_by || !is_absent_or_blank(verified_at))
            return refused("Se la sanificazione è stata verificata indica anche l'esito (conforme/non conforme).");
        return {};
    }
    // An outcome counts as given once the optional holds a value, so a blank one is refused here
    // and not read as absent, unlike a blank date.
    if (std::ranges::find(kOutcomes, *outcome) == kOutcomes.end())
        return refused("Esito di verifica non valido");
    // validate_optional_date would accept a missing date, so its absence is ruled out first. The
    // verifier stays optional: an outcome with a valid date passes without one.
    if (is_absent_or_blank(verified_at))
        return refused("Per registrare un esito di verifica indica anche data della verifica.");
    return validate_optional_date(verified_at, "La data della verifica non è valida: usa il formato AAAA-MM-GG");
}

Result<void> validate_issue(SanitizationIssueDto const& issue)
{
    if (is_blank(issue.description))
        return refused("Ogni problema deve avere una descrizione");
    if (issue.issue_type_id < 1)
        return refused("Indica il tipo di problema");
    return {};
}

} // namespace quorbel::sanitization_service
