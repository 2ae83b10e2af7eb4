#include "gtk_shell/run.hpp"

#include "app/application_config.hpp"
#include "app/command_table.hpp"
#include "app/setup.hpp"
#include "commands/application.hpp"
#include "ground/fatal_fault.hpp"
#include "ground/logging.hpp"
#include "ground/private_files.hpp"
#include "gtk_shell/desktop_shell.hpp"
#include "gtk_shell/dialogs.hpp"
#include "gtk_shell/main_thread.hpp"
#include "shell/platform.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

namespace quorbel::gtk {

namespace {

constexpr std::size_t kConfigurationStackBytes = 8388608;

app::ApplicationConfig build_config_on_large_stack()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kConfigurationStackBytes);
    app::ApplicationConfig config;
    pthread_t thread {};
    auto const build = +[](void* data) -> void* {
        *static_cast<app::ApplicationConfig*>(data) = app::build_application_config();
        return nullptr;
    };
    int const created = pthread_create(&thread, &attributes, build, &config);
    pthread_attr_destroy(&attributes);
    if (created != 0)
        fatal_fault::panic("unable to create thread with 8MiB stack");
    pthread_join(thread, nullptr);
    return config;
}

constexpr int kStartFailedExitCode = 1;

struct Started {
    DesktopShell* shell;
    commands::Application* application;
    std::thread preparing {};
    bool failed { false };
};

// A start that cannot go on is told on standard error, in the log when it is
// open, and in a native dialog; closing the dialog ends the loop.
void report_start_failure(std::string const& detail, std::string const& reason)
{
    logging::error(app::kLibTarget, detail);
    std::fputs((detail + "\n").c_str(), stderr);
    std::fflush(stderr);
    shell::MessageDialog dialog;
    dialog.text = "Impossibile avviare Quorbel.\n\n" + reason;
    dialog.title = app::main_window_title();
    dialog.kind = "error";
    show_message(nullptr, dialog, [](bool) { gtk_main_quit(); });
}

void fail_setup(Started& started, std::string const& error)
{
    started.failed = true;
    started.shell->hide_windows();
    report_start_failure("Failed to setup app: " + error, error);
}

// The loop is ready: the windows of the configuration first, then setup.
// Opening the database may take seconds (a migration of a large file): it
// runs beside the loop, so that the window shows at once and keeps drawing
// its waiting page; the pages' calls are held until the program can serve
// them.
gboolean on_loop_ready(gpointer data)
{
    auto& started = *static_cast<Started*>(data);
    started.shell->create_start_windows();
    if (auto const begun = app::begin_setup(*started.application); !begun) {
        fail_setup(started, begun.error());
        return G_SOURCE_REMOVE;
    }
    started.preparing = std::thread([&started] {
        auto const ready = app::finish_setup(*started.application);
        run_on_main([&started, ready] {
            if (ready)
                started.shell->serve_calls();
            else
                fail_setup(started, ready.error());
        });
    });
    return G_SOURCE_REMOVE;
}

// The session asking the program to end counts as closing its windows.
gboolean on_stop_signal(gpointer)
{
    gtk_main_quit();
    return G_SOURCE_CONTINUE;
}

// An update swaps the install tree while the program runs, and the running
// executable is then a deleted file whose resources are gone: the relaunch
// starts the program that the install tree holds now. A program run from the
// build tree starts itself again.
std::string program_to_relaunch()
{
    if (auto const installed = platform::install_dir())
        return (*installed / "bin" / "quorbel").string();
    return "/proc/self/exe";
}

[[noreturn]] void relaunch(std::string const& program, std::vector<char*> arguments)
{
    arguments.push_back(nullptr);
    execv(program.c_str(), arguments.data());
    fatal_fault::panic("relaunch failed");
}

} // namespace

int run(int argc, char** argv)
{
    fatal_fault::install_handler();
    platform::raise_open_file_limit();
    std::puts("RUNNING...");
    std::fflush(stdout);
    std::vector<char*> const arguments(argv, argv + argc);
    auto const relaunched_program = program_to_relaunch();
    auto config = build_config_on_large_stack();

    // Made here, before the log folder inside it, so that the log folder's
    // missing parent is not made readable by all.
    if (auto const data_dir = platform::app_data_dir())
        (void)private_files::make_private_directory(*data_dir);
    auto const logging_started = logging::start(platform::log_dir());
    // No widget of the program draws with GL and the pages are drawn on the
    // CPU, so GTK need not load the GL driver and query the X server's GL
    // visuals, which takes about a quarter of the time to the window. A GDK_GL
    // the user set wins.
    g_setenv("GDK_GL", "disable", FALSE);
    if (!gtk_init_check(&argc, &argv))
        fatal_fault::panic("error while building the application: cannot open the display");
    g_unix_signal_add(SIGTERM, &on_stop_signal, nullptr);
    g_unix_signal_add(SIGINT, &on_stop_signal, nullptr);
    if (!logging_started) {
        report_start_failure("error while building the application: " + logging_started.error(),
                             logging_started.error());
        gtk_main();
        return kStartFailedExitCode;
    }

    DesktopShell shell(std::move(config));
    commands::Application application(shell, app::build_command_table());
    shell.attach(application);
    Started started { &shell, &application };
    g_idle_add(&on_loop_ready, &started);
    gtk_main();
    // Closed while the database was being prepared: the preparation ends
    // first, so that the pool it makes is closed as usual.
    if (started.preparing.joinable())
        started.preparing.join();

    if (started.failed)
        return kStartFailedExitCode;
    app::on_exit(application);
    if (shell.restart_requested())
        relaunch(relaunched_program, arguments);
    return shell.exit_code();
}

} // namespace quorbel::gtk
