/*
 * Keeps the registry of document categories: two lists, creation, change and deactivation.
 * Creating and updating validate code and name, then give `coded_registry::write_with_free_code` a
 * callback, so the free-code check and the write are handed over as one unit. Both callbacks read
 * the category back by id and answer that. Deactivation runs its own write transaction and needs
 * no code check. A debug line is logged after a write that succeeded.
 */
#include "services/document_category_service.hpp"

#include "db/changed_rows.hpp"
#include "ground/logging.hpp"
#include "repositories/document_category_repository.hpp"
#include "services/coded_registry.hpp"
#include "services/service_support.hpp"

namespace quorbel::document_category_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::document_category_service";
// Answered as a refusal by `delete_document_category`, before anything is changed.
constexpr std::string_view kInUse = "Impossibile eliminare: la categoria è associata a uno o più documenti.";
constexpr coded_registry::Messages kMessages {
    .code_too_short = "Il codice della categoria deve essere di almeno 2 caratteri",
    .name_too_short = "La denominazione della categoria deve essere di almeno 2 caratteri",
    .code_in_use = "Codice categoria già in uso. Scegli un codice diverso.",
};

} // namespace

Result<std::vector<DocumentCategory>> get_document_categories(db::Pool& pool)
{
    return service_support::logged_list(service_support::read_pooled(pool, document_category_repository::get_all),
                                        kTarget, "document categories");
}

Result<std::vector<DocumentCategory>> get_active_document_categories(db::Pool& pool)
{
    return service_support::logged_list(service_support::read_pooled(pool, document_category_repository::get_active),
                                        kTarget, "active document categories");
}

Result<DocumentCategory> create_document_category(db::Pool& pool, CreateDocumentCategory const& category)
{
    auto const valid = TRY(coded_registry::validate(category.code, category.name, kMessages));
    auto const insert = [&](db::WriteTransaction& transaction) -> Result<DocumentCategory> {
        // A category sent without a sort order is stored with 0. The new id is needed at once, for
        // the read on the same transaction that gives the caller the stored values.
        auto const id = TRY(document_category_repository::insert(
            transaction, valid.code, valid.name, category.description, category.sort_order.value_or(0)));
        return document_category_repository::get_by_id(transaction, id);
    };
    auto created = TRY(coded_registry::write_with_free_code(pool, document_category_repository::get_by_code, valid.code,
                                                            std::nullopt, kMessages, insert));
    logging::debug(kTarget, "Created document category with id=" + std::to_string(created.id));
    return created;
}

Result<DocumentCategory> update_document_category(db::Pool& pool, UpdateDocumentCategory const& category)
{
    auto const valid = TRY(coded_registry::validate(category.code, category.name, kMessages));
    auto const change = [&](db::WriteTransaction& transaction) -> Result<DocumentCategory> {
        // An id that matches no row ends the callback here with an error, before the read below.
        // The update writes the whole category, not just what was sent: one stored with sort order
        // 5 and updated without a sort order ends at 0, and a missing description replaces the old
        // one.
        TRY(db::require_changed_row(
            document_category_repository::update(transaction,
                                                 DocumentCategory { .id = category.id,
                                                                    .code = valid.code,
                                                                    .name = valid.name,
                                                                    .description = category.description,
                                                                    .active = category.active,
                                                                    .sort_order = category.sort_order.value_or(0) })));
        return document_category_repository::get_by_id(transaction, category.id);
    };
    // Passing the category's own id lets it keep its code; creation passes `std::nullopt` in this
    // place.
    auto updated = TRY(coded_registry::write_with_free_code(pool, document_category_repository::get_by_code, valid.code,
                                                            category.id, kMessages, change));
    logging::debug(kTarget, "Updated document category with id=" + std::to_string(category.id));
    return updated;
}

// The check for documents and the deactivation share the write transaction,
// so no document is filed under the category in between.
Result<void> delete_document_category(db::Pool& pool, std::int64_t id)
{
    TRY(db::with_write_transaction(pool, [id](db::WriteTransaction& transaction) -> Result<void> {
        // One document is enough to refuse; only a count of 0 goes on to the deactivation, which
        // in turn fails when no row has this id.
        if (TRY(document_category_repository::count_documents(transaction, id)) > 0)
            return refused(std::string(kInUse));
        return db::require_changed_row(document_category_repository::deactivate(transaction, id));
    }));
    logging::debug(kTarget, "Deleted document category with id=" + std::to_string(id));
    return {};
}

} // namespace quorbel::document_category_service
