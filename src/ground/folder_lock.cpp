#include "ground/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

namespace quorbel::folder_lock {

namespace {

struct Held {
    // A child made by fork inherits the descriptor, and with it the lock,
    // but is another program: it must take its own.
    pid_t process;
    int descriptor;
};

std::mutex g_mutex;
std::map<std::string, Held> g_held;

} // namespace

std::expected<void, Refusal> hold_for_process(std::filesystem::path const& folder)
{
    std::error_code ec;
    auto const key = std::filesystem::weakly_canonical(folder, ec).string();
    std::lock_guard lock(g_mutex);
    if (auto const found = g_held.find(key); found != g_held.end() && found->second.process == ::getpid())
        return {};
    int const descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return std::unexpected(Refusal::Failed);
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        int const reason = errno;
        ::close(descriptor);
        errno = reason;
        return std::unexpected(reason == EWOULDBLOCK ? Refusal::Held : Refusal::Failed);
    }
    g_held[key] = { .process = ::getpid(), .descriptor = descriptor };
    return {};
}

} // namespace quorbel::folder_lock
