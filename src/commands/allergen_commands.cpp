#include "commands/allergen_commands.hpp"

#include "services/allergen_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::commands::allergen_commands";

app::CommandResult get_allergens(app::CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    return app::answer(allergen_service::get_allergens(*state->pool), app::RejectAs::Plain,
                       { kTarget, "Failed to load get_allergens: " });
}

} // namespace

void register_allergen_commands(app::CommandTable& table) { table.add("get_allergens", get_allergens); }

} // namespace quorbel::commands
