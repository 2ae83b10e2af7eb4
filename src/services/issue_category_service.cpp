/*
 * Lists, creates, changes and deactivates issue categories. A create or update first has its code
 * and name validated, then hands the storing step as a lambda to coded_registry, which pairs it
 * with the lookup by code and runs it on a write transaction. The lambda reads the row back on the
 * same transaction, so the caller gets what was stored and not what was sent. Deactivation needs
 * no such checks and opens its write transaction directly.
 */
#include "services/issue_category_service.hpp"

#include "db/changed_rows.hpp"
#include "ground/logging.hpp"
#include "repositories/issue_category_repository.hpp"
#include "services/coded_registry.hpp"
#include "services/service_support.hpp"

namespace quorbel::issue_category_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::issue_category_service";
constexpr coded_registry::Messages kMessages {
    .code_too_short = "Il codice della categoria deve essere di almeno 2 caratteri",
    .name_too_short = "La denominazione della categoria deve essere di almeno 2 caratteri",
    .code_in_use = "Codice categoria già in uso. Scegli un codice diverso.",
};

} // namespace

Result<std::vector<IssueCategory>> get_issue_categories(db::Pool& pool)
{
    return service_support::read_pooled(pool, issue_category_repository::get_all);
}

Result<IssueCategory> create_issue_category(db::Pool& pool, CreateIssueCategory const& category, std::int64_t user_id)
{
    // From here on the validated code and name stand in for the request's own: the lookup by code
    // and the insert use the same value, so what is compared is what gets stored.
    auto const valid = TRY(coded_registry::validate(category.code, category.name, kMessages));
    auto const insert = [&](db::WriteTransaction& transaction) -> Result<IssueCategory> {
        auto const id = TRY(
            issue_category_repository::insert(transaction, valid.code, valid.name, category.description, user_id));
        return issue_category_repository::get_by_id(transaction, id);
    };
    // A new category has no id yet, hence std::nullopt; the update passes its own id here, since
    // the row it changes may already hold the code.
    auto created = TRY(coded_registry::write_with_free_code(pool, issue_category_repository::get_by_code, valid.code,
                                                            std::nullopt, kMessages, insert));
    logging::debug(kTarget, "Created issue category with id=" + std::to_string(created.id));
    return created;
}

Result<IssueCategory> update_issue_category(db::Pool& pool, UpdateIssueCategory const& category, std::int64_t user_id)
{
    auto const valid = TRY(coded_registry::validate(category.code, category.name, kMessages));
    auto const change = [&](db::WriteTransaction& transaction) -> Result<IssueCategory> {
        // An update that changes no row, as for an unknown id, ends here as an error, before the
        // read-back.
        TRY(db::require_changed_row(
            issue_category_repository::update(transaction, category, valid.code, valid.name, user_id)));
        return issue_category_repository::get_by_id(transaction, category.id);
    };
    auto updated = TRY(coded_registry::write_with_free_code(pool, issue_category_repository::get_by_code, valid.code,
                                                            category.id, kMessages, change));
    logging::debug(kTarget, "Updated issue category with id=" + std::to_string(category.id));
    return updated;
}

Result<void> deactivate_issue_category(db::Pool& pool, std::int32_t id)
{
    TRY(db::with_write_transaction(pool, [id](db::WriteTransaction& transaction) {
        // The changed-row check is the lambda's result, so an id that matches nothing fails the
        // whole call and the log line below is not reached.
        return db::require_changed_row(issue_category_repository::deactivate(transaction, id));
    }));
    logging::debug(kTarget, "Deleted issue category with id=" + std::to_string(id));
    return {};
}

} // namespace quorbel::issue_category_service
