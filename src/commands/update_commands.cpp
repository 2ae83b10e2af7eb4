/*
 * Two commands that ask the update server for a newer release and install it. Both go through
 * prepare_and_check, which reads the shell's settings and builds a new updater on every call, so
 * no offer is kept between checking and installing: the confirmed version travels through the page
 * instead. The helpers return failures as text, which the commands turn into rejections.
 */
#include "commands/update_commands.hpp"

#include "commands/application.hpp"
#include "commands/domain_commands.hpp"
#include "records/update_records.hpp"
#include "updater/updater.hpp"

#include <boost/url/parse.hpp>
#include <fmt/format.h>

namespace quorbel::commands {

namespace {

constexpr std::string_view kEndpointPath = "/updater/latest.php";

constexpr CommandDomain kDomain { RejectAs::Plain };

// The update server's address with the endpoint's path and the query whose
// placeholders the updater fills in for each request.
std::expected<boost::urls::url, std::string> update_endpoint(std::string_view server)
{
    if (server.empty())
        return std::unexpected(std::string("no update server is configured"));
    auto const parsed = boost::urls::parse_absolute_uri(server);
    if (!parsed)
        return std::unexpected(fmt::format("\"{}\" is not an absolute address ({})", server, parsed.error().message()));
    // The parsed result only views the text of `server`; this copy owns its characters, so it can
    // be returned after the settings are gone.
    boost::urls::url endpoint(*parsed);
    // Path and query are replaced, not extended: a server configured with path /app and query x=1
    // ends with kEndpointPath and just the three parameters below.
    endpoint.set_path(kEndpointPath);
    endpoint.params().assign(
        { { "target", "{{target}}" }, { "arch", "{{arch}}" }, { "current_version", "{{current_version}}" } });
    return endpoint;
}

std::expected<updater::Updater, std::string> prepare_updater(Shell const& shell)
{
    auto const settings = shell.updater_settings();
    auto endpoint = update_endpoint(settings.server);
    if (!endpoint)
        return std::unexpected("Endpoint updater non valido: " + endpoint.error());
    updater::UpdaterBuilder builder(settings, shell.install_dir());
    if (auto set = builder.endpoints({ *std::move(endpoint) }); !set)
        return std::unexpected("Configurazione endpoint updater: " + set.error());
    auto built = builder.build();
    if (!built)
        return std::unexpected("Errore inizializzazione updater: " + built.error());
    return built;
}

// The outer error means the check itself failed; a value holding an empty optional means the
// server was asked and offers nothing newer. Callers must test both levels.
std::expected<std::optional<updater::Update>, std::string> prepare_and_check(Shell const& shell)
{
    auto const updater = TRY(prepare_updater(shell));
    auto checked = updater.check();
    if (!checked)
        return std::unexpected("Errore durante il controllo aggiornamenti: " + checked.error());
    return checked;
}

UpdateCheckResult check_result(std::optional<updater::Update> const& update)
{
    if (!update)
        return {
            .update_available = false, .new_version = {}, .notes = {}, .message = "Sei aggiornato all'ultima versione."
        };
    return { .update_available = true,
             .new_version = update->version(),
             .notes = update->notes(),
             .message = "Aggiornamento disponibile: v" + update->version() };
}

CommandResult check_for_updates(CommandContext const& context)
{
    // The state itself is not used: without one the command fails here, before the server is
    // contacted.
    TRY(context.app_state());
    auto const update = prepare_and_check(context.application().shell());
    if (!update)
        return kDomain.rejected(update.error());
    return answer_value(check_result(*update));
}

// The page sends the version the user confirmed: the server is asked again,
// and an offer that changed meanwhile is not installed in its place.
CommandResult install_update(CommandContext const& context)
{
    TRY(context.app_state());
    auto const confirmed = TRY(context.args().optional<std::string>("version"));
    auto& shell = context.application().shell();
    auto const update = prepare_and_check(shell);
    if (!update)
        return kDomain.rejected(update.error());
    // Having no update is a normal answer for check_for_updates, but a rejection here, since there
    // is nothing to install.
    if (!*update)
        return kDomain.rejected("Nessun aggiornamento disponibile.");
    // Compared only when the page sent a version: with 1.4.0 confirmed and 1.5.0 now offered, the
    // command stops before downloading.
    if (confirmed && *confirmed != (*update)->version()) {
        return kDomain.rejected(fmt::format("Errore durante il download/installazione: the update server now offers "
                                            "version {}, not the confirmed {}",
                                            (*update)->version(), *confirmed));
    }
    // The callback receives the length of each chunk, so the running sum is kept here: chunks of
    // 1000 and 500 bytes report 1000, then 1500. A total that is not known is sent as null.
    std::uint64_t downloaded = 0;
    auto const on_chunk = [&](std::size_t length, std::optional<std::uint64_t> total) {
        downloaded += length;
        shell.emit("update:progress",
                   { { "downloaded", downloaded }, { "total", total ? Json(*total) : Json(nullptr) } });
    };
    // Shares the event name with the progress reports but carries only `done`, so a listener must
    // tell them apart by key. Success or failure of the installation comes from the command's own
    // answer.
    auto const on_download_end = [&] { shell.emit("update:progress", { { "done", true } }); };
    if (auto installed = (*update)->download_and_install(on_chunk, on_download_end); !installed)
        return kDomain.rejected("Errore durante il download/installazione: " + installed.error());
    return Json("Aggiornamento installato. L'applicazione verrà riavviata.");
}

} // namespace

void register_update_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    commands.add("check_for_updates", check_for_updates);
    commands.add("install_update", install_update);
}

} // namespace quorbel::commands
