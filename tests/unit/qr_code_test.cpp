/*
 * Checks the SVG document that qr_code_service draws for a text, directly and through the lan_qr
 * command. Modules are read back from the path data by modules_of, so the tests can measure their
 * size and place without decoding the symbol. The expected sizes follow from the symbol's modules
 * plus a quiet zone of four on each side.
 */
#include "services/qr_code_service.hpp"
#include "support/test_database.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace quorbel {
namespace {

using commands::Json;
using testing::CoreTest;

struct Module {
    int x;
    int y;
    int unit;
};

// Reads each module back as a closed square: "M28 28h7v7H28V28" gives { 28, 28, 7 }. The three
// expectations hold that width equals height and that the outline returns to its starting point.
std::vector<Module> modules_of(std::string const& svg)
{
    std::regex const subpath(R"(M(\d+) (\d+)h(\d+)v(\d+)H(\d+)V(\d+))");
    std::vector<Module> modules;
    for (std::sregex_iterator it(svg.begin(), svg.end(), subpath), end; it != end; ++it) {
        auto const& m = *it;
        EXPECT_EQ(m[3], m[4]);
        EXPECT_EQ(m[1], m[5]);
        EXPECT_EQ(m[2], m[6]);
        modules.push_back({ std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]) });
    }
    return modules;
}

std::size_t occurrences(std::string const& text, std::string const& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A version 1 symbol has 21 modules a side, 29 with the quiet zone, and 29 * 7 = 203. The first
// dark module therefore starts at 4 * 7 = 28.
TEST(QrCode, EmptyTextIsAVersionOneSymbolOf203Pixels)
{
    auto const svg = qr_code_service::svg_document("");
    ASSERT_TRUE(svg) << svg.error();
    std::string const prefix
        = R"(<?xml version="1.0" standalone="yes"?><svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="203" height="203" viewBox="0 0 203 203" shape-rendering="crispEdges"><rect x="0" y="0" width="203" height="203" fill="#fff"/><path fill="#000" d="M28 28h7v7H28V28M35 28h7v7H35V28)";
    EXPECT_EQ(svg->substr(0, prefix.size()), prefix);
    EXPECT_TRUE(svg->ends_with(R"("/></svg>)"));
    EXPECT_EQ(svg->find('\n'), std::string::npos);
}

TEST(QrCode, ModulesStayInsideTheQuietZoneAndTheSizeIsTheSmallestMultipleOverTwoHundred)
{
    // The unit is the smallest whole number that takes the side past 200: 41 * 5 = 205 where 41 *
    // 4 = 164, and 53 * 4 = 212 where 53 * 3 = 159.
    struct Case {
        std::string text;
        int side;
        int unit;
    };
    std::vector<Case> const cases {
        { std::string(50, 'a'), 205, 5 }, // version 4: 41 modules with the quiet zone
        { std::string(120, 'a'), 212, 4 }, // version 7: 53 modules
        { "https://192.168.1.20:8787/#access_token=0123456789abcdef0123456789abcdef", 225, 5 }, // version 5: 45 modules
    };
    for (auto const& [text, side, unit] : cases) {
        auto const svg = qr_code_service::svg_document(text);
        ASSERT_TRUE(svg) << svg.error();
        EXPECT_EQ(*svg, *qr_code_service::svg_document(text)) << "the same text gives the same document";
        auto const size = std::to_string(side);
        EXPECT_NE(svg->find("width=\"" + size + "\" height=\"" + size + "\" viewBox=\"0 0 " + size + " " + size + "\""),
                  std::string::npos);
        EXPECT_EQ(occurrences(*svg, "<rect"), 1U);
        EXPECT_EQ(occurrences(*svg, "<path"), 1U);
        // For side 205 and unit 5 this is 185, so modules may start from 20 up to 184.
        int const symbol_end = side - 4 * unit;
        for (auto const& module : modules_of(*svg)) {
            EXPECT_EQ(module.unit, unit);
            EXPECT_GE(module.x, 4 * unit);
            EXPECT_GE(module.y, 4 * unit);
            EXPECT_LT(module.x, symbol_end);
            EXPECT_LT(module.y, symbol_end);
        }
    }
}

TEST_F(CoreTest, QrCommandRefusesTextBeyondVersionForty)
{
    EXPECT_EQ(call("lan_qr", { { "url", std::string(2400, 'a') } }).error(), Json("data too long"));
    auto const svg = call("lan_qr", { { "url", "" } });
    ASSERT_TRUE(svg);
    EXPECT_TRUE(svg->get<std::string>().starts_with("<?xml"));
    // A number is refused as an argument and not turned into the text "5".
    EXPECT_EQ(call("lan_qr", { { "url", 5 } }).error(),
              Json("invalid args `url` for command `lan_qr`: invalid type: integer `5`, expected a string"));
}

} // namespace
} // namespace quorbel
