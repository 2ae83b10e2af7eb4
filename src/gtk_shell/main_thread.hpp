#pragma once

#include <functional>

namespace quorbel::gtk {

// Runs the task on the GTK main thread: at once when called there, else as
// soon as the main loop gets to it. Safe from any thread.
void run_on_main(std::function<void()> task);

// Runs the task on the GTK main thread once the current event is done.
void run_on_main_later(std::function<void()> task);

} // namespace quorbel::gtk
