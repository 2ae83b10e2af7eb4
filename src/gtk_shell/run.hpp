#pragma once

namespace quorbel::gtk {

// The program: builds the configuration and the application, shows the main
// window, runs setup and serves the pages until the last window closes or a
// page ends the program; then the exit handler closes the pool. Answers the
// exit code (a restart replaces the process instead).
int run(int argc, char** argv);

} // namespace quorbel::gtk
