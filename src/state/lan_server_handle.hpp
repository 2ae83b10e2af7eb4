#pragma once

#include <future>
#include <memory>
#include <string>

namespace quorbel {

namespace lan_server {
class ShutdownSignal;
}

// The running LAN server as the shared state keeps it: it exists exactly
// while a server runs.
struct LanServerHandle {
    std::string url;
    // Stops the serve task; the task holds the other reference.
    std::shared_ptr<lan_server::ShutdownSignal> shutdown;
    // Ready once the serve task has ended, its last connection closed.
    std::future<void> task;
};

} // namespace quorbel
