#include "services/issue_category_service.hpp"

#include "db/changed_rows.hpp"
#include "ground/logging.hpp"
#include "repositories/issue_category_repository.hpp"
#include "services/coded_registry.hpp"

namespace quorbel::issue_category_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::issue_category_service";
constexpr std::string_view kCodeInUse = "Codice categoria già in uso. Scegli un codice diverso.";
constexpr coded_registry::Messages kMessages {
    .code_too_short = "Il codice della categoria deve essere di almeno 2 caratteri",
    .name_too_short = "La denominazione della categoria deve essere di almeno 2 caratteri",
};

} // namespace

Result<std::vector<IssueCategory>> get_issue_categories(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    return issue_category_repository::get_all(*connection);
}

Result<IssueCategory> create_issue_category(db::Pool& pool, CreateIssueCategory const& category, std::int64_t user_id)
{
    auto const valid = TRY(coded_registry::validate(category.code, category.name, kMessages));
    auto connection = TRY(pool.acquire());
    auto const holder = TRY(issue_category_repository::get_by_code(*connection, valid.code));
    TRY(coded_registry::ensure_code_free(holder, std::optional<std::int32_t>(), kCodeInUse));
    auto const id = TRY(issue_category_repository::insert(*connection, valid.code, valid.name, category.description,
                                                          user_id));
    auto created = TRY(issue_category_repository::get_by_id(*connection, id));
    logging::debug(kTarget, "Created issue category with id=" + std::to_string(id));
    return created;
}

Result<IssueCategory> update_issue_category(db::Pool& pool, UpdateIssueCategory const& category, std::int64_t user_id)
{
    auto const valid = TRY(coded_registry::validate(category.code, category.name, kMessages));
    auto connection = TRY(pool.acquire());
    auto const holder = TRY(issue_category_repository::get_by_code(*connection, valid.code));
    TRY(coded_registry::ensure_code_free(holder, std::optional(category.id), kCodeInUse));
    TRY(db::require_changed_row(issue_category_repository::update(*connection, category, valid.code, valid.name, user_id)));
    auto updated = TRY(issue_category_repository::get_by_id(*connection, category.id));
    logging::debug(kTarget, "Updated issue category with id=" + std::to_string(category.id));
    return updated;
}

Result<void> deactivate_issue_category(db::Pool& pool, std::int32_t id)
{
    auto connection = TRY(pool.acquire());
    TRY(db::require_changed_row(issue_category_repository::deactivate(*connection, id)));
    logging::debug(kTarget, "Deleted issue category with id=" + std::to_string(id));
    return {};
}

} // namespace quorbel::issue_category_service
