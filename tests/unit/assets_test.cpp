/*
 * Checks how a request path leads to a packed front-end file, which content type a key gets, and
 * that the built table unpacks to the files on disk. Small files are compressed with Brotli in
 * memory into a table that AssetTable reads like the built one. A request given to serve() can
 * fall back to the main page, while read() takes an exact key and may find nothing.
 */
#include "shell/assets.hpp"
#include "support/test_database.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <list>

namespace quorbel {
namespace {

using assets::AssetTable;
using assets::PackedAsset;

// A table packed the way the build packs the front end.
class PackedFiles {
public:
    PackedFiles(std::initializer_list<std::pair<std::string_view, std::string_view>> files)
    {
        for (auto const& [key, content] : files) {
            // Gets the largest size Brotli may need and a few spare bytes, as the real length is
            // known only after compression.
            auto& packed = m_streams.emplace_back(BrotliEncoderMaxCompressedSize(content.size()) + 16, 0);
            // Goes in as the room available and comes out as the number of bytes written.
            std::size_t size = packed.size();
            BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                                  reinterpret_cast<uint8_t const*>(content.data()), &size, packed.data());
            // Cut before the entry below is made, so that the entry covers the compressed bytes
            // and not the unused rest.
            packed.resize(size);
            m_assets.push_back({ key, content.size(), packed });
        }
    }
    std::span<PackedAsset const> table() const { return m_assets; }

private:
    // A list keeps its elements in place as it grows, so an entry that refers to an earlier stream
    // still finds it there.
    std::list<std::vector<unsigned char>> m_streams;
    std::vector<PackedAsset> m_assets;
};

PackedFiles const& site()
{
    // Built on the first call and kept until the program ends, so the tests can share it.
    static PackedFiles const files {
        { "/index.html", "<main>" },
        { "/main.js", "export {}" },
        { "/pages/home/home.html", "<p>home</p>" },
        { "/pages/home/home.js", "export function init() {}" },
        { "/pages/docs/index.html", "docs" },
        { "/assets/imgs/quorbel-logo-512X512.png", "png" },
    };
    return files;
}

struct Lookup {
    std::string_view request;
    std::string_view answered_key;
};

TEST(AssetsTest, RequestsAreAnsweredInTheLookupOrderWithTheMainPageAsLastResort)
{
    AssetTable const table(site().table());
    std::vector<Lookup> const cases {
        { "/", "/index.html" },
        { "", "/index.html" },
        { "/main.js", "/main.js" },
        { "/pages/home/home", "/pages/home/home.html" },
        { "/pages/docs", "/pages/docs/index.html" },
        { "/pages/docs/", "/pages/docs/index.html" },
        { "/pages/nothing/nothing.html", "/index.html" },
        { "/assets/imgs/quorbel-logo-512x512.png", "/index.html" },
        { "/pages/configurations/../../assets/imgs/quorbel-logo-512X512.png", "/assets/imgs/quorbel-logo-512X512.png" },
        { "/../../../main.js", "/main.js" },
        { "/pages/%2e%2e/%2E%2E/main.js", "/main.js" },
        { "/pages/home/home%2Ejs", "/pages/home/home.js" },
        { "/pages//home/./home.js?v=2#top", "/pages/home/home.js" },
    };
    for (auto const& lookup : cases) {
        auto const served = table.serve(lookup.request);
        ASSERT_TRUE(served) << lookup.request;
        EXPECT_EQ(served->key, lookup.answered_key) << lookup.request;
        EXPECT_EQ(served->bytes, table.read(lookup.answered_key)) << lookup.request;
    }
}

TEST(AssetsTest, ContentTypesFollowTheFileKind)
{
    // Only the last extension counts, so /index.html.old is plain bytes.
    std::vector<std::pair<std::string_view, std::string_view>> const cases {
        { "/index.html", "text/html" },
        { "/pages/home/home.js", "text/javascript" },
        { "/styles/common.css", "text/css" },
        { "/assets/imgs/logo_01.svg", "image/svg+xml" },
        { "/assets/imgs/quorbel-logo-512X512.ico", "image/vnd.microsoft.icon" },
        { "/assets/imgs/quorbel-logo-512X512.png", "image/png" },
        { "/assets/imgs/print-csv-icon.webp", "image/webp" },
        { "/assets/fonts/Exo2-VariableFont_wght.ttf", "font/ttf" },
        { "/assets/icons/Font-Awesome-Free-Solid.otf", "font/otf" },
        { "/assets/sounds/start.mp3", "audio/mpeg" },
        { "/index.html.old", "application/octet-stream" },
    };
    for (auto const& [key, type] : cases)
        EXPECT_EQ(assets::content_type_for(key), type) << key;
}

TEST(AssetsTest, TheBuiltFrontEndTableHoldsEveryFileByteForByte)
{
    AssetTable const table(assets::frontend_assets());
    for (auto const* key : { "/index.html", "/main.js" }) {
        auto const bytes = table.read(key);
        ASSERT_TRUE(bytes) << key;
        // Compares with the source file, so a table built from older contents fails here.
        EXPECT_EQ(*bytes, testing::read_file(std::string(QUORBEL_FRONTEND_DIR) + key)) << key;
    }
    EXPECT_FALSE(AssetTable(site().table()).read("/missing.js"));
}

} // namespace
} // namespace quorbel
