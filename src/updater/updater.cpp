/*
 * Asks one HTTPS endpoint for a newer release, and downloads, verifies and installs it.
 * UpdaterBuilder turns settings into an Updater, whose check() returns an Update carrying all that
 * the installation needs. The signed comment is verified and judged before the package is
 * requested, and its size then bounds the download. The work happens in a staging directory beside
 * the install tree, which is replaced in one swap at the end, so a failure before that leaves the
 * running release in place.
 */
#include "updater/updater.hpp"

#include "ground/errors.hpp"
#include "updater/https_client.hpp"
#include "updater/package_installer.hpp"

#include <boost/url/parse.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <unistd.h>

#ifndef QUORBEL_VERSION
#error "QUORBEL_VERSION must name the program's version"
#endif

namespace quorbel::updater {

namespace {

using Outcome = std::expected<void, std::string>;
using Version = std::array<std::uint64_t, 3>;

// Bounds the memory the JSON answer can take, since it is collected whole before it is parsed.
constexpr std::size_t kLargestAnswerBytes = 1024 * 1024;
constexpr std::string_view kExecutable = "bin/quorbel";
// The signing time of the newest release installed, kept with the tree it
// came in, so that an older signed release cannot come back after it.
constexpr std::string_view kSignedAtRecord = "share/quorbel/update-signed-at";
// Far above any real release; a package signed larger is refused unfetched.
constexpr std::uint64_t kLargestPackageBytes = std::uint64_t { 1 } << 30;
// Separate from the package limit because a small compressed archive can expand to far more.
constexpr std::uint64_t kLargestUnpackedBytes = std::uint64_t { 4 } << 30;
constexpr auto kAnswerDeadline = std::chrono::seconds(60);
// A download may take this long to start and then go no slower than this.
constexpr auto kDownloadStartTime = std::chrono::seconds(60);
constexpr std::uint64_t kSlowestBytesPerSecond = 64 * 1024;

// What the publisher signed into the trusted comment: "key:value" fields
// separated by tabs or blanks, naming the release the package holds.
struct SignedRelease {
    // Compared as text with the offered version, and then parsed to compare it with the running
    // one.
    std::string version;
    std::string target;
    std::string arch;
    // Bytes of the compressed package, not of the unpacked tree. It fixes the exact download
    // length and the deadline.
    std::uint64_t size { 0 };
    // Taken from the "timestamp" field and compared with the value recorded for the installed
    // release.
    std::uint64_t signed_at { 0 };
};

// Accepts nothing but decimal digits that fit 64 bits. from_chars takes no sign or leading blank
// for an unsigned value and reports overflow, and the comparison with the end refuses trailing
// text such as "12a".
std::optional<std::uint64_t> parse_count(std::string_view digits)
{
    std::uint64_t value = 0;
    auto const [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || rest != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// Only MAJOR.MINOR.PATCH: the server names plain releases.
std::optional<Version> parse_version(std::string_view text)
{
    Version version {};
    for (std::size_t part = 0; part < version.size(); ++part) {
        auto const end = part + 1 < version.size() ? text.find('.') : text.size();
        if (end == std::string_view::npos)
            return std::nullopt;
        auto const number = parse_count(text.substr(0, end));
        if (!number)
            return std::nullopt;
        version[part] = *number;
        // Steps over the number and its dot. After the last part there is no dot, and std::min
        // keeps the step within the text.
        text.remove_prefix(std::min(text.size(), end + 1));
    }
    return version;
}

// Splits at the first colon, so a value may contain more of them. Words without a colon are
// skipped, and when a key is repeated the first value stays, because emplace does not overwrite.
std::map<std::string, std::string, std::less<>> comment_fields(std::string_view comment)
{
    std::map<std::string, std::string, std::less<>> fields;
    while (!comment.empty()) {
        auto const start = comment.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            break;
        comment.remove_prefix(start);
        // For the last field find_first_of returns npos, and substr then runs to the end of the
        // comment.
        auto const field = comment.substr(0, comment.find_first_of(" \t"));
        comment.remove_prefix(field.size());
        if (auto const colon = field.find(':'); colon != std::string_view::npos)
            fields.emplace(field.substr(0, colon), field.substr(colon + 1));
    }
    return fields;
}

// Takes the five fields it needs and ignores others. The first missing or unreadable one, in the
// order listed below, ends the parse with its name in the message.
std::expected<SignedRelease, std::string> signed_release(std::string_view comment)
{
    auto const fields = comment_fields(comment);
    auto const field = [&](std::string_view key) -> std::expected<std::string, std::string> {
        auto const found = fields.find(key);
        if (found == fields.end())
            return std::unexpected(fmt::format("the package signature names no {} of the release", key));
        return found->second;
    };
    auto const count = [&](std::string_view key) -> std::expected<std::uint64_t, std::string> {
        auto const text = TRY(field(key));
        auto const value = parse_count(text);
        if (!value)
            return std::unexpected(fmt::format("the package signature names an invalid {}: {}", key, text));
        return *value;
    };
    return SignedRelease { .version = TRY(field("version")),
                           .target = TRY(field("target")),
                           .arch = TRY(field("arch")),
                           .size = TRY(count("size")),
                           .signed_at = TRY(count("timestamp")) };
}

// The signed release must be the one offered and confirmed, for this
// program, and newer than the running version: a server cannot hand out an
// older signed package, nor one made for another target.
Outcome check_release(SignedRelease const& release, std::string_view offered_version)
{
    // An exact text match, stricter than comparing numbers: "1.02.0" does not pass for an offered
    // "1.2.0".
    if (release.version != offered_version)
        return std::unexpected(fmt::format("the package is signed as version {}, not as the offered {}",
                                           release.version, offered_version));
    if (release.target != target_name() || release.arch != arch_name())
        return std::unexpected(fmt::format("the package is signed for {}-{}, not for {}-{}", release.target,
                                           release.arch, target_name(), arch_name()));
    auto const signed_version = parse_version(release.version);
    // An equal version is refused too, so the running release is not installed over itself.
    if (!signed_version || *signed_version <= *parse_version(current_version()))
        return std::unexpected(fmt::format("the package's version {} is not newer than the running {}", release.version,
                                           current_version()));
    // Settled before the download, which relies on this size for its length and its deadline.
    if (release.size == 0 || release.size > kLargestPackageBytes)
        return std::unexpected(fmt::format("the package is signed with a size of {} bytes, beyond {}", release.size,
                                           kLargestPackageBytes));
    return {};
}

// Has three outcomes: no value when there is no record, which leaves nothing to compare with; the
// recorded time; or an error when a record cannot be read or parsed.
std::expected<std::optional<std::uint64_t>, std::string> installed_signed_at(std::filesystem::path const& install_dir)
{
    auto const record = install_dir / kSignedAtRecord;
    std::error_code ec;
    // Only a clean "does not exist" counts as having no record. If the lookup itself fails, the
    // code goes on to the read, so that trouble with the file system does not silently turn the
    // replay check off.
    if (!std::filesystem::exists(record, ec) && !ec)
        return std::nullopt;
    std::ifstream input(record);
    std::string text;
    // If the file cannot be opened or is empty, `text` stays empty and parse_count refuses it.
    std::getline(input, text);
    auto const signed_at = parse_count(text);
    if (!signed_at)
        return std::unexpected(
            fmt::format("cannot read when the installed release was signed from {}", record.string()));
    return signed_at;
}

// A release signed before the one installed is refused even when it is newer
// than the running version: a server cannot replay it over a later update.
Outcome check_not_replayed(SignedRelease const& release, std::filesystem::path const& install_dir)
{
    auto const installed = TRY(installed_signed_at(install_dir));
    // An equal time passes, so the same signed release may be installed again as far as this check
    // goes.
    if (installed && release.signed_at < *installed)
        return std::unexpected(fmt::format("the package was signed at {}, before the installed release signed at {}",
                                           release.signed_at, *installed));
    return {};
}

// Writes the decimal number and newline that installed_signed_at reads back after the swap,
// replacing any record the package brought along.
Outcome record_signed_at(std::filesystem::path const& tree, std::uint64_t signed_at)
{
    auto const record = tree / kSignedAtRecord;
    std::error_code ec;
    std::filesystem::create_directories(record.parent_path(), ec);
    std::ofstream output(record, std::ios::trunc);
    // The flush brings out errors, such as a full disk, that would otherwise appear when the
    // stream is destroyed and be lost.
    if (ec || !(output << signed_at << '\n') || !output.flush())
        return std::unexpected(fmt::format("cannot write {}", record.string()));
    return {};
}

std::chrono::steady_clock::time_point download_deadline(std::uint64_t size)
{
    // A package of 64 MiB gets 67108864 / 65536 = 1024 seconds on top of the 60 for starting, 1084
    // in all.
    return std::chrono::steady_clock::now() + kDownloadStartTime + std::chrono::seconds(size / kSlowestBytesPerSecond);
}

// On x86-64, "{{target}}-{{arch}}" becomes "linux-x86_64". Placeholders it does not know are left
// as they are.
std::string with_placeholders_filled(std::string value)
{
    for (auto const& [placeholder, filled] :
         { std::pair { "{{target}}", target_name() }, std::pair { "{{arch}}", arch_name() },
           std::pair { "{{current_version}}", current_version() } }) {
        // The search resumes after the inserted text, so a filled-in value is not scanned again
        // for the same placeholder.
        for (auto at = value.find(placeholder); at != std::string::npos;
             at = value.find(placeholder, at + filled.size()))
            value.replace(at, std::string_view(placeholder).size(), filled);
    }
    return value;
}

// Fills placeholders in query values alone; path and parameter names stay unchanged. The values
// are handled in decoded form, so a placeholder written as %7B%7Btarget%7D%7D is found, and
// assigning them encodes the result again. has_value keeps "?a" distinct from "?a=".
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

// Notes are optional, so a missing member and a JSON null both give no value, while another type
// is an error.
std::expected<std::optional<std::string>, std::string> notes_of(nlohmann::json const& answer)
{
    auto const found = answer.find("notes");
    if (found == answer.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        return std::unexpected(std::string("the update server's answer has notes that are not text"));
    return found->get<std::string>();
}

// Returns a url that owns its text, since the parsed result is just a view into `text` and a
// caller may pass a temporary string.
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
            // Set from the status before it is judged, so that a 204 passes as a success and is
            // told apart from an answer after the request.
            offered = head.status != 204;
            if (head.status == 200 || head.status == 204)
                return {};
            return std::unexpected(fmt::format("the update server answered {}", head.status_text));
        },
        .on_body = [&](std::span<char const> piece) -> Outcome {
            // Tested before appending, so `body` does not grow past the limit.
            if (body.size() + piece.size() > kLargestAnswerBytes)
                return std::unexpected(std::string("the update server's answer is too large"));
            body.append(piece.begin(), piece.end());
            return {};
        },
    };
    TRY(https_get(address, handlers, std::chrono::steady_clock::now() + kAnswerDeadline));
    // Must come before the parse: a 204 carries no body, and empty text is not valid JSON.
    if (!offered)
        return std::nullopt;
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // test turns into an ordinary error.
    auto answer = nlohmann::json::parse(body, nullptr, false);
    if (answer.is_discarded() || !answer.is_object())
        return std::unexpected(std::string("the update server's answer is not a JSON object"));
    return answer;
}

// Shared by the code that creates staging directories and the code that clears leftovers, so both
// agree on the name. For /opt/quorbel it gives ".quorbel.update-".
std::string staging_prefix(std::filesystem::path const& install_dir)
{
    return fmt::format(".{}.update-", install_dir.filename().string());
}

std::expected<std::filesystem::path, std::string> make_staging_dir(std::filesystem::path const& install_dir)
{
    // The directory sits beside the install tree so that both are normally on one file system, as
    // exchange_paths requires. mkdtemp writes the chosen name over the six X's, which is why
    // `pattern` is a modifiable string.
    auto pattern = (install_dir.parent_path() / (staging_prefix(install_dir) + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        return std::unexpected(
            fmt::format("cannot stage the update beside {}: {}", install_dir.string(), std::strerror(errno)));
    return std::filesystem::path(pattern);
}

// Clears the staging directory on every way out. After a successful swap the previous release lies
// in there, so this is also what deletes it. It holds a reference, so the path must outlive it.
struct RemoveTreeOnExit {
    std::filesystem::path const& tree;
    ~RemoveTreeOnExit()
    {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(tree, ec);
    }
};

// Takes exactly the signed size: a server that announces or sends more is cut
// off at once, whatever it sends and however slowly.
Outcome download(boost::urls::url const& address, std::filesystem::path const& file, ChunkCallback const& on_chunk,
                 std::uint64_t signed_size)
{
    std::ofstream output(file, std::ios::binary);
    std::optional<std::uint64_t> announced;
    std::uint64_t received = 0;
    auto const wrong_size = [&](std::uint64_t size) {
        return std::unexpected(fmt::format("the package has {} bytes or more, not its signed {}", size, signed_size));
    };
    FetchHandlers const handlers {
        .on_head = [&](ResponseHead const& head) -> Outcome {
            if (head.status != 200)
                return std::unexpected(fmt::format("Download request failed with status: {}", head.status_text));
            // A server may leave the length out; the count kept in on_body then enforces the size
            // alone.
            if (head.content_length && *head.content_length != signed_size)
                return wrong_size(*head.content_length);
            announced = head.content_length;
            return {};
        },
        .on_body = [&](std::span<char const> piece) -> Outcome {
            // `received` never exceeds `signed_size`, so the subtraction cannot wrap. The test
            // precedes the write, which keeps surplus bytes off the disk.
            if (piece.size() > signed_size - received)
                return wrong_size(received + piece.size());
            received += piece.size();
            if (!output.write(piece.data(), static_cast<std::streamsize>(piece.size())))
                return std::unexpected(fmt::format("cannot write the package to {}", file.string()));
            // Passes the size of this piece, not the running total. `announced` is empty when the
            // server gave no length.
            on_chunk(piece.size(), announced);
            return {};
        },
    };
    TRY(https_get(address, handlers, download_deadline(signed_size)));
    // on_body stops a package that is too long; this catches one that ended early.
    if (received != signed_size)
        return std::unexpected(fmt::format("the package has {} bytes, not its signed {}", received, signed_size));
    // verify_file opens the file anew by its name, so buffered bytes must be written out and a
    // failure to do so reported here.
    if (!output.flush())
        return std::unexpected(fmt::format("cannot write the package to {}", file.string()));
    return {};
}

// The program itself, not a link that could lead anywhere.
Outcome check_holds_program(std::filesystem::path const& tree)
{
    std::error_code ec;
    // symlink_status does not follow a link at bin/quorbel itself, so such a link shows up as a
    // link and fails the test for a regular file.
    auto const status = std::filesystem::symlink_status(tree / kExecutable, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return std::unexpected(fmt::format("the package holds no {}", kExecutable));
    if (status.type() != std::filesystem::file_type::regular
        || (status.permissions() & std::filesystem::perms::owner_exec) == std::filesystem::perms::none)
        return std::unexpected(fmt::format("the package's {} is not an executable file", kExecutable));
    return {};
}

// Writes everything of the file system holding `path` to disk: before the
// swap so that the new tree is whole on disk when its name changes, after it
// so that the change itself survives a power cut.
Outcome sync_file_system(std::filesystem::path const& path)
{
    // syncfs works on the file system behind a descriptor, and opening the directory provides one.
    // With O_DIRECTORY, `path` has to name a directory.
    int const descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool const synced = descriptor >= 0 && ::syncfs(descriptor) == 0;
    if (descriptor >= 0)
        ::close(descriptor);
    if (!synced)
        return std::unexpected(fmt::format("cannot write {} to disk: {}", path.string(), std::strerror(errno)));
    return {};
}

// Does the last checks and preparations on the new tree, then swaps it in. Whatever can refuse the
// update has to come before exchange_paths, while the installed tree is still untouched.
Outcome put_in_place(std::filesystem::path const& tree, std::filesystem::path const& install_dir,
                     std::uint64_t signed_at)
{
    TRY(check_holds_program(tree));
    // Comes before the tree comparison because it creates share/quorbel in the new tree. An
    // installed tree that already has that folder would otherwise fail the comparison if the
    // package did not bring it.
    TRY(record_signed_at(tree, signed_at));
    TRY(check_replaces_own_tree(install_dir, tree));
    std::error_code ec;
    // The staged root was made with default permissions, so it takes over those of the installed
    // root before it gets that name.
    std::filesystem::permissions(tree, std::filesystem::status(install_dir, ec).permissions(), ec);
    TRY(sync_file_system(tree));
    // From here on `tree` names the previous release and `install_dir` the new one.
    TRY(exchange_paths(tree, install_dir));
    // Syncs through the parent, whose entries the swap changed. An error from this step arrives
    // when the new release is already in place.
    return sync_file_system(install_dir.parent_path());
}

} // namespace

// This name and arch_name() have to match the server's "platforms" keys and the fields signed into
// the package, or updates are refused.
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

// Must have the plain MAJOR.MINOR.PATCH form, because check_release and Updater::check use its
// parsed value directly.
std::string_view current_version() { return QUORBEL_VERSION; }

// The order carries the guarantees: the signed comment is verified before its fields are used, the
// release is judged before anything is fetched, and the package is verified before it is unpacked.
std::expected<void, std::string> Update::download_and_install(ChunkCallback const& on_chunk,
                                                              DownloadEndCallback const& on_download_end) const
{
    auto const signature = TRY(parse_signature(m_signature));
    TRY(verify_trusted_comment(signature, m_key));
    auto const release = TRY(signed_release(signature.trusted_comment));
    TRY(check_release(release, m_version));
    // The install directory may be held as an error. It surfaces here, which lets check() still
    // report a new release when the location is unknown.
    auto const located = TRY(m_install_dir);
    std::error_code ec;
    // Resolves symbolic links, so that staging happens beside the real directory and the swap
    // replaces that directory instead of a link to it.
    auto const install_dir = std::filesystem::canonical(located, ec);
    if (ec)
        return std::unexpected(fmt::format("cannot find the install tree {}: {}", located.string(), ec.message()));
    TRY(check_not_replayed(release, install_dir));
    auto const staging = TRY(make_staging_dir(install_dir));
    RemoveTreeOnExit const cleanup { staging };
    auto const package = staging / "package.tar.gz";
    TRY(download(m_package_url, package, on_chunk, release.size));
    // Called once the full signed size has arrived, before verification, so it does not mean that
    // the package was accepted.
    on_download_end();
    // Must precede unpacking, so that the archive reader is given nothing but content signed with
    // the configured key.
    TRY(verify_file(package, signature, m_key));
    // A folder of its own keeps the package file out of the tree that gets installed, and gives
    // unpack_package the empty directory it needs.
    auto const tree = staging / "tree";
    std::filesystem::create_directory(tree, ec);
    if (ec)
        return std::unexpected(fmt::format("cannot stage the update in {}: {}", tree.string(), ec.message()));
    TRY(unpack_package(package, tree, kLargestUnpackedBytes));
    return put_in_place(tree, install_dir, release.signed_at);
}

// Goes by name alone, so it must not run while an update is in progress, whose staging directory
// would match as well. Leftovers are found when `install_dir` has the same parent and last name as
// the resolved path used for staging.
void remove_interrupted_updates(std::filesystem::path const& install_dir)
{
    auto const prefix = staging_prefix(install_dir);
    std::error_code ec;
    for (auto const& entry : std::filesystem::directory_iterator(install_dir.parent_path(), ec)) {
        auto const name = entry.path().filename().string();
        // The 6 is the length of the suffix from mkdtemp. is_directory follows symbolic links, so
        // links are ruled out separately.
        if (name.starts_with(prefix) && name.size() == prefix.size() + 6 && entry.is_directory(ec)
            && !entry.is_symlink(ec))
            std::filesystem::remove_all(entry.path(), ec);
    }
}

// No value means that there is nothing newer: the server answered 204, or it named a version equal
// to or below the running one. An answer that lacks a needed part is an error instead.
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
    // The tests build on each other: contains() needs an object, and operator[] on a constant JSON
    // value requires the key to exist.
    if (platforms == answer->end() || !platforms->is_object() || !platforms->contains(platform_key)
        || !(*platforms)[platform_key].is_object()) {
        return std::unexpected(fmt::format("the update server offers no package for {}", platform_key));
    }
    auto const& platform = (*platforms)[platform_key];
    Update update;
    update.m_version = std::move(version);
    update.m_notes = TRY(notes_of(*answer));
    update.m_package_url = TRY(https_address(TRY(text_member(platform, "url")), "package address"));
    // Taken as plain text here. Whether it parses and verifies is settled in download_and_install.
    update.m_signature = TRY(text_member(platform, "signature"));
    update.m_key = m_key;
    update.m_install_dir = m_install_dir;
    return update;
}

// `install_dir` may carry an error, which is kept and passed along instead of being raised here.
UpdaterBuilder::UpdaterBuilder(Settings settings, std::expected<std::filesystem::path, std::string> install_dir)
    : m_settings(std::move(settings))
    , m_install_dir(std::move(install_dir))
{
}

// On refusal the endpoint set earlier, if there is one, stays as it was.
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
    // Parsed now so that a bad key in the settings is reported before a request is made.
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
