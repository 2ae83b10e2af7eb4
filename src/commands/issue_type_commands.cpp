#include "commands/issue_type_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/issue_type_service.hpp"

namespace quorbel::commands {

namespace {

// The changes reject with {message} and log nothing; the list rejects with a
// plain text and logs its failure.
constexpr CommandDomain kDomain { RejectAs::MessageObject };
constexpr CommandDomain kListing { RejectAs::Plain, "quorbel_lib::commands::issue_type_commands",
                                   kFailedToLoadSubject };

} // namespace

void register_issue_type_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.in(kListing).listing("get_issue_types", issue_type_service::list_issue_types);
    commands.user_write<CreateIssueType>("create_issue_type", "issueType", issue_type_service::create_issue_type);
    commands.user_write<UpdateIssueType>("update_issue_type", "issueType", issue_type_service::update_issue_type);
    commands.argument<std::int32_t>("delete_issue_type", "issueTypeId", issue_type_service::deactivate_issue_type);
}

} // namespace quorbel::commands
