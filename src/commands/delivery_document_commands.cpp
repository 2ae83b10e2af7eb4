/*
 * Puts one read command, get_delivery_documents, into the command table and answers the service's
 * list as JSON. Failures are rejected as Plain and logged under this domain's target with the
 * kFailedToLoadSubject wording.
 */
#include "commands/delivery_document_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/delivery_document_service.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::delivery_document_commands",
                                  kFailedToLoadSubject };

} // namespace

void register_delivery_document_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.listing("get_delivery_documents", delivery_document_service::list_delivery_documents);
}

} // namespace quorbel::commands
