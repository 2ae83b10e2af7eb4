/*
 * Runs the life cycle of the LAN server around one optional handle in the application state. A
 * start prepares the certificate, address and router, binds the port, spawns the serving task and
 * fills the handle; a stop takes the handle out, signals the task and waits for it. An empty
 * handle means that no server is running. Both report their outcome through set_status, which
 * stores the status before it is emitted to the shell.
 */
#include "web/lan_server.hpp"

#include "ground/logging.hpp"
#include "services/translation_service.hpp"
#include "web/serve.hpp"
#include "web/tls.hpp"

#include <fmt/format.h>

namespace quorbel::lan_server {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::web::lan_server";

// Everything a start needs before it binds, except the listener itself.
struct Prepared {
    std::shared_ptr<boost::asio::ssl::context> tls;
    boost::asio::ip::address_v4 address;
    std::filesystem::path data_dir;
};

// Gathers whatever can fail before a port is taken, so an error here leaves no socket to undo. The
// data directory comes first because the certificate is looked up or made with it.
std::expected<Prepared, std::string> prepare(Shell const& shell)
{
    auto data_dir = shell.app_data_dir();
    if (!data_dir)
        return std::unexpected(data_dir.error());
    auto const pair = ensure_certificate(*data_dir, shell);
    if (!pair)
        return std::unexpected(pair.error());
    auto tls = load_tls_config(pair->certificate_pem, pair->key_pem);
    if (!tls)
        return std::unexpected(tls.error());
    auto const address = shell.lan_address();
    if (!address)
        return std::unexpected("Rilevamento IP: " + address.error());
    return Prepared { .tls = std::move(*tls), .address = *address, .data_dir = std::move(*data_dir) };
}

WebState web_state(Shell const& shell, AppState const& state, std::filesystem::path data_dir)
{
    // A missing resource directory does not fail the start: the locales lookup then gets an empty
    // path.
    auto const resources = shell.resource_dir();
    return WebState {
        .static_dir = resolve_static_dir(shell),
        .locales_dir = translation_service::resolve_locales_dir(resources.value_or(std::filesystem::path())),
        .data_dir = std::move(data_dir),
        .pool = state.pool,
        .tokens = std::make_shared<access_token_service::TokenCache>(state.pool),
    };
}

// Fills the slot only in its last step: every error return comes earlier, so a failed start leaves
// the slot empty and a later one can try again.
std::expected<std::string, std::string> start_server(Host const& host, AppState& state, std::uint16_t port,
                                                     std::optional<LanServerHandle>& slot)
{
    auto& shell = host.shell;
    auto prepared = prepare(shell);
    if (!prepared)
        return std::unexpected(prepared.error());
    auto const runtime = host.runtime;
    auto listener = bind_listener(runtime, shell.lan_bind_address(), port);
    if (!listener)
        return std::unexpected(fmt::format("Porta {} non disponibile: {}", port, listener.error()));
    // The port is read back from the socket, before the listener is moved away, because the
    // requested one may be 0. If the system then picks 50123, the link ends in ":50123". The
    // link's host is the LAN address from prepare, not the address bound to.
    auto const bound = listener->local_endpoint();
    auto url = fmt::format("https://{}:{}", prepared->address.to_string(), bound.port());
    auto router = std::make_shared<web::Router const>(
        host.build_router(web_state(shell, state, std::move(prepared->data_dir))));
    fit_open_file_limit();
    std::optional<ServeTask> spawned;
    // Turns a system_error thrown while spawning into the same kind of text as the other failures,
    // so that start can store it as the error status.
    try {
        spawned = spawn_serve(runtime, std::move(*listener), std::move(prepared->tls), std::move(router));
    } catch (std::system_error const& error) {
        return std::unexpected(error.what());
    }
    auto& task = *spawned;
    logging::info(kTarget,
                  fmt::format("Accesso LAN: server avviato su {}, in ascolto su {}:{}", url,
                              bound.address().to_string(), bound.port()));
    slot = LanServerHandle { .url = url, .shutdown = std::move(task.shutdown), .task = std::move(task.finished) };
    return url;
}

} // namespace

std::expected<std::string, std::string> start(Host const& host, AppState& state, std::uint16_t port)
{
    return state.lan_server_handle.update(
        [&](std::optional<LanServerHandle>& slot) -> std::expected<std::string, std::string> {
            // A second start answers the link of the running server; its own port argument is
            // ignored and the status is left alone.
            if (slot)
                return slot->url;
            auto started = start_server(host, state, port, slot);
            if (started)
                set_status(host.shell, state, LanStatusRunning { .url = *started });
            else
                set_status(host.shell, state, LanStatusError { .message = started.error() });
            return started;
        });
}

void stop(Shell& shell, AppState& state)
{
    // The handle leaves the slot within the update, but the wait comes after it. Of two concurrent
    // stops only one gets the handle, and a new start may fill the slot while the old task is
    // still finishing.
    auto handle = state.lan_server_handle.update(
        [](std::optional<LanServerHandle>& slot) { return std::exchange(slot, std::nullopt); });
    if (handle) {
        std::exchange(handle->shutdown, nullptr)->notify();
        handle->task.wait();
    }
    // A start that ran while this stop waited has set its own status.
    state.lan_server_handle.update([&](std::optional<LanServerHandle> const& slot) {
        if (!slot)
            set_status(shell, state, LanStatusOff {});
    });
}

void set_status(Shell& shell, AppState& state, LanStatus status)
{
    state.lan_status.set(std::move(status));
    emit_status(shell, state);
}

// Sends the status as stored at this moment, so it can also be called alone to repeat the current
// one.
void emit_status(Shell& shell, AppState const& state)
{
    shell.emit(kStatusChangedEvent, to_json(state.lan_status.get()));
}

} // namespace quorbel::lan_server
