#pragma once

#include <string>
#include <variant>

namespace quorbel {

struct LanStatusOff { };
struct LanStatusRunning {
    std::string url;
};
struct LanStatusError {
    std::string message;
};

// The LAN server's status: "off", {"running":{"url"}} or {"error":{"message"}}.
using LanStatus = std::variant<LanStatusOff, LanStatusRunning, LanStatusError>;

} // namespace quorbel
