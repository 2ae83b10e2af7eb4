#include "gtk_shell/desktop_shell.hpp"

#include "ground/fatal_fault.hpp"
#include "ground/logging.hpp"
#include "ground/private_files.hpp"
#include "gtk_shell/dialogs.hpp"
#include "gtk_shell/main_thread.hpp"
#include "gtk_shell/print_job.hpp"
#include "shell/permissions.hpp"
#include "shell/platform.hpp"

#include <fmt/format.h>
#include <libsoup/soup.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

namespace quorbel::gtk {

namespace {

constexpr char const* kScheme = "quorbel";
constexpr std::string_view kOrigin = "quorbel://localhost/";
constexpr int kWindowIconSize = 256;
constexpr std::string_view kTarget = "quorbel_lib::shell";
constexpr unsigned kWebProcessMemoryLimitMiB = 900;
constexpr unsigned kNetworkProcessMemoryLimitMiB = 300;

std::string to_text(nlohmann::ordered_json const& value)
{
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string required_resource(assets::AssetTable const& resources, std::string_view key)
{
    auto content = resources.read(key);
    if (!content)
        fatal_fault::panic("missing shell resource " + std::string(key));
    return std::move(*content);
}

// The window tests print with no one at the dialog: with
// QUORBEL_PRINT_TO_FOLDER set, a window prints, without a dialog, to the PDF
// file named after its label in that folder.
std::optional<std::filesystem::path> print_folder()
{
    char const* folder = std::getenv("QUORBEL_PRINT_TO_FOLDER");
    if (!folder || *folder == '\0')
        return std::nullopt;
    return std::filesystem::path(folder);
}

// How many rows a page puts in one part of a print, when set
// (QUORBEL_PRINT_PART_ROWS); the page's own measure otherwise.
nlohmann::ordered_json print_part_rows()
{
    char const* rows = std::getenv("QUORBEL_PRINT_PART_ROWS");
    int const count = rows ? std::atoi(rows) : 0;
    return count > 0 ? nlohmann::ordered_json(count) : nlohmann::ordered_json(nullptr);
}

// The printable box of a sheet of the desktop's default paper (A4 or Letter,
// after the locale) in each orientation, as WebKit lays a print out: in CSS
// px, the points less GTK's default margins times WebKit's 1.25. A page cuts
// its tables into sheets of this size before printing.
nlohmann::ordered_json print_sheets()
{
    constexpr double kPrintLayoutPerPoint = 1.25;
    nlohmann::ordered_json sheets;
    for (auto const& [name, orientation] : { std::pair { "portrait", GTK_PAGE_ORIENTATION_PORTRAIT },
                                             std::pair { "landscape", GTK_PAGE_ORIENTATION_LANDSCAPE } }) {
        auto* setup = gtk_page_setup_new();
        gtk_page_setup_set_orientation(setup, orientation);
        // WebKit takes the margins as they are named whatever the
        // orientation, which GTK's own printable size does not.
        auto const points = [setup](auto paper, auto margin, auto other_margin) {
            return (paper(setup, GTK_UNIT_POINTS) - margin(setup, GTK_UNIT_POINTS)
                    - other_margin(setup, GTK_UNIT_POINTS))
                * kPrintLayoutPerPoint;
        };
        sheets[name] = {
            { "width",
              points(gtk_page_setup_get_paper_width, gtk_page_setup_get_left_margin, gtk_page_setup_get_right_margin) },
            { "height",
              points(gtk_page_setup_get_paper_height, gtk_page_setup_get_top_margin,
                     gtk_page_setup_get_bottom_margin) },
        };
        g_object_unref(setup);
    }
    return sheets;
}

void set_default_icon(assets::AssetTable const& resources)
{
    auto const png = required_resource(resources, "/quorbel-logo.png");
    auto* loader = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_write(loader, reinterpret_cast<guchar const*>(png.data()), png.size(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    if (auto* logo = gdk_pixbuf_loader_get_pixbuf(loader)) {
        auto* icon = gdk_pixbuf_scale_simple(logo, kWindowIconSize, kWindowIconSize, GDK_INTERP_BILINEAR);
        gtk_window_set_default_icon(icon);
        g_object_unref(icon);
    }
    g_object_unref(loader);
}

// WebKit's memory monitor has a process give back what it can rebuild once
// it passes a third of its limit, and more at half of it; it never ends one.
// The limits put the first step above what the program uses at rest.
WebKitMemoryPressureSettings* new_memory_pressure_settings(unsigned limit_mib)
{
    auto* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, limit_mib);
    return settings;
}

// libglvnd reads which EGL drivers there are once per process, from this
// variable when it is set; an empty list names none.
constexpr char const* kEglDriversVariable = "__EGL_VENDOR_LIBRARY_FILENAMES";

// Runs `make` with no EGL driver in sight of this process, then puts the
// variable back as it was, for the processes started later.
template <typename Make>
auto without_egl_drivers(Make make)
{
    std::optional<std::string> const before = [] {
        char const* value = g_getenv(kEglDriversVariable);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }();
    g_setenv(kEglDriversVariable, "", TRUE);
    auto made = make();
    if (before)
        g_setenv(kEglDriversVariable, before->c_str(), TRUE);
    else
        g_unsetenv(kEglDriversVariable);
    return made;
}

WebKitWebContext* new_web_context()
{
    auto const data_dir = platform::app_data_dir();
    // What WebKit stores there follows the umask; a private folder keeps the
    // pages' storage the user's alone.
    if (data_dir)
        (void)private_files::make_private_directory(*data_dir / "webview");
    auto* network = new_memory_pressure_settings(kNetworkProcessMemoryLimitMiB);
    webkit_website_data_manager_set_memory_pressure_settings(network);
    webkit_memory_pressure_settings_free(network);
    WebKitWebsiteDataManager* manager = data_dir
        ? webkit_website_data_manager_new("base-data-directory", (*data_dir / "webview").c_str(),
                                          "base-cache-directory", (*data_dir / "webview" / "cache").c_str(), nullptr)
        : webkit_website_data_manager_new_ephemeral();
    auto* pages = new_memory_pressure_settings(kWebProcessMemoryLimitMiB);
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                    "memory-pressure-settings", pages, nullptr));
    webkit_memory_pressure_settings_free(pages);
    g_object_unref(manager);
    // The pages come from memory and the program never goes back to one it
    // left: every cache would only hold copies.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
    return context;
}

WebKitSettings* new_settings()
{
    auto* settings = webkit_settings_new();
    webkit_settings_set_enable_page_cache(settings, FALSE);
    // Forms, tables and a few charts draw fast enough on the CPU. Composited
    // on the GPU, the home page's charts alone kept about 200 MiB of buffers
    // in the web process.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Lets the window smoke test read what the page reports.
    if (char const* console = std::getenv("QUORBEL_WEBVIEW_CONSOLE"); console && std::string_view(console) == "1")
        webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    return settings;
}

bool is_own_page(char const* uri) { return uri && std::string_view(uri).starts_with(kOrigin); }

void finish_with_asset(WebKitURISchemeRequest* request, assets::ServedAsset served)
{
    auto* holder = new std::string(std::move(served.bytes));
    auto* bytes = g_bytes_new_with_free_func(
        holder->data(), holder->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, holder);
    auto* stream = g_memory_input_stream_new_from_bytes(bytes);
    auto* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, served.content_type.c_str());
    auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", served.content_type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", assets::content_security_policy().c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

} // namespace

DesktopShell::DesktopShell(app::ApplicationConfig config)
    : m_config(std::move(config))
    , m_assets(assets::frontend_assets())
    , m_resources(assets::shell_resources())
    , m_page_interface(required_resource(m_resources, "/page_interface.js"))
    , m_webkit_transport(required_resource(m_resources, "/webkit_transport.js"))
    , m_events([this](std::string const& label, std::string const& event, nlohmann::ordered_json const& payload) {
        deliver(label, event, payload);
    })
    // Making the web context, WebKit opens a GL display in this process only
    // to learn which buffers it could share with the web process. This
    // process draws nothing with GL (GTK's GL is off and the pages are drawn
    // on the CPU), so the display would only load the GL driver: with Mesa's
    // software driver that is libLLVM, some 60 ms of the start and 55 MiB.
    // Without a driver WebKit hands the drawn pages over in shared memory; the
    // web process, started later, opens its own display.
    , m_context(without_egl_drivers(new_web_context))
    , m_settings(new_settings())
{
    webkit_web_context_register_uri_scheme(m_context, kScheme, &DesktopShell::on_scheme_request, this, nullptr);
    set_default_icon(m_resources);
}

DesktopShell::~DesktopShell()
{
    g_object_unref(m_settings);
    g_object_unref(m_context);
}

void DesktopShell::attach(commands::Application& application)
{
    auto const data_dir = app_data_dir();
    auto const resources = resource_dir();
    shell::ScopeRoots const roots { data_dir.value_or(std::filesystem::path()),
                                    resources.value_or(std::filesystem::path()) };
    m_bridge = std::make_unique<shell::PageBridge>(application, *this, m_events, roots);
}

void DesktopShell::create_start_windows()
{
    for (auto const& window : m_config.windows) {
        open_window({ window.label, window.url, window.title, window.width, window.height, window.min_width,
                      window.min_height, window.maximized, nullptr });
    }
}

void DesktopShell::hide_windows()
{
    for (auto const& [label, window] : m_windows)
        gtk_widget_hide(window->window);
}

DesktopShell::Window& DesktopShell::open_window(WindowOptions const& options)
{
    auto owned = std::make_unique<Window>(this, options.label, gtk_window_new(GTK_WINDOW_TOPLEVEL), nullptr);
    auto& window = *owned;
    m_windows.insert_or_assign(options.label, std::move(owned));
    auto* gtk_window = GTK_WINDOW(window.window);
    gtk_window_set_title(gtk_window, options.title.c_str());
    gtk_window_set_default_size(gtk_window, options.width, options.height);
    if (options.min_width > 0 || options.min_height > 0) {
        GdkGeometry hints {};
        hints.min_width = options.min_width;
        hints.min_height = options.min_height;
        gtk_window_set_geometry_hints(gtk_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (options.parent)
        gtk_window_set_transient_for(gtk_window, options.parent);
    if (options.maximized)
        gtk_window_maximize(gtk_window);
    g_signal_connect(window.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto* closed = static_cast<Window*>(data);
                         closed->shell->on_window_destroyed(closed);
                     }),
                     &window);

    window.view = new_web_view(window);
    gtk_container_add(GTK_CONTAINER(window.window), GTK_WIDGET(window.view));
    m_events.open_window(options.label);
    webkit_web_view_load_uri(window.view, (std::string(kOrigin) + options.url).c_str());
    gtk_widget_show_all(window.window);
    return window;
}

WebKitWebView* DesktopShell::new_web_view(Window& window)
{
    // Each view gets its own content manager, so a message always names the
    // window it came from without the page having a say.
    auto* content = webkit_user_content_manager_new();
    auto const config = to_text(
        { { "label", window.label }, { "printPartRows", print_part_rows() }, { "printSheets", print_sheets() } });
    auto const source = fmt::format("({})(({})({}));", m_page_interface, m_webkit_transport, config);
    auto* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "quorbel", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::quorbel",
                     G_CALLBACK(&DesktopShell::on_script_message), &window);

