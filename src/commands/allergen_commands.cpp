#include "commands/allergen_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/allergen_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::commands::allergen_commands";

} // namespace

void register_allergen_commands(app::CommandTable& table)
{
    table.add("get_allergens",
              app::listing_command(app::RejectAs::Plain, { kTarget, "Failed to load get_allergens: " },
                                   allergen_service::get_allergens));
}

} // namespace quorbel::commands
