/*
 * Brings the GTK program up, runs its main loop and takes it down again. run builds the
 * configuration on a separate thread, starts logging, opens the display and links shell and
 * application, then queues on_loop_ready, which makes the windows and performs setup once the loop
 * turns. SIGTERM and SIGINT end the loop through on_stop_signal; after it come the exit work and
 * then either a relaunch in place or the exit code.
 */
#include "shell/gtk/run.hpp"

#include "app/application_config.hpp"
#include "app/command_table.hpp"
#include "app/setup.hpp"
#include "commands/application.hpp"
#include "ground/fatal_fault.hpp"
#include "ground/logging.hpp"
#include "shell/gtk/desktop_shell.hpp"
#include "shell/platform.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <vector>

namespace quorbel::gtk {

namespace {

constexpr std::size_t kConfigurationStackBytes = 8388608;

app::ApplicationConfig build_config_on_large_stack()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kConfigurationStackBytes);
    // The thread writes into this local through a pointer, so the join has to come before it is
    // returned.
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

struct Started {
    DesktopShell* shell;
    app::Application* application;
};

// The loop is ready: the windows of the configuration first, then setup.
gboolean on_loop_ready(gpointer data)
{
    auto const& started = *static_cast<Started*>(data);
    started.shell->create_start_windows();
    if (auto const ready = app::setup(*started.application); !ready)
        fatal_fault::panic("Failed to setup app: " + ready.error());
    return G_SOURCE_REMOVE;
}

// The session asking the program to end counts as closing its windows.
gboolean on_stop_signal(gpointer)
{
    // GLib calls this from the main loop, not inside the signal handler itself, so GTK functions
    // may be used here.
    gtk_main_quit();
    return G_SOURCE_CONTINUE;
}

[[noreturn]] void relaunch(std::vector<char*> arguments)
{
    arguments.push_back(nullptr);
    // execv needs the closing null pointer and returns only when it fails. The link names the
    // running executable whatever argv[0] says.
    execv("/proc/self/exe", arguments.data());
    fatal_fault::panic("relaunch failed");
}

} // namespace

int run(int argc, char** argv)
{
    fatal_fault::install_handler();
    platform::raise_open_file_limit();
    std::puts("RUNNING...");
    std::fflush(stdout);
    // Copied before gtk_init_check, which removes the options it recognises from argv; a relaunch
    // needs them all.
    std::vector<char*> const arguments(argv, argv + argc);
    auto config = build_config_on_large_stack();

    if (auto started = logging::start(platform::log_dir()); !started)
        fatal_fault::panic("error while building the application: " + started.error());
    if (!gtk_init_check(&argc, &argv))
        fatal_fault::panic("error while building the application: cannot open the display");

    DesktopShell shell(std::move(config));
    app::Application application(shell, app::build_command_table());
    shell.attach(application);
    Started started { &shell, &application };
    // The callback gets a pointer into this frame, which lasts as long as gtk_main runs.
    g_idle_add(&on_loop_ready, &started);
    g_unix_signal_add(SIGTERM, &on_stop_signal, nullptr);
    g_unix_signal_add(SIGINT, &on_stop_signal, nullptr);
    gtk_main();

    // Has to precede relaunch, because execv replaces the process without running destructors.
    app::on_exit(application);
    if (shell.restart_requested())
        relaunch(arguments);
    return shell.exit_code();
}

} // namespace quorbel::gtk
