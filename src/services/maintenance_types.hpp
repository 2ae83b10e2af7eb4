#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace quorbel::maintenance_types {

// Plans and logs share these codes, compared byte for byte.
inline constexpr std::array<std::string_view, 5> kCodes {
    "preventive", "corrective", "calibration", "verification", "extraordinary",
};

inline bool is_known(std::string_view code) { return std::ranges::find(kCodes, code) != kCodes.end(); }

} // namespace quorbel::maintenance_types
