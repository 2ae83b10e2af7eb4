#include "services/issue_type_service.hpp"

#include "db/changed_rows.hpp"
#include "ground/logging.hpp"
#include "repositories/issue_type_repository.hpp"
#include "services/coded_registry.hpp"

namespace quorbel::issue_type_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::issue_type_service";
constexpr std::string_view kCodeInUse = "Codice tipo già in uso. Scegli un codice diverso.";
constexpr coded_registry::Messages kMessages {
    .code_too_short = "Il codice del tipo deve essere di almeno 2 caratteri",
    .name_too_short = "La denominazione del tipo deve essere di almeno 2 caratteri",
};

// Code, then name, then category.
template <class Request>
Result<coded_registry::CodeAndName> validate(Request const& type)
{
    auto valid = TRY(coded_registry::validate(type.code, type.name, kMessages));
    if (type.issue_category_id <= 0)
        return refused("Seleziona una categoria per il tipo di problema");
    return valid;
}

} // namespace

Result<std::vector<IssueType>> list_issue_types(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    return issue_type_repository::get_all(*connection);
}

Result<IssueType> create_issue_type(db::Pool& pool, CreateIssueType const& type, std::int64_t user_id)
{
    auto const valid = TRY(validate(type));
    auto connection = TRY(pool.acquire());
    auto const holder = TRY(issue_type_repository::get_by_code(*connection, valid.code));
    TRY(coded_registry::ensure_code_free(holder, std::optional<std::int32_t>(), kCodeInUse));
    auto const id = TRY(issue_type_repository::insert(*connection, type, valid.code, valid.name, user_id));
    auto created = TRY(issue_type_repository::get_by_id(*connection, id));
    logging::debug(kTarget, "Created issue type with id=" + std::to_string(id));
    return created;
}

Result<IssueType> update_issue_type(db::Pool& pool, UpdateIssueType const& type, std::int64_t user_id)
{
    auto const valid = TRY(validate(type));
    auto connection = TRY(pool.acquire());
    auto const holder = TRY(issue_type_repository::get_by_code(*connection, valid.code));
    TRY(coded_registry::ensure_code_free(holder, std::optional(type.id), kCodeInUse));
    TRY(db::require_changed_row(issue_type_repository::update(*connection, type, valid.code, valid.name, user_id)));
    auto updated = TRY(issue_type_repository::get_by_id(*connection, type.id));
    logging::debug(kTarget, "Updated issue type with id=" + std::to_string(type.id));
    return updated;
}

Result<void> deactivate_issue_type(db::Pool& pool, std::int32_t id)
{
    auto connection = TRY(pool.acquire());
    TRY(db::require_changed_row(issue_type_repository::deactivate(*connection, id)));
    logging::debug(kTarget, "Deleted issue type with id=" + std::to_string(id));
    return {};
}

} // namespace quorbel::issue_type_service
