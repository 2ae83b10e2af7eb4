/*
 * Hands heap-allocated closures to GLib's default main context, which runs each at most once and
 * then deletes it through the destroy notifier.
 */
#include "gtk_shell/main_thread.hpp"

#include <glib.h>

namespace quorbel::gtk {

namespace {

using Task = std::function<void()>;

gboolean run_task(gpointer data)
{
    (*static_cast<Task*>(data))();
    return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<Task*>(data); }

} // namespace

void run_on_main(std::function<void()> task)
{
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, &run_task, new Task(std::move(task)), &delete_task);
}

void run_on_main_later(std::function<void()> task)
{
    // Queued even when called on the main thread; default priority keeps it from waiting behind
    // GTK's redraws.
    g_idle_add_full(G_PRIORITY_DEFAULT, &run_task, new Task(std::move(task)), &delete_task);
}

} // namespace quorbel::gtk
