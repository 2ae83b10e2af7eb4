/*
 * Writes log records to a single size-capped file through spdlog. A record passes the level check,
 * gets its target's logger from the shared facility, and reaches the one sink that all loggers
 * share, which formats and writes it. Until start installs a sink, and again after stop, records
 * are dropped. Fatal records take a separate path: they go straight to a descriptor held in an
 * atomic, passing by the loggers and both mutexes.
 */
#include "ground/logging.hpp"

#include "ground/private_files.hpp"

#include <spdlog/details/null_mutex.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace quorbel::logging {

namespace {

std::string_view level_name(spdlog::level::level_enum level)
{
    switch (level) {
    case spdlog::level::err:
    case spdlog::level::critical:
        return "ERROR";
    case spdlog::level::warn:
        return "WARN";
    default:
        return "INFO";
    }
}

// The time is in UTC, unlike the local timestamps made elsewhere. A warning reads
// "[2024-05-01][09:30:00][quorbel_lib][WARN] text" and ends in a newline.
std::string format_record(std::chrono::system_clock::time_point time, std::string_view target, std::string_view level,
                          std::string_view message)
{
    std::time_t const seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    return fmt::format("[{:04}-{:02}-{:02}][{:02}:{:02}:{:02}][{}][{}] {}\n", utc.tm_year + 1900, utc.tm_mon + 1,
                       utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, target, level, message);
}

// Keeps only the newest file: a record that would take a non-empty file past
// the cap starts a new file instead of being appended.
class CappedFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit CappedFileSink(std::filesystem::path path)
        : m_path(std::move(path))
    {
    }

    std::expected<void, std::string> open()
    {
        // A file already at the cap is dropped before the first record. When there is no file yet,
        // file_size sets the error code and the removal is skipped.
        std::error_code ec;
        auto const size = std::filesystem::file_size(m_path, ec);
        if (!ec && size >= kLargestFileBytes)
            std::filesystem::remove(m_path, ec);
        return reopen();
    }

    ~CappedFileSink() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int fd() const { return m_fd; }

protected:
    // base_sink calls this with its mutex held, so the size check, the change of file and the
    // write happen as one step between threads.
    void sink_it_(spdlog::details::log_msg const& msg) override
    {
        auto const record = format_record(msg.time, std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                                          level_name(msg.level),
                                          std::string_view(msg.payload.data(), msg.payload.size()));
        // At 499990 bytes, a record of 10 still fits exactly, while one of 20 would make 500010
        // and starts a new file. An empty file is never replaced, so a record larger than the cap
        // is still written whole.
        if (m_size > 0 && m_size + record.size() > kLargestFileBytes) {
            ::close(m_fd);
            m_fd = -1;
            std::error_code ec;
            std::filesystem::remove(m_path, ec);
            if (!reopen())
                return;
        }
        write_all(record);
    }

    // Nothing to do: records go out through ::write, with no buffer in this process.
    void flush_() override { }

private:
    std::expected<void, std::string> reopen()
    {
        // Mode 0600 applies only when the file is created; start narrows one that already existed.
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return std::unexpected(fmt::format("cannot open log file {}: {}", m_path.string(), std::strerror(errno)));
        // The file may hold records from an earlier run, and these count toward the cap.
        struct stat info { };
        m_size = ::fstat(m_fd, &info) == 0 ? static_cast<std::uintmax_t>(info.st_size) : 0;
        return {};
    }

    void write_all(std::string_view record)
    {
        // ::write may take only part of the record, so the loop goes on with the rest and counts
        // just the bytes taken. A failed write drops what remains.
        while (!record.empty()) {
            auto const written = ::write(m_fd, record.data(), record.size());
            if (written <= 0)
                return;
            m_size += static_cast<std::uintmax_t>(written);
            record.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    std::filesystem::path m_path;
    int m_fd { -1 };
    std::uintmax_t m_size { 0 };
};

// The mutex guards the sink and the loggers. The descriptor is atomic instead, so that write_fatal
// can read it while another thread, or the faulting one, holds the mutex.
struct Facility {
    std::mutex mutex;
    std::shared_ptr<CappedFileSink> sink;
    // std::less<> lets a string_view be looked up without building a string.
    std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
    std::atomic<int> fatal_fd { -1 };
};

constexpr auto kLowestWritten = spdlog::level::info;

Facility& facility()
{
    static Facility instance;
    return instance;
}

// The shared pointer keeps the logger and its sink alive after the lock is released, so a stop
// during a write cannot close the file under it.
std::shared_ptr<spdlog::logger> logger_for(std::string_view target)
{
    auto& f = facility();
    std::lock_guard lock(f.mutex);
    if (!f.sink)
        return nullptr;
    if (auto found = f.loggers.find(target); found != f.loggers.end())
        return found->second;
    auto logger = std::make_shared<spdlog::logger>(std::string(target), f.sink);
    logger->set_level(kLowestWritten);
    f.loggers.emplace(std::string(target), logger);
    return logger;
}

void write(spdlog::level::level_enum level, std::string_view target, std::string_view message)
{
    // Decided before the facility's lock: lines below the level cost nothing,
    // however many requests write them.
    if (level < kLowestWritten)
        return;
    if (auto logger = logger_for(target))
        logger->log(level, message);
}

} // namespace

std::expected<void, std::string> start(std::filesystem::path const& directory)
{
    if (auto made = private_files::make_private_directory(directory); !made)
        return std::unexpected(fmt::format("cannot create log directory {}: {}", directory.string(), made.error()));
    // The new sink is opened before the shared state is touched, so a failed start leaves the
    // current one in use.
    auto sink = std::make_shared<CappedFileSink>(directory / kLogFileName);
    if (auto opened = sink->open(); !opened)
        return opened;
    // Must come before the lock below: on failure keep_private logs a warning, which takes the
    // same non-recursive mutex and would deadlock.
    private_files::keep_private(directory / kLogFileName);
    auto& f = facility();
    std::lock_guard lock(f.mutex);
    // Existing loggers still point at the old sink; logger_for builds new ones on demand.
    f.loggers.clear();
    f.sink = std::move(sink);
    f.fatal_fd = f.sink->fd();
    return {};
}

void stop()
{
    auto& f = facility();
    std::lock_guard lock(f.mutex);
    // Withdrawn before the sink is released, since its destructor closes the descriptor and the
    // system may give that number to another file.
    f.fatal_fd = -1;
    f.loggers.clear();
    f.sink.reset();
}

bool is_started()
{
    auto& f = facility();
    std::lock_guard lock(f.mutex);
    return f.sink != nullptr;
}

void info(std::string_view target, std::string_view message) { write(spdlog::level::info, target, message); }
void warn(std::string_view target, std::string_view message) { write(spdlog::level::warn, target, message); }
void error(std::string_view target, std::string_view message) { write(spdlog::level::err, target, message); }
void debug(std::string_view target, std::string_view message) { write(spdlog::level::debug, target, message); }

void write_fatal(std::string_view target, std::string_view message)
{
    // These bytes bypass the sink, so they neither count toward its size nor start a new file.
    int const fd = facility().fatal_fd.load();
    if (fd < 0)
        return;
    auto const record = format_record(std::chrono::system_clock::now(), target, "ERROR", message);
    std::string_view rest = record;
    while (!rest.empty()) {
        auto const written = ::write(fd, rest.data(), rest.size());
        if (written <= 0)
            return;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace quorbel::logging
