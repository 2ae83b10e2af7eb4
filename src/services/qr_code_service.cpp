/*
 * Turns a text into an SVG drawing of its QR code: the text becomes segments, the segments are
 * encoded at one fixed error correction level, and the dark modules are drawn as a single black
 * path on a white square.
 */
#include "services/qr_code_service.hpp"

#include <fmt/format.h>
#include <qrcodegen.hpp>

#include <vector>

namespace quorbel::qr_code_service {

namespace {

constexpr int kQuietZone = 4;
constexpr int kMinimumSide = 200;

// The generator's own segmentation, except for a text holding a NUL byte,
// which its C-string interface would cut short.
std::vector<qrcodegen::QrSegment> segments_of(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return { qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(text.begin(), text.end())) };
    return qrcodegen::QrSegment::makeSegments(std::string(text).c_str());
}

std::string render(qrcodegen::QrCode const& code)
{
    int const modules = code.getSize() + 2 * kQuietZone;
    // Pixels per module, rounded up so that the side reaches the minimum: a version 1 code has 21
    // + 8 = 29 modules, (200 + 28) / 29 gives 7, and the side is 203.
    int const unit = std::max(1, (kMinimumSide + modules - 1) / modules);
    int const side = modules * unit;
    std::string svg = fmt::format(R"(<?xml version="1.0" standalone="yes"?>)"
                                  R"(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="{0}" height="{0}")"
                                  R"( viewBox="0 0 {0} {0}" shape-rendering="crispEdges">)"
                                  R"(<rect x="0" y="0" width="{0}" height="{0}" fill="#fff"/><path fill="#000" d=")",
                                  side);
    for (int row = 0; row < code.getSize(); ++row) {
        for (int column = 0; column < code.getSize(); ++column) {
            if (!code.getModule(column, row))
                continue;
            int const x = (column + kQuietZone) * unit;
            int const y = (row + kQuietZone) * unit;
            // The relative strokes go right and down, then the absolute H and V return to the
            // start, which outlines one square.
            svg += fmt::format("M{} {}h{}v{}H{}V{}", x, y, unit, unit, x, y);
        }
    }
    svg += R"("/></svg>)";
    return svg;
}

} // namespace

std::expected<std::string, std::string> svg_document(std::string_view text)
{
    try {
        // The final false keeps level M even when the chosen version has room for a higher one; -1
        // leaves the mask to the library.
        auto const code = qrcodegen::QrCode::encodeSegments(segments_of(text), qrcodegen::QrCode::Ecc::MEDIUM, 1, 40,
                                                            -1, false);
        return render(code);
    } catch (qrcodegen::data_too_long const&) {
        return std::unexpected(std::string("data too long"));
    }
}

} // namespace quorbel::qr_code_service
