#include "commands/delivery_document_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/delivery_document_service.hpp"

namespace quorbel::commands {

void register_delivery_document_commands(app::CommandTable& table)
{
    table.add("get_delivery_documents",
              app::listing_command(app::RejectAs::Plain,
                                   { "quorbel_lib::commands::delivery_document_commands",
                                     "Failed to load delivery_documents: " },
                                   delivery_document_service::list_delivery_documents));
}

} // namespace quorbel::commands
