#include "services/document_category_service.hpp"

#include "db/changed_rows.hpp"
#include "ground/logging.hpp"
#include "repositories/document_category_repository.hpp"
#include "services/coded_registry.hpp"
#include "services/service_support.hpp"

namespace quorbel::document_category_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::document_category_service";
constexpr std::string_view kCodeInUse = "Codice categoria già in uso. Scegli un codice diverso.";
constexpr std::string_view kInUse = "Impossibile eliminare: la categoria è associata a uno o più documenti.";
constexpr coded_registry::Messages kMessages {
    .code_too_short = "Il codice della categoria deve essere di almeno 2 caratteri",
    .name_too_short = "La denominazione della categoria deve essere di almeno 2 caratteri",
};

Result<std::vector<DocumentCategory>> read_categories(db::Pool& pool,
                                                      Result<std::vector<DocumentCategory>> (*read)(db::Connection&))
{
    auto connection = TRY(pool.acquire());
    return read(*connection);
}

// Trims and checks code and name, and refuses a code that another category
// (deleted ones included) holds; a new category passes no id.
Result<coded_registry::CodeAndName> validated(db::Connection& connection, std::string_view code, std::string_view name,
                                              std::optional<std::int64_t> own_id)
{
    auto valid = TRY(coded_registry::validate(code, name, kMessages));
    auto const holder = TRY(document_category_repository::get_by_code(connection, valid.code));
    TRY(coded_registry::ensure_code_free(holder, own_id, kCodeInUse));
    return valid;
}

} // namespace

Result<std::vector<DocumentCategory>> get_document_categories(db::Pool& pool)
{
    return service_support::logged_list(read_categories(pool, document_category_repository::get_all), kTarget,
                                        "document categories");
}

Result<std::vector<DocumentCategory>> get_active_document_categories(db::Pool& pool)
{
    return service_support::logged_list(read_categories(pool, document_category_repository::get_active), kTarget,
                                        "active document categories");
}

Result<DocumentCategory> create_document_category(db::Pool& pool, CreateDocumentCategory const& category)
{
    auto connection = TRY(pool.acquire());
    auto const valid = TRY(validated(*connection, category.code, category.name, std::nullopt));
    auto const id = TRY(document_category_repository::insert(*connection, valid.code, valid.name, category.description,
                                                             category.sort_order.value_or(0)));
    auto created = TRY(document_category_repository::get_by_id(*connection, id));
    logging::debug(kTarget, "Created document category with id=" + std::to_string(id));
    return created;
}

Result<DocumentCategory> update_document_category(db::Pool& pool, UpdateDocumentCategory const& category)
{
    auto connection = TRY(pool.acquire());
    auto const valid = TRY(validated(*connection, category.code, category.name, category.id));
    TRY(db::require_changed_row(document_category_repository::update(
        *connection, DocumentCategory { .id = category.id, .code = valid.code, .name = valid.name,
                                        .description = category.description, .active = category.active,
                                        .sort_order = category.sort_order.value_or(0) })));
    auto updated = TRY(document_category_repository::get_by_id(*connection, category.id));
    logging::debug(kTarget, "Updated document category with id=" + std::to_string(category.id));
    return updated;
}

Result<void> delete_document_category(db::Pool& pool, std::int64_t id)
{
    auto connection = TRY(pool.acquire());
    if (TRY(document_category_repository::count_documents(*connection, id)) > 0)
        return refused(std::string(kInUse));
    TRY(db::require_changed_row(document_category_repository::deactivate(*connection, id)));
    logging::debug(kTarget, "Deleted document category with id=" + std::to_string(id));
    return {};
}

} // namespace quorbel::document_category_service
