#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quorbel::qr_code_service {

// The QR code of the text (level M, smallest version that holds it) as a
// one-line SVG document at least 200 pixels wide, with a 4-module quiet
// zone; refused with "data too long" beyond what version 40 holds.
std::expected<std::string, std::string> svg_document(std::string_view text);

} // namespace quorbel::qr_code_service
