#pragma once

#include "updater/signature.hpp"
#include "updater/updater_settings.hpp"

#include <boost/url/url.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::updater {

// Filled into the endpoint's "{{target}}", "{{arch}}" and "{{current_version}}".
std::string_view target_name();
std::string_view arch_name();
std::string_view current_version();

// Called per received piece of the package with its length and the size the
// server announced, if any.
using ChunkCallback = std::function<void(std::size_t chunk_length, std::optional<std::uint64_t> announced_total)>;
using DownloadEndCallback = std::function<void()>;

// An update the server offers: newer than the running version, with a package
// for this target.
class Update {
public:
    std::string const& version() const { return m_version; }
    std::optional<std::string> const& notes() const { return m_notes; }

    // Downloads the package beside the install tree, verifies its signature
    // and only then unpacks it there and swaps it with the install tree. Any
    // failure leaves the install tree as it was and removes what was staged.
    std::expected<void, std::string> download_and_install(ChunkCallback const& on_chunk,
                                                          DownloadEndCallback const& on_download_end) const;

private:
    friend class Updater;
    std::string m_version;
    std::optional<std::string> m_notes;
    boost::urls::url m_package_url;
    std::string m_signature;
    PublicKey m_key;
    std::expected<std::filesystem::path, std::string> m_install_dir;
};

// Removes what interrupted updates left beside the install tree (their
// staging folders); the install tree itself is never touched.
void remove_interrupted_updates(std::filesystem::path const& install_dir);

class Updater {
public:
    // Asks the endpoint. No value when the server offers nothing (204) or
    // nothing newer than the running version.
    std::expected<std::optional<Update>, std::string> check() const;

private:
    friend class UpdaterBuilder;
    boost::urls::url m_endpoint;
    PublicKey m_key;
    std::expected<std::filesystem::path, std::string> m_install_dir;
};

class UpdaterBuilder {
public:
    UpdaterBuilder(Settings settings, std::expected<std::filesystem::path, std::string> install_dir);

    // The updater asks exactly one endpoint, an https address.
    std::expected<void, std::string> endpoints(std::vector<boost::urls::url> list);
    std::expected<Updater, std::string> build() const;

private:
    Settings m_settings;
    std::expected<std::filesystem::path, std::string> m_install_dir;
    std::optional<boost::urls::url> m_endpoint;
};

} // namespace quorbel::updater
