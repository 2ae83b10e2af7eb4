#include "commands/document_category_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/document_category_service.hpp"
#include "state/app_state.hpp"

// The service logs what these commands need logged.
namespace quorbel::commands {

namespace {

constexpr auto kShape = app::RejectAs::MessageObject;

} // namespace

void register_document_category_commands(app::CommandTable& table)
{
    namespace service = document_category_service;
    table.add("get_document_categories", app::listing_command(kShape, service::get_document_categories));
    table.add("get_document_categories_active", app::listing_command(kShape, service::get_active_document_categories));
    table.add("create_document_category",
              app::argument_command<CreateDocumentCategory>("category", kShape, service::create_document_category));
    table.add("update_document_category",
              app::argument_command<UpdateDocumentCategory>("category", kShape, service::update_document_category));
    table.add("delete_document_category",
              app::argument_command<std::int64_t>("categoryId", kShape, service::delete_document_category));
}

} // namespace quorbel::commands