    auto* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context, "settings", m_settings,
                                              "user-content-manager", content, "website-policies", policies, nullptr));
    g_object_unref(policies);
    g_object_unref(content);
    g_signal_connect(view, "decide-policy", G_CALLBACK(&DesktopShell::on_decide_policy), &window);
    g_signal_connect(view, "load-changed", G_CALLBACK(&DesktopShell::on_load_changed), &window);
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                         gtk_widget_destroy(static_cast<Window*>(data)->window);
                     }),
                     &window);
    return view;
}

void DesktopShell::on_window_destroyed(Window* window)
{
    m_events.close_window(window->label);
    if (auto const found = m_windows.find(window->label); found != m_windows.end() && found->second.get() == window)
        m_windows.erase(found);
    if (m_windows.empty())
        quit();
}

GtkWindow* DesktopShell::window_of(std::string const& label) const
{
    auto const found = m_windows.find(label);
    return found == m_windows.end() ? nullptr : GTK_WINDOW(found->second->window);
}

void DesktopShell::deliver(std::string const& label, std::string const& event, nlohmann::ordered_json const& payload)
{
    auto const found = m_windows.find(label);
    if (found == m_windows.end())
        return;
    auto const script = fmt::format("window.__quorbelShellDeliver({},{})", to_text(event), to_text(payload));
    webkit_web_view_evaluate_javascript(found->second->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

void DesktopShell::quit()
{
    run_on_main_later([] { gtk_main_quit(); });
}

gboolean DesktopShell::on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                         gpointer data)
{
    auto* window = static_cast<Window*>(data);
    auto* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
    webkit_script_message_reply_ref(reply);
    commands::Settle settle = [context, reply](commands::CommandResult result) {
        // Calls and answers cross between the processes as JSON texts: an
        // object is copied member by member on each side, which took some
        // 60 ms for the translation table, a text at once.
        run_on_main([context, reply, text = commands::settled_call_text(std::move(result))] {
            auto* value = jsc_value_new_string(context, text.c_str());
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    };
    if (!is_own_page(webkit_web_view_get_uri(window->view))) {
        settle(std::unexpected(nlohmann::ordered_json("calls are accepted from the program's own pages only")));
        return TRUE;
    }
    gchar* text = jsc_value_to_string(message);
    auto request = nlohmann::ordered_json::parse(text ? text : "", nullptr, false);
    g_free(text);
    if (!request.is_object() || !request["name"].is_string()) {
        settle(std::unexpected(nlohmann::ordered_json("malformed call")));
        return TRUE;
    }
    auto arguments = request.contains("args") ? request["args"] : nlohmann::ordered_json::object();
    auto& shell = *window->shell;
    auto call = [&shell, label = window->label, name = request["name"].get<std::string>(),
                 arguments = std::move(arguments), settle = std::move(settle)]() mutable {
        shell.m_bridge->handle(label, name, std::move(arguments), std::move(settle));
    };
    if (shell.m_serving)
        call();
    else
        shell.m_held_calls.push_back(std::move(call));
    return TRUE;
}

void DesktopShell::serve_calls()
{
    m_serving = true;
    for (auto& call : std::exchange(m_held_calls, {}))
        call();
}

void DesktopShell::on_scheme_request(WebKitURISchemeRequest* request, gpointer data)
{
    auto const& shell = *static_cast<DesktopShell*>(data);
    auto served = shell.m_assets.serve(webkit_uri_scheme_request_get_path(request));
    if (!served) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    finish_with_asset(request, std::move(*served));
}

// Windows show the program's own pages only; links to the outside go to the
// system's handler when the opener may open them, and nowhere otherwise.
gboolean DesktopShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer data)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string const uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    bool const own = is_own_page(uri.c_str()) || uri.starts_with("about:") || uri.starts_with("blob:");
    if (own && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    webkit_policy_decision_ignore(decision);
    if (!own) {
        auto const allowed = shell::check_open_url(uri);
        auto const opened = allowed ? static_cast<Window*>(data)->shell->open_with_system(*allowed)
                                    : std::expected<void, std::string>(std::unexpected(allowed.error()));
        if (!opened)
            logging::warn(kTarget, opened.error());
    }
    return TRUE;
}

void DesktopShell::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    auto* window = static_cast<Window*>(data);
    window->shell->m_events.reset_listeners(window->label);
    // The page that would end its print in parts is gone.
    window->print.end_unheard();
}

void DesktopShell::emit(std::string_view event, nlohmann::ordered_json const& payload)
{
    run_on_main([this, event = std::string(event), payload] { m_events.emit(event, payload); });
}

void DesktopShell::emit_to(std::string_view label, std::string_view event, nlohmann::ordered_json const& payload)
{
    run_on_main([this, label = std::string(label), event = std::string(event), payload] {
        m_events.emit_to(label, event, payload);
    });
}

void DesktopShell::alert(std::string const& title, std::string const& text)
{
    run_on_main([this, title, text] {
        shell::MessageDialog dialog;
        dialog.title = title;
        dialog.text = text;
        dialog.kind = "warning";
        gtk::show_message(window_of("main"), dialog, [](bool) {});
    });
}

std::expected<void, std::string> DesktopShell::set_window_title(std::string_view label, std::string_view title)
{
    auto const found = m_windows.find(label);
    if (found == m_windows.end())
        return std::unexpected(fmt::format("window not found: {}", label));
    gtk_window_set_title(GTK_WINDOW(found->second->window), std::string(title).c_str());
    return {};
}

void DesktopShell::show_message(std::string const& caller, shell::MessageDialog const& dialog,
                                std::function<void()> closed)
{
    gtk::show_message(window_of(caller), dialog, [closed = std::move(closed)](bool) { closed(); });
}

void DesktopShell::ask(std::string const& caller, shell::MessageDialog const& dialog,
                       std::function<void(bool)> answered)
{
    gtk::show_message(window_of(caller), dialog, std::move(answered));
}

void DesktopShell::prompt(std::string const& caller, shell::PromptDialog const& dialog,
                          std::function<void(std::optional<std::string>)> answered)
{
    gtk::show_prompt(window_of(caller), dialog, std::move(answered));
}

void DesktopShell::pick_open(std::string const& caller, shell::FileDialog const& dialog,
                             std::function<void(std::vector<std::filesystem::path>)> picked)
{
    auto const action = dialog.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    show_file_chooser(window_of(caller), dialog, action, std::move(picked));
}

void DesktopShell::pick_save(std::string const& caller, shell::FileDialog const& dialog,
                             std::function<void(std::optional<std::filesystem::path>)> picked)
{
    show_file_chooser(window_of(caller), dialog, GTK_FILE_CHOOSER_ACTION_SAVE,
                      [picked = std::move(picked)](std::vector<std::filesystem::path> paths) {
                          picked(paths.empty() ? std::nullopt : std::optional(paths.front()));
                      });
}

std::expected<void, std::string> DesktopShell::open_with_system(std::string const& uri)
{
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
        return {};
    std::string message = error ? error->message : "no application to open it";
    g_clear_error(&error);
    return std::unexpected(std::move(message));
}

void DesktopShell::exit(int code)
{
    m_exit_code = code;
    quit();
}

void DesktopShell::restart()
{
    m_restart = true;
    quit();
}

std::expected<void, std::string> DesktopShell::create_window(shell::WindowRequest const& request)
{
    open_window({ request.label, request.url, request.title, request.width, request.height,
                  request.min_width.value_or(0), request.min_height.value_or(0), false, window_of("main") });
    return {};
}

bool DesktopShell::window_exists(std::string const& label) const { return m_windows.contains(label); }

std::expected<void, std::string> DesktopShell::close_window(std::string const& label)
{
    // Later, so a page that closes its own window still gets its answer.
    run_on_main_later([this, label] {
        if (auto* window = window_of(label))
            gtk_widget_destroy(GTK_WIDGET(window));
    });
    return {};
}

std::expected<void, std::string> DesktopShell::center_window(std::string const& label)
{
    auto* window = window_of(label);
    auto* display = gtk_widget_get_display(GTK_WIDGET(window));
    auto* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    auto* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window)
                               : gdk_display_get_primary_monitor(display);
    if (!monitor)
        return std::unexpected(std::string("no monitor to centre the window on"));
    GdkRectangle area {};
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
    return {};
}

