/*
 * Lists, creates, changes and deactivates issue types. Writes go through the local validate, which
 * adds a category check to the shared one for code and name, and then through coded_registry,
 * which runs the given lambda on a write transaction. The lambda stores the type and reads it back
 * there. A validation failure returns before the pool is used.
 */
#include "services/issue_type_service.hpp"

#include "db/changed_rows.hpp"
#include "ground/logging.hpp"
#include "repositories/issue_type_repository.hpp"
#include "services/coded_registry.hpp"
#include "services/service_support.hpp"

namespace quorbel::issue_type_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::issue_type_service";
constexpr coded_registry::Messages kMessages {
    .code_too_short = "Il codice del tipo deve essere di almeno 2 caratteri",
    .name_too_short = "La denominazione del tipo deve essere di almeno 2 caratteri",
    .code_in_use = "Codice tipo già in uso. Scegli un codice diverso.",
};

// Code, then name, then category.
template <class Request>
Result<coded_registry::CodeAndName> validate(Request const& type)
{
    // The shared check comes first, so a request with both a short code and no category is told
    // about the code.
    auto valid = TRY(coded_registry::validate(type.code, type.name, kMessages));
    // Only the sign is tested: 0 and -1 are refused here, while 1 passes even when no such
    // category exists and is left to the insert or update.
    if (type.issue_category_id <= 0)
        return refused("Seleziona una categoria per il tipo di problema");
    return valid;
}

} // namespace

Result<std::vector<IssueType>> list_issue_types(db::Pool& pool)
{
    return service_support::read_pooled(pool, issue_type_repository::get_all);
}

Result<IssueType> create_issue_type(db::Pool& pool, CreateIssueType const& type, std::int64_t user_id)
{
    auto const valid = TRY(validate(type));
    auto const insert = [&](db::WriteTransaction& transaction) -> Result<IssueType> {
        // The whole request goes along for its remaining fields, but code and name are passed
        // separately in their validated form.
        auto const id = TRY(issue_type_repository::insert(transaction, type, valid.code, valid.name, user_id));
        return issue_type_repository::get_by_id(transaction, id);
    };
    // The lookup by code and the insert are given to one call, with std::nullopt because no stored
    // type is being replaced.
    auto created = TRY(coded_registry::write_with_free_code(pool, issue_type_repository::get_by_code, valid.code,
                                                            std::nullopt, kMessages, insert));
    logging::debug(kTarget, "Created issue type with id=" + std::to_string(created.id));
    return created;
}

Result<IssueType> update_issue_type(db::Pool& pool, UpdateIssueType const& type, std::int64_t user_id)
{
    auto const valid = TRY(validate(type));
    auto const change = [&](db::WriteTransaction& transaction) -> Result<IssueType> {
        // An id that matches no type stops here, so the read-back runs only for a row that was
        // changed.
        TRY(db::require_changed_row(issue_type_repository::update(transaction, type, valid.code, valid.name, user_id)));
        return issue_type_repository::get_by_id(transaction, type.id);
    };
    auto updated = TRY(coded_registry::write_with_free_code(pool, issue_type_repository::get_by_code, valid.code,
                                                            type.id, kMessages, change));
    logging::debug(kTarget, "Updated issue type with id=" + std::to_string(type.id));
    return updated;
}

Result<void> deactivate_issue_type(db::Pool& pool, std::int32_t id)
{
    TRY(db::with_write_transaction(pool, [id](db::WriteTransaction& transaction) {
        // Only the id is captured, by value; a deactivation that changes no row is answered as an
        // error.
        return db::require_changed_row(issue_type_repository::deactivate(transaction, id));
    }));
    logging::debug(kTarget, "Deleted issue type with id=" + std::to_string(id));
    return {};
}

} // namespace quorbel::issue_type_service
