#pragma once

#include "commands/application.hpp"
#include "shell/event_hub.hpp"
#include "shell/page_host.hpp"
#include "shell/permissions.hpp"

#include <map>
#include <string>
#include <string_view>

namespace quorbel::shell {

// Prefix of the page interface's plug-in operations ("plugin:fs.read_file");
// no command of the program carries it.
inline constexpr std::string_view kPluginPrefix = "plugin:";

// The one way from a page to the back end, shared by the desktop shell and the
// page test host: the program's own commands go to the dispatcher, plug-in
// operations are checked against the permission table and the scopes for the
// calling window and then run.
class PageBridge {
public:
    PageBridge(commands::Application& application, PageHost& host, EventHub& events, ScopeRoots const& roots);

    // `label` is the calling window's, as the shell knows it (never taken from
    // the page). Settles exactly once.
    void handle(std::string const& label, std::string const& name, commands::Json arguments, commands::Settle settle);

    FileScope& file_scope() { return m_files; }

    struct Call {
        std::string label;
        std::string operation;
        commands::CommandArgs args;
        commands::Settle settle;
    };

private:
    using Handler = void (PageBridge::*)(Call);
    static std::map<std::string_view, Handler, std::less<>> const& handlers();

    void run_operation(Call call);

    void dialog_message(Call call);
    void dialog_ask(Call call);
    void dialog_prompt(Call call);
    void dialog_open(Call call);
    void dialog_save(Call call);
    void fs_operation(Call call);
    void opener_open_path(Call call);
    void opener_open_url(Call call);
    std::expected<void, std::string> check_archive_rule(std::string const& requested,
                                                        std::filesystem::path const& canonical,
                                                        std::filesystem::path const& archive) const;
    void process_exit(Call call);
    void process_restart(Call call);
    void event_operation(Call call);
    void path_app_data_dir(Call call);
    void path_join(Call call);
    void window_create(Call call);
    void window_get_by_label(Call call);
    void window_action(Call call);
    void window_print(Call call);
    void window_end_print(Call call);

    commands::Application& m_application;
    PageHost& m_host;
    EventHub& m_events;
    FileScope m_files;
};

} // namespace quorbel::shell
