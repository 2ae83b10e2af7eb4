#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorbel::logging {

inline constexpr std::string_view kLogFileName = "quorbel-logs.log";
inline constexpr std::uintmax_t kLargestFileBytes = 500000;

// Opens (or creates) the one log file in `directory`, creating missing
// directories. Until this succeeds every record is dropped.
std::expected<void, std::string> start(std::filesystem::path const& directory);
// Closes the file; records are dropped again. Used between tests.
void stop();
bool is_started();

void info(std::string_view target, std::string_view message);
void warn(std::string_view target, std::string_view message);
void error(std::string_view target, std::string_view message);
// Records below info never reach the file; kept so callers can say what they
// would log at debug level without the facility formatting it.
void debug(std::string_view target, std::string_view message);

// Writes one error record and flushes it, without locks that a crashing
// thread may already hold. Used only by the fatal-fault handler.
void write_fatal(std::string_view target, std::string_view message);

} // namespace quorbel::logging
