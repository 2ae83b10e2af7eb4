#pragma once

#include "app/application_config.hpp"
#include "commands/application.hpp"
#include "gtk_shell/print_job.hpp"
#include "shell/assets.hpp"
#include "shell/event_hub.hpp"
#include "shell/page_bridge.hpp"
#include "shell/page_host.hpp"
#include "shell/platform_shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorbel::gtk {

// The desktop shell: GTK windows, each with one web view showing the embedded
// pages under the "quorbel" scheme. Lives on the GTK main thread; the Shell
// calls that the core makes from worker threads hop over to it.
class DesktopShell final : public shell::PlatformShell, public shell::PageHost {
public:
    explicit DesktopShell(app::ApplicationConfig config);
    ~DesktopShell() override;
    DesktopShell(DesktopShell const&) = delete;
    DesktopShell& operator=(DesktopShell const&) = delete;

    // Connects the page bridge to the core; before the first window.
    void attach(commands::Application& application);
    // The windows the configuration creates at start ("main").
    void create_start_windows();
    // After a failed start: no window of a program that cannot serve stays on
    // screen, and none closing ends the loop before the user has read why.
    void hide_windows();
    // The program is ready: the calls the pages made while it was starting
    // are served in their order, and every later one at once.
    void serve_calls();

    int exit_code() const { return m_exit_code; }
    bool restart_requested() const { return m_restart; }

    // Shell
    void emit(std::string_view event, nlohmann::ordered_json const& payload) override;
    void emit_to(std::string_view label, std::string_view event, nlohmann::ordered_json const& payload) override;
    void alert(std::string const& title, std::string const& text) override;
    std::expected<void, std::string> set_window_title(std::string_view label, std::string_view title) override;
    void set_page_language(std::string const& language) override;

    // PageHost
    void show_message(std::string const& caller, shell::MessageDialog const& dialog,
                      std::function<void()> closed) override;
    void ask(std::string const& caller, shell::MessageDialog const& dialog,
             std::function<void(bool)> answered) override;
    void prompt(std::string const& caller, shell::PromptDialog const& dialog,
                std::function<void(std::optional<std::string>)> answered) override;
    void pick_open(std::string const& caller, shell::FileDialog const& dialog,
                   std::function<void(std::vector<std::filesystem::path>)> picked) override;
    void pick_save(std::string const& caller, shell::FileDialog const& dialog,
                   std::function<void(std::optional<std::filesystem::path>)> picked) override;
    std::expected<void, std::string> open_with_system(std::string const& uri) override;
    void exit(int code) override;
    void restart() override;
    std::expected<void, std::string> create_window(shell::WindowRequest const& request) override;
    bool window_exists(std::string const& label) const override;
    std::expected<void, std::string> close_window(std::string const& label) override;
    std::expected<void, std::string> center_window(std::string const& label) override;
    std::expected<void, std::string> focus_window(std::string const& label) override;
    void print(std::string const& caller, nlohmann::ordered_json const& options, shell::PrintDone done) override;
    void end_print(std::string const& caller, shell::PrintClosed closed) override;

    struct Window {
        DesktopShell* shell;
        std::string label;
        GtkWidget* window;
        WebKitWebView* view;
        PrintInParts print;
    };

private:
    struct WindowOptions {
        std::string label;
        std::string url;
        std::string title;
        int width;
        int height;
        int min_width;
        int min_height;
        bool maximized;
        GtkWindow* parent;
    };

    Window& open_window(WindowOptions const& options);
    WebKitWebView* new_web_view(Window& window);
    GtkWindow* window_of(std::string const& label) const;
    void on_window_destroyed(Window* window);
    void deliver(std::string const& label, std::string const& event, nlohmann::ordered_json const& payload);
    void quit();

    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                      gpointer data);
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer data);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data);

    app::ApplicationConfig m_config;
    assets::AssetTable m_assets;
    assets::AssetTable m_resources;
    std::string m_page_interface;
    std::string m_webkit_transport;
    shell::EventHub m_events;
    std::unique_ptr<shell::PageBridge> m_bridge;
    WebKitWebContext* m_context { nullptr };
    WebKitSettings* m_settings { nullptr };
    std::map<std::string, std::unique_ptr<Window>, std::less<>> m_windows;
    std::vector<std::function<void()>> m_held_calls;
    bool m_serving { false };
    int m_exit_code { 0 };
    bool m_restart { false };
};

} // namespace quorbel::gtk
