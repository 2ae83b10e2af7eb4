/*
 * Answers page requests from files held compressed inside the executable. A request path goes
 * through key_for_request_path, which turns it into a table key; serve tries that key and its
 * fallbacks in turn, read unpacks the first one found, and content_type_for labels it by its
 * ending. The table holds pointers to the packed entries and caches nothing, so each read
 * decompresses again. content_security_policy stands apart and builds the policy text for the
 * pages.
 */
#include "shell/assets.hpp"

#include "ground/fatal_fault.hpp"
#include "ground/logging.hpp"

#include <boost/url/parse_path.hpp>
#include <brotli/decode.h>
#include <fmt/format.h>

#include <array>
#include <utility>
#include <vector>

namespace quorbel::assets {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::assets";
constexpr std::string_view kMainPage = "/index.html";

std::string_view path_part(std::string_view path) { return path.substr(0, path.find_first_of("?#")); }

} // namespace

AssetTable::AssetTable(std::span<PackedAsset const> assets)
{
    // Keys and pointers refer into the caller's data, which must outlive the table. Of two entries
    // with the same key the first stays.
    for (auto const& asset : assets)
        m_assets.emplace(asset.key, &asset);
}

std::optional<std::string> AssetTable::read(std::string_view key) const
{
    auto const found = m_assets.find(key);
    if (found == m_assets.end())
        return std::nullopt;
    auto const& asset = *found->second;
    std::string bytes(asset.size, '\0');
    // Brotli takes this as the room available and overwrites it with the number of bytes produced,
    // so a stream that comes out short is caught below as well.
    std::size_t size = bytes.size();
    auto const result = BrotliDecoderDecompress(asset.compressed.size(), asset.compressed.data(), &size,
                                                reinterpret_cast<uint8_t*>(bytes.data()));
    // The table is generated and checked at build time; a stream that does not
    // decode means the executable itself is damaged.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.size)
        fatal_fault::panic("damaged embedded asset " + std::string(key));
    return bytes;
}

std::optional<ServedAsset> AssetTable::serve(std::string_view request_path) const
{
    auto const key = key_for_request_path(request_path);
    // For /settings these are /settings, /settings.html, /settings/index.html and /index.html. The
    // content type follows the candidate that matched, so a hit on the second goes out as
    // text/html.
    std::array<std::string, 4> const candidates { key, key + ".html", key + "/index.html", std::string(kMainPage) };
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        auto bytes = read(candidates[i]);
        if (!bytes)
            continue;
        if (i > 0)
            logging::debug(kTarget, "asset " + key + " answered with " + candidates[i]);
        return ServedAsset { candidates[i], std::string(content_type_for(candidates[i])), std::move(*bytes) };
    }
    return std::nullopt;
}

std::string key_for_request_path(std::string_view path)
{
    // Dots are judged after decoding, so %2e%2e climbs like a plain pair. /a/./b/../c?x=1 gives
    // /a/c, /../x gives /x, and a path that does not parse gives the key /.
    auto const parsed = boost::urls::parse_path(path_part(path));
    std::vector<std::string> segments;
    if (parsed) {
        for (auto const& encoded : *parsed) {
            auto segment = encoded.decode();
            if (segment.empty() || segment == ".")
                continue;
            if (segment == "..") {
                if (!segments.empty())
                    segments.pop_back();
                continue;
            }
            segments.push_back(std::move(segment));
        }
    }
    std::string key;
    for (auto const& segment : segments)
        key += "/" + segment;
    return key.empty() ? "/" : key;
}

std::string content_security_policy(std::string_view extra_script_source)
{
    std::string script_sources = "'self'";
    // The source is inserted as it stands, so a hash must come with its own single quotes.
    if (!extra_script_source.empty())
        script_sources += fmt::format(" {}", extra_script_source);
    return fmt::format(
        "default-src 'self'; script-src {}; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
        "font-src 'self'; media-src 'self'; connect-src 'self'; object-src 'none'; frame-src 'none'; "
        "base-uri 'none'; form-action 'none'",
        script_sources);
}

std::string_view content_type_for(std::string_view key)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes { {
        { ".html", "text/html" },
        { ".js", "text/javascript" },
        { ".mjs", "text/javascript" },
        { ".css", "text/css" },
        { ".json", "application/json" },
        { ".svg", "image/svg+xml" },
        { ".ico", "image/vnd.microsoft.icon" },
        { ".png", "image/png" },
        { ".webp", "image/webp" },
        { ".ttf", "font/ttf" },
        { ".otf", "font/otf" },
        { ".woff2", "font/woff2" },
        { ".mp3", "audio/mpeg" },
        { ".wav", "audio/wav" },
    } };
    for (auto const& [extension, type] : kTypes) {
        if (key.ends_with(extension))
            return type;
    }
    return "application/octet-stream";
}

} // namespace quorbel::assets
