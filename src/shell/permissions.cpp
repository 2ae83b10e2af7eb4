/*
 * Decides whether a window may run a plug-in operation and which paths and addresses it may use.
 * The grant check needs both a table entry and a known window label. The same table feeds
 * FileScope, whose constructor turns scope entries into a base directory plus a glob; a requested
 * path is put in canonical form, then compared with those patterns and with what the user picked.
 * Picks arrive later and are kept under a mutex, while the patterns stay fixed after construction.
 * The two opener checks use no FileScope state.
 */
#include "shell/permissions.hpp"

#include <boost/url/grammar/ci_string.hpp>
#include <boost/url/parse.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <span>

namespace quorbel::shell {

namespace {

// An empty `scope` adds no paths, so such an operation has just the global scope and the user's
// picks. The views point at constants that live as long as the program, which lets FileScope keep
// `operation` without a copy.
struct Grant {
    std::string_view operation;
    // Paths accepted beyond the file plug-in's global scope.
    std::span<std::string_view const> scope;
};

constexpr std::array<std::string_view, 4> kGlobalFileScope { "$APPDATA", "$APPDATA/**", "$RESOURCE", "$RESOURCE/**" };
constexpr std::array<std::string_view, 1> kRemoveScope { "$APPDATA/quorbel.db" };
constexpr std::array<std::string_view, 1> kExistsScope { "$RESOURCE/**" };
constexpr std::array<std::string_view, 1> kReadTextScope { "$RESOURCE/resources/**" };

// Every plug-in operation that pages may call, all granted to the same
// windows; anything else is refused.
constexpr std::array<Grant, 29> kGrants { {
    { "dialog.message", {} },
    { "dialog.ask", {} },
    { "dialog.confirm", {} },
    { "dialog.prompt", {} },
    { "dialog.open", {} },
    { "dialog.save", {} },
    { "fs.read_text_file", kReadTextScope },
    { "fs.write_text_file", {} },
    { "fs.read_file", {} },
    { "fs.copy_file", {} },
    { "fs.remove", kRemoveScope },
    { "fs.exists", kExistsScope },
    { "opener.open_path", {} },
    { "opener.open_url", {} },
    { "process.exit", {} },
    { "process.restart", {} },
    { "event.listen", {} },
    { "event.unlisten", {} },
    { "event.emit", {} },
    { "event.emit_to", {} },
    { "path.app_data_dir", {} },
    { "path.join", {} },
    { "window.create", {} },
    { "window.get_by_label", {} },
    { "window.close", {} },
    { "window.center", {} },
    { "window.focus", {} },
    { "window.print", {} },
    { "window.end_print", {} },
} };

constexpr std::array<std::string_view, 4> kOpenUrlScope { "mailto:*", "tel:*", "http://*", "https://*" };

// Null means the operation is not in the table; otherwise the pointer stays valid, as the table is
// static.
Grant const* find_grant(std::string_view operation)
{
    auto const found = std::ranges::find(kGrants, operation, &Grant::operation);
    return found == kGrants.end() ? nullptr : &*found;
}

FileScope::Pattern expand(std::string_view entry, ScopeRoots const& roots)
{
    auto const expand_root = [&](std::string_view variable,
                                 std::filesystem::path const& root) -> std::optional<FileScope::Pattern> {
        if (!entry.starts_with(variable))
            return std::nullopt;
        // The variable must end at a slash or at the end of the entry, so "$APPDATAX/a" is not
        // read as "$APPDATA".
        auto rest = entry.substr(variable.size());
        if (!rest.empty() && rest.front() != '/')
            return std::nullopt;
        // A slash left in front would become a component of its own and never match the relative
        // paths from `inside`.
        if (!rest.empty())
            rest.remove_prefix(1);
        // Requested paths are compared with their links resolved, so the root needs the same form;
        // a root reached through a symbolic link would otherwise match nothing.
        std::error_code ec;
        return FileScope::Pattern { std::filesystem::weakly_canonical(root, ec), std::string(rest) };
    };
    if (auto pattern = expand_root("$APPDATA", roots.app_data))
        return *pattern;
    if (auto pattern = expand_root("$RESOURCE", roots.resource))
        return *pattern;
    return FileScope::Pattern { "/", std::string(entry.substr(entry.starts_with('/') ? 1 : 0)) };
}

// "*" in a component matches any run of characters but "/".
bool component_matches(std::string_view glob, std::string_view text)
{
    if (glob.empty())
        return text.empty();
    if (glob.front() == '*') {
        // The star may take nothing or the whole rest, hence `<=`. For "a*c" against "abc" it
        // first tries "bc", then succeeds with "c".
        for (std::size_t skip = 0; skip <= text.size(); ++skip) {
            if (component_matches(glob.substr(1), text.substr(skip)))
                return true;
        }
        return false;
    }
    return !text.empty() && glob.front() == text.front() && component_matches(glob.substr(1), text.substr(1));
}

bool components_match(std::span<std::string const> glob, std::span<std::string const> path)
{
    if (glob.empty())
        return path.empty();
    if (glob.front() == "**") {
        for (std::size_t skip = 0; skip <= path.size(); ++skip) {
            if (components_match(glob.subspan(1), path.subspan(skip)))
                return true;
        }
        return false;
    }
    return !path.empty() && component_matches(glob.front(), path.front())
        && components_match(glob.subspan(1), path.subspan(1));
}

// A trailing slash yields an empty last part, dropped here along with ".", so "a/./b/" and "a/b"
// compare equal.
std::vector<std::string> components(std::filesystem::path const& path)
{
    std::vector<std::string> parts;
    for (auto const& part : path) {
        if (!part.empty() && part != ".")
            parts.push_back(part.string());
    }
    return parts;
}

// The path below `base`, or nothing when it is not inside (or equal to) it.
std::optional<std::filesystem::path> inside(std::filesystem::path const& path, std::filesystem::path const& base)
{
    // Comparing by component rather than by text keeps "/data/app2" out of "/data/app". A base
    // written with a trailing slash ends in an empty component, which the test below tolerates.
    auto const [base_end, path_end] = std::ranges::mismatch(base, path);
    if (base_end != base.end() && !(std::next(base_end) == base.end() && base_end->empty()))
        return std::nullopt;
    std::filesystem::path relative;
    for (auto part = path_end; part != path.end(); ++part)
        relative /= *part;
    return relative;
}

// Only absolute paths without NUL bytes are considered at all: the system
// calls would cut such a path short of what was checked.
std::optional<std::filesystem::path> canonical_form(std::string_view path)
{
    if (path.find('\0') != std::string_view::npos || !path.starts_with('/'))
        return std::nullopt;
    std::error_code ec;
    // The weak form also accepts a path whose last parts do not exist yet, as for a file about to
    // be written. Links are resolved in the part that exists, and ".." is removed from the rest.
    auto canonical = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
    if (ec)
        return std::nullopt;
    return canonical;
}

// Just the part below the base meets the glob, so a "*" in the name of a root directory has no
// special meaning.
bool pattern_admits(FileScope::Pattern const& pattern, std::filesystem::path const& canonical)
{
    auto const relative = inside(canonical, pattern.base);
    return relative && glob_matches_path(pattern.glob, *relative);
}

// The pages build mail links with a subject and a body at most; any other
// header (attach, cc, bcc, to) came with an address from outside.
bool is_built_mail_query(boost::urls::url_view url)
{
    if (!boost::urls::grammar::ci_is_equal(url.scheme(), std::string_view("mailto")))
        return true;
    // Keys are compared after percent-decoding, so "%63c" is seen as "cc" and refused. A link
    // without a query passes.
    return std::ranges::all_of(url.params(), [](boost::urls::param_view const& param) {
        return param.key == "subject" || param.key == "body";
    });
}

// Understands a star at the end of the glob and nothing more: "tel:*" is a prefix test, while a
// glob with text after its star matches no address.
bool url_matches(std::string_view glob, std::string_view text)
{
    auto const star = glob.find('*');
    if (star == std::string_view::npos)
        return glob == text;
    return text.starts_with(glob.substr(0, star)) && glob.substr(star + 1).empty();
}

} // namespace

std::expected<void, std::string> check_grant(std::string_view operation, std::string_view label)
{
    if (find_grant(operation) && std::ranges::find(kGrantedWindows, label) != kGrantedWindows.end())
        return {};
    return std::unexpected(fmt::format("{} not allowed on window \"{}\"", operation, label));
}

bool glob_matches_path(std::string_view glob, std::filesystem::path const& relative)
{
    auto const glob_parts = components(std::filesystem::path(glob));
    auto const path_parts = components(relative);
    return components_match(glob_parts, path_parts);
}

// An empty owner marks a pattern that holds for all operations; the others apply just to the
// operation named.
FileScope::FileScope(ScopeRoots const& roots)
{
    for (auto const entry : kGlobalFileScope)
        m_patterns.emplace_back(std::string_view(), expand(entry, roots));
    for (auto const& grant : kGrants) {
        for (auto const entry : grant.scope)
            m_patterns.emplace_back(grant.operation, expand(entry, roots));
    }
}

// Does not look at the window, which is the task of `check_grant`. Callers get the canonical path
// back, the form that was compared, while a refusal quotes the path as given.
std::expected<std::filesystem::path, std::string> FileScope::check(std::string_view operation,
                                                                   std::string_view path) const
{
    auto const forbidden = [&] { return std::unexpected(fmt::format("forbidden path: {}", path)); };
    auto const canonical = canonical_form(path);
    if (!canonical)
        return forbidden();
    for (auto const& [owner, pattern] : m_patterns) {
        if ((owner.empty() || owner == operation) && pattern_admits(pattern, *canonical))
            return *canonical;
    }
    if (picked(*canonical))
        return *canonical;
    return forbidden();
}

// A path without a canonical form is dropped silently, and a later `check` refuses it. Resolving
// happens before the lock is taken, so file system access does not hold up other threads.
void FileScope::admit_file(std::filesystem::path const& path)
{
    if (auto canonical = canonical_form(path.string())) {
        std::lock_guard lock(m_mutex);
        m_picked_files.push_back(std::move(*canonical));
    }
}

void FileScope::admit_directory(std::filesystem::path const& path)
{
    if (auto canonical = canonical_form(path.string())) {
        std::lock_guard lock(m_mutex);
        m_picked_directories.push_back(std::move(*canonical));
    }
}

bool FileScope::picked(std::filesystem::path const& canonical) const
{
    std::lock_guard lock(m_mutex);
    // "/" is its own parent, so without the `has_relative_path` test picking "/" would admit the
    // root itself. A picked "/a/b" admits "/a/b/c" but not "/a/b/c/d".
    return std::ranges::find(m_picked_files, canonical) != m_picked_files.end()
        || (canonical.has_relative_path()
            && std::ranges::find(m_picked_directories, canonical.parent_path()) != m_picked_directories.end());
}

std::expected<std::string, std::string> check_open_url(std::string_view url)
{
    // Parsing comes first because the mail test needs the parsed form. This grammar has no
    // fragment, so an address with "#part" is refused.
    auto const parsed = boost::urls::parse_absolute_uri(url);
    bool const allowed = parsed.has_value() && is_built_mail_query(*parsed)
        && std::ranges::any_of(kOpenUrlScope, [&](std::string_view glob) { return url_matches(glob, url); });
    if (!allowed)
        return std::unexpected(fmt::format("Not allowed to open url {}", url));
    return std::string(url);
}

std::expected<std::filesystem::path, std::string> check_open_path(std::string_view path)
{
    // "**" below "/" takes in every canonical path, so refusals come from `canonical_form`: a
    // relative path, a NUL byte or a failed resolution.
    auto const canonical = canonical_form(path);
    if (!canonical || !pattern_admits(FileScope::Pattern { "/", "**" }, *canonical))
        return std::unexpected(fmt::format("Not allowed to open path {}", path));
    return *canonical;
}

} // namespace quorbel::shell
