/*
 * Binds `get_allergens` to its service function, under a domain with plain-string rejections and a
 * failure prefix that fills in as "Failed to load get_allergens: ".
 */
#include "commands/allergen_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/allergen_service.hpp"

namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::allergen_commands", kFailedToLoad };

} // namespace

void register_allergen_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.listing("get_allergens", allergen_service::get_allergens);
}

} // namespace quorbel::commands
