/*
 * Registers the document category commands, two lists and three changes, straight onto the service
 * with no handler in between. Failures are rejected as a message object, and the domain names no
 * log target.
 */
#include "commands/document_category_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/document_category_service.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::MessageObject };

} // namespace

void register_document_category_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    namespace service = document_category_service;
    commands.listing("get_document_categories", service::get_document_categories);
    commands.listing("get_document_categories_active", service::get_active_document_categories);
    // The changes use argument and not user_write, so the service receives the pool and the
    // argument but no user id. A service function that needs the user would have to be registered
    // with user_write.
    commands.argument<CreateDocumentCategory>("create_document_category", "category",
                                              service::create_document_category);
    commands.argument<UpdateDocumentCategory>("update_document_category", "category",
                                              service::update_document_category);
    commands.argument<std::int64_t>("delete_document_category", "categoryId", service::delete_document_category);
}

} // namespace quorbel::commands
