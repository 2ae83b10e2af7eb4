/*
 * Registers the issue category commands in two frames over one table: the list in kListing, the
 * changes in kDomain. The choice of frame decides both the form of a rejection and whether a
 * failure is logged.
 */
#include "commands/issue_category_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/issue_category_service.hpp"

namespace quorbel::commands {

namespace {

// The changes reject with {message} and log nothing; the list rejects with a
// plain text and logs its failure.
constexpr CommandDomain kDomain { RejectAs::MessageObject };
constexpr CommandDomain kListing { RejectAs::Plain, "quorbel_lib::commands::issue_category_commands",
                                   kFailedToLoadSubject };

} // namespace

void register_issue_category_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    // in leaves commands itself unchanged, so the registrations that follow still use kDomain.
    commands.in(kListing).listing("get_issue_categories", issue_category_service::get_issue_categories);
    commands.user_write<CreateIssueCategory>("create_issue_category", "category",
                                             issue_category_service::create_issue_category);
    commands.user_write<UpdateIssueCategory>("update_issue_category", "category",
                                             issue_category_service::update_issue_category);
    // Registered with argument, so deactivate_issue_category gets no user id, unlike the create
    // and update above. The id is read as a 32-bit integer, so the service function must accept
    // that type.
    commands.argument<std::int32_t>("delete_issue_category", "categoryId",
                                    issue_category_service::deactivate_issue_category);
}

} // namespace quorbel::commands
