#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorbel::assets {

// One file of a table built by the asset packer: its key ("/index.html"), its
// size and its bytes as one standalone Brotli stream.
struct PackedAsset {
    std::string_view key;
    std::size_t size;
    std::span<unsigned char const> compressed;
};

struct ServedAsset {
    std::string key;
    std::string content_type;
    std::string bytes;
};

// The embedded front-end files, looked up exactly (case-sensitive).
class AssetTable {
public:
    explicit AssetTable(std::span<PackedAsset const> assets);

    // The decompressed bytes of exactly this key.
    std::optional<std::string> read(std::string_view key) const;

    // Answers a request path: the path itself, then with ".html", then with
    // "/index.html", then "/index.html". Empty only when the table lacks the
    // main page too.
    std::optional<ServedAsset> serve(std::string_view request_path) const;

private:
    std::map<std::string_view, PackedAsset const*, std::less<>> m_assets;
};

// The key a request path names: percent-decoded, "." and empty segments
// dropped and ".." segments applied, those that climb above the root dropped.
// A query or fragment is ignored.
std::string key_for_request_path(std::string_view path);

std::string_view content_type_for(std::string_view key);

// The Content-Security-Policy of every page: scripts, styles, images, fonts,
// sounds and connections come from the program's own origin only (styles may
// also sit inline, images may also be data: and blob: addresses).
// `extra_script_source` admits one more script source, such as the hash of a
// script the serving host puts into the page.
std::string content_security_policy(std::string_view extra_script_source = {});

// The tables the build generates (one library each).
std::span<PackedAsset const> frontend_assets();
std::span<PackedAsset const> shell_resources();

} // namespace quorbel::assets
