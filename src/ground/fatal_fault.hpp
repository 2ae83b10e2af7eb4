#pragma once

#include <source_location>
#include <string_view>

namespace quorbel::fatal_fault {

// Logs "PANIC: " with the place and text of the fault, then ends the process
// at once: nothing is unwound and no exit handler runs, so a fault in any
// thread or task never leaves the program running half-broken.
[[noreturn]] void panic(std::string_view message, std::source_location where = std::source_location::current());

// Routes uncaught exceptions (std::terminate) to panic.
void install_handler();

} // namespace quorbel::fatal_fault
