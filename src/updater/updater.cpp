#include "updater/updater.hpp"

#include "ground/errors.hpp"
#include "updater/https_client.hpp"
#include "updater/package_installer.hpp"

#include <boost/url/parse.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>

#ifndef QUORBEL_VERSION
#error "QUORBEL_VERSION must name the program's version"
#endif

namespace quorbel::updater {

namespace {

using Outcome = std::expected<void, std::string>;
using Version = std::array<std::uint64_t, 3>;

constexpr std::size_t kLargestAnswerBytes = 1024 * 1024;
constexpr std::string_view kExecutable = "bin/quorbel";

// Only MAJOR.MINOR.PATCH: the server names plain releases.
std::optional<Version> parse_version(std::string_view text)
{
    Version version {};
    for (std::size_t part = 0; part < version.size(); ++part) {
        auto const end = part + 1 < version.size() ? text.find('.') : text.size();
        if (end == std::string_view::npos)
            return std::nullopt;
        auto const digits = text.substr(0, end);
        auto const [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), version[part]);
        if (digits.empty() || error != std::errc() || rest != digits.data() + digits.size())
            return std::nullopt;
        text.remove_prefix(std::min(text.size(), end + 1));
    }
    return version;
}

std::string with_placeholders_filled(std::string value)
{
    for (auto const& [placeholder, filled] : { std::pair { "{{target}}", target_name() },
                                               std::pair { "{{arch}}", arch_name() },
                                               std::pair { "{{current_version}}", current_version() } }) {
        for (auto at = value.find(placeholder); at != std::string::npos; at = value.find(placeholder, at + filled.size()))
            value.replace(at, std::string_view(placeholder).size(), filled);
    }
    return value;
}

boost::urls::url request_address(boost::urls::url_view endpoint)
{
    std::vector<boost::urls::param> params;
    for (auto const& param : endpoint.params())
        params.emplace_back(param.key, with_placeholders_filled(param.value), param.has_value);
    boost::urls::url address(endpoint);
    address.params().assign(params.begin(), params.end());
    return address;
}

std::expected<std::string, std::string> text_member(nlohmann::json const& object, std::string_view key)
{
    auto const found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::unexpected(fmt::format("the update server's answer has no text \"{}\"", key));
    return found->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> notes_of(nlohmann::json const& answer)
{
    auto const found = answer.find("notes");
    if (found == answer.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        return std::unexpected(std::string("the update server's answer has notes that are not text"));
    return found->get<std::string>();
}

std::expected<boost::urls::url, std::string> https_address(std::string_view text, std::string_view what)
{
    auto const parsed = boost::urls::parse_absolute_uri(text);
    if (!parsed)
        return std::unexpected(fmt::format("the {} is not a valid address: {}", what, parsed.error().message()));
    if (parsed->scheme_id() != boost::urls::scheme::https)
        return std::unexpected(fmt::format("the {} is not an https address: {}", what, text));
    return boost::urls::url(*parsed);
}

// The server's answer, or no value for its "no update" (204).
std::expected<std::optional<nlohmann::json>, std::string> fetch_answer(boost::urls::url const& address)
{
    bool offered = true;
    std::string body;
    FetchHandlers const handlers {
        .on_head = [&](ResponseHead const& head) -> Outcome {
            offered = head.status != 204;
            if (head.status == 200 || head.status == 204)
                return {};
            return std::unexpected(fmt::format("the update server answered {}", head.status_text));
        },
        .on_body = [&](std::span<char const> piece) -> Outcome {
            if (body.size() + piece.size() > kLargestAnswerBytes)
                return std::unexpected(std::string("the update server's answer is too large"));
            body.append(piece.begin(), piece.end());
            return {};
        },
    };
    TRY(https_get(address, handlers));
    if (!offered)
        return std::nullopt;
    auto answer = nlohmann::json::parse(body, nullptr, false);
    if (answer.is_discarded() || !answer.is_object())
        return std::unexpected(std::string("the update server's answer is not a JSON object"));
    return answer;
}

std::expected<std::filesystem::path, std::string> make_staging_dir(std::filesystem::path const& install_dir)
{
    auto pattern = (install_dir.parent_path() / fmt::format(".{}.update-XXXXXX", install_dir.filename().string())).string();
    if (!mkdtemp(pattern.data()))
        return std::unexpected(fmt::format("cannot stage the update beside {}: {}", install_dir.string(), std::strerror(errno)));
    return std::filesystem::path(pattern);
}

struct RemoveTreeOnExit {
    std::filesystem::path const& tree;
    ~RemoveTreeOnExit()
    {
        std::error_code ec;
        std::filesystem::remove_all(tree, ec);
    }
};

Outcome download(boost::urls::url const& address, std::filesystem::path const& file, ChunkCallback const& on_chunk)
{
    std::ofstream output(file, std::ios::binary);
    std::optional<std::uint64_t> announced;
    FetchHandlers const handlers {
        .on_head = [&](ResponseHead const& head) -> Outcome {
            if (head.status != 200)
                return std::unexpected(fmt::format("Download request failed with status: {}", head.status_text));
            announced = head.content_length;
            return {};
        },
        .on_body = [&](std::span<char const> piece) -> Outcome {
            if (!output.write(piece.data(), static_cast<std::streamsize>(piece.size())))
                return std::unexpected(fmt::format("cannot write the package to {}", file.string()));
            on_chunk(piece.size(), announced);
            return {};
        },
    };
    TRY(https_get(address, handlers));
    if (!output.flush())
        return std::unexpected(fmt::format("cannot write the package to {}", file.string()));
    return {};
}

Outcome check_holds_program(std::filesystem::path const& tree)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(tree / kExecutable, ec))
        return std::unexpected(fmt::format("the package holds no {}", kExecutable));
    return {};
}

Outcome put_in_place(std::filesystem::path const& tree, std::filesystem::path const& install_dir)
{
    TRY(check_holds_program(tree));
    TRY(check_replaces_own_tree(install_dir, tree));
    std::error_code ec;
    std::filesystem::permissions(tree, std::filesystem::status(install_dir, ec).permissions(), ec);
    return exchange_paths(tree, install_dir);
}

} // namespace

