/*
 * Turns a fault the program cannot go on from into one log record and an abort: the terminate
 * handler recovers the uncaught exception's text and passes it to panic, which adds the source
 * place.
 */
#include "ground/fatal_fault.hpp"

#include "ground/logging.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <exception>

namespace quorbel::fatal_fault {

namespace {

constexpr std::string_view kTarget = "quorbel_lib";

[[noreturn]] void on_terminate()
{
    std::string message = "uncaught exception";
    if (auto const current = std::current_exception()) {
        try {
            // An exception_ptr cannot be read directly, so it is thrown again to reach what();
            // anything not derived from std::exception keeps the default text.
            std::rethrow_exception(current);
        } catch (std::exception const& e) {
            message = e.what();
        } catch (...) {
        }
    }
    // The place logged is this call, where the default source_location is taken, not where the
    // exception was thrown.
    panic(message);
}

} // namespace

void panic(std::string_view message, std::source_location where)
{
    auto description = fmt::format("panicked at {}:{}:{}", where.file_name(), where.line(), where.column());
    if (!message.empty())
        description += fmt::format(":\n{}", message);
    logging::write_fatal(kTarget, "PANIC: " + description);
    std::abort();
}

void install_handler() { std::set_terminate(on_terminate); }

} // namespace quorbel::fatal_fault