// WebKit's date fields take their order of day, month and year from the
// preferred languages, not from the page's `lang`; by default these follow
// the process locale, which need not be the language chosen in the program.
void DesktopShell::set_page_language(std::string const& language)
{
    run_on_main([this, language] {
        char const* languages[] = { language.c_str(), nullptr };
        webkit_web_context_set_preferred_languages(m_context, languages);
    });
}

std::expected<void, std::string> DesktopShell::focus_window(std::string const& label)
{
    gtk_window_present(window_of(label));
    return {};
}

void DesktopShell::print(std::string const& caller, nlohmann::ordered_json const& options, shell::PrintDone done)
{
    auto const found = m_windows.find(caller);
    if (found == m_windows.end())
        return done(std::unexpected(fmt::format("window not found: {}", caller)));
    auto const orientation = options.is_object() && options.value("orientation", "") == "landscape"
        ? Orientation::Landscape
        : Orientation::Portrait;
    // A large list is printed in parts, until the page ends the print; each
    // later part goes where the first one went.
    bool const in_parts = options.is_object() && options.contains("part") && options["part"].is_number_integer();
    auto const part = in_parts ? options["part"].get<int>() : 1;
    // The print dialog runs its own loop: start it after this call has
    // returned.
    run_on_main_later([this, caller, orientation, in_parts, part, done = std::move(done)]() mutable {
        auto const window = m_windows.find(caller);
        if (window == m_windows.end())
            return done(std::unexpected(fmt::format("window not found: {}", caller)));
        auto& shown = *window->second;
        if (part > 1)
            return shown.print.print_next(shown.view, part, std::move(done));
        auto const folder = print_folder();
        auto const file = folder ? std::optional(*folder / (caller + ".pdf")) : std::nullopt;
        shown.print.print_first(shown.view, window_of(caller), orientation, file, in_parts, std::move(done));
    });
}

void DesktopShell::end_print(std::string const& caller, shell::PrintClosed closed)
{
    // Queued as a part is, so that it comes after the part asked before it.
    run_on_main_later([this, caller, closed = std::move(closed)]() mutable {
        auto const window = m_windows.find(caller);
        if (window == m_windows.end())
            return closed(std::unexpected(fmt::format("window not found: {}", caller)));
        window->second->print.end(std::move(closed));
    });
}

} // namespace quorbel::gtk
