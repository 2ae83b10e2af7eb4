/*
 * Registers the document commands and decides which file paths the page may open. Creating and
 * updating pass through local wrappers that mark the path as set by the desktop.
 * get_document_open_path then relies on the service to say whether a stored path is reachable, and
 * hands it to the page or rejects with a fixed text.
 */
#include "commands/document_commands.hpp"

#include "commands/application.hpp"
#include "commands/domain_commands.hpp"
#include "services/document_service.hpp"
#include "state/app_state.hpp"

// The service logs what these commands need logged.
namespace quorbel::commands {

namespace {

constexpr CommandDomain kDomain { RejectAs::MessageObject };
constexpr std::string_view kOutsideArchive = "Il file di questo documento è stato indicato da un dispositivo in rete "
                                             "e si trova fuori dalla cartella dei documenti: non può essere aperto";

// Adds PathSetBy::Desktop to the call, which leaves the three parameters that user_write supplies:
// pool, argument and user id. The update below does the same, so a path changed at the desktop is
// marked like a new one.
Result<Document> create_document(db::Pool& pool, CreateDocument const& document, std::int64_t user_id)
{
    return document_service::create_document(pool, document, user_id, PathSetBy::Desktop);
}

Result<Document> update_document(db::Pool& pool, UpdateDocument const& document, std::int64_t user_id)
{
    return document_service::update_document(pool, document, user_id, PathSetBy::Desktop);
}

// The path the page may hand to the system opener for this document: a path
// that a LAN client set is opened only inside the archive folder.
CommandResult get_document_open_path(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int64_t>("documentId"));
    auto const data_dir = context.application().shell().app_data_dir();
    if (!data_dir)
        return kDomain.rejected(data_dir.error());
    // The archive folder is derived from the app data folder on each call, so a failure to find
    // that folder ends the command before the database is read.
    auto file = document_service::get_document_file(*state->pool, id, document_service::archive_dir(*data_dir));
    if (!file)
        return kDomain.rejected(error_message(file.error()));
    // The lookup can succeed and still give no reachable_path. That case is rejected with its own
    // text, so the page never receives the refused path.
    if (!file->reachable_path)
        return kDomain.rejected(std::string(kOutsideArchive));
    return Json(file->reachable_path->string());
}

} // namespace

void register_document_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    // Takes two readers, one for the whole list and one for a window of it.
    commands.windowed_listing<DocumentListQuery>("get_documents", document_service::get_documents,
                                                 document_service::get_document_window);
    commands.user_write<CreateDocument>("create_document", "document", create_document);
    commands.user_write<UpdateDocument>("update_document", "document", update_document);
    commands.user_write<std::int64_t>("delete_document", "documentId", document_service::delete_document);
    commands.windowed_listing<ReferenceOptionQuery>("get_document_reference_options",
                                                    document_service::get_document_reference_options,
                                                    document_service::find_reference_options);
    commands.add("get_document_open_path", get_document_open_path);
}

} // namespace quorbel::commands