std::string_view target_name() { return "linux"; }

std::string_view arch_name()
{
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#else
#error "no update target name for this processor"
#endif
}

std::string_view current_version() { return QUORBEL_VERSION; }

std::expected<void, std::string> Update::download_and_install(ChunkCallback const& on_chunk,
                                                              DownloadEndCallback const& on_download_end) const
{
    auto const signature = TRY(parse_signature(m_signature));
    auto const located = TRY(m_install_dir);
    std::error_code ec;
    auto const install_dir = std::filesystem::canonical(located, ec);
    if (ec)
        return std::unexpected(fmt::format("cannot find the install tree {}: {}", located.string(), ec.message()));
    auto const staging = TRY(make_staging_dir(install_dir));
    RemoveTreeOnExit const cleanup { staging };
    auto const package = staging / "package.tar.gz";
    TRY(download(m_package_url, package, on_chunk));
    on_download_end();
    TRY(verify_file(package, signature, m_key));
    auto const tree = staging / "tree";
    std::filesystem::create_directory(tree, ec);
    if (ec)
        return std::unexpected(fmt::format("cannot stage the update in {}: {}", tree.string(), ec.message()));
    TRY(unpack_package(package, tree));
    return put_in_place(tree, install_dir);
}

std::expected<std::optional<Update>, std::string> Updater::check() const
{
    auto const answer = TRY(fetch_answer(request_address(m_endpoint)));
    if (!answer)
        return std::nullopt;
    auto version = TRY(text_member(*answer, "version"));
    auto const offered = parse_version(version);
    if (!offered)
        return std::unexpected(fmt::format("the update server offers an invalid version: {}", version));
    if (*offered <= *parse_version(current_version()))
        return std::nullopt;
    auto const platform_key = fmt::format("{}-{}", target_name(), arch_name());
    auto const platforms = answer->find("platforms");
    if (platforms == answer->end() || !platforms->is_object() || !platforms->contains(platform_key)
        || !(*platforms)[platform_key].is_object()) {
        return std::unexpected(fmt::format("the update server offers no package for {}", platform_key));
    }
    auto const& platform = (*platforms)[platform_key];
    Update update;
    update.m_version = std::move(version);
    update.m_notes = TRY(notes_of(*answer));
    update.m_package_url = TRY(https_address(TRY(text_member(platform, "url")), "package address"));
    update.m_signature = TRY(text_member(platform, "signature"));
    update.m_key = m_key;
    update.m_install_dir = m_install_dir;
    return update;
}

UpdaterBuilder::UpdaterBuilder(Settings settings, std::expected<std::filesystem::path, std::string> install_dir)
    : m_settings(std::move(settings))
    , m_install_dir(std::move(install_dir))
{
}

std::expected<void, std::string> UpdaterBuilder::endpoints(std::vector<boost::urls::url> list)
{
    if (list.size() != 1)
        return std::unexpected(std::string("the updater asks exactly one endpoint"));
    if (list.front().scheme_id() != boost::urls::scheme::https)
        return std::unexpected(fmt::format("the endpoint is not an https address: {}", list.front().buffer()));
    m_endpoint = std::move(list.front());
    return {};
}

std::expected<Updater, std::string> UpdaterBuilder::build() const
{
    if (!m_settings.active)
        return std::unexpected(std::string("the updater is not active"));
    if (!m_endpoint)
        return std::unexpected(std::string("the updater has no endpoint"));
    auto key = parse_public_key(m_settings.pubkey);
    if (!key)
        return std::unexpected("the configured public key is not valid: " + key.error());
    Updater updater;
    updater.m_endpoint = *m_endpoint;
    updater.m_key = *key;
    updater.m_install_dir = m_install_dir;
    return updater;
}

} // namespace quorbel::updater
