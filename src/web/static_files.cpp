/*
 * Turns a request's percent-encoded path into a file below a root directory and answers with that
 * file, a redirect or a 404. The path is decoded and checked segment by segment before it is
 * joined to the root and looked up. A directory leads to its index page, and the content type
 * follows from the file finally chosen.
 */
#include "web/static_files.hpp"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/url/pct_string_view.hpp>

#include <array>
#include <optional>
#include <utility>

namespace quorbel::web {

namespace {

// Keys are lower case with their dot, the form content_type_of looks up. A spare slot would hold
// an empty key, which equals the extension of a file without one, and give that file an empty
// type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kContentTypes { {
    { ".html", "text/html" },        { ".htm", "text/html" },
    { ".css", "text/css" },          { ".js", "text/javascript" },
    { ".mjs", "text/javascript" },   { ".json", "application/json" },
    { ".map", "application/json" },  { ".webmanifest", "application/manifest+json" },
    { ".txt", "text/plain" },        { ".xml", "text/xml" },
    { ".svg", "image/svg+xml" },     { ".png", "image/png" },
    { ".jpg", "image/jpeg" },        { ".jpeg", "image/jpeg" },
    { ".gif", "image/gif" },         { ".webp", "image/webp" },
    { ".ico", "image/x-icon" },      { ".woff", "font/woff" },
    { ".woff2", "font/woff2" },      { ".ttf", "font/ttf" },
    { ".otf", "font/otf" },          { ".pdf", "application/pdf" },
    { ".wasm", "application/wasm" }, { ".csv", "text/csv" },
} };

// The path below the root that the request names, or nothing when it would
// leave the root or cannot name a file.
std::optional<std::filesystem::path> relative_path(std::string_view encoded_path)
{
    auto const checked = boost::urls::make_pct_string_view(encoded_path);
    if (!checked)
        return std::nullopt;
    // Decoding comes before splitting, so that escaped separators count as real ones:
    // "/a%2F..%2Fb" becomes "/a/../b" and is refused.
    std::string const decoded = checked->decode();
    std::filesystem::path relative;
    std::string_view rest = decoded;
    while (!rest.empty()) {
        auto const slash = rest.find('/');
        auto const segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Dropping empty segments keeps each appended piece relative, since appending an absolute
        // path would replace what came before: "//etc//x" yields "etc/x".
        if (segment.empty() || segment == ".")
            continue;
        // A NUL would end the name early once it is passed on as a C string.
        if (segment == ".." || segment.find('\0') != std::string_view::npos)
            return std::nullopt;
        relative /= std::string(segment);
    }
    return relative;
}

Response redirect_with_slash(std::string_view encoded_path, std::string_view encoded_query)
{
    auto response = reply::empty(http::status::temporary_redirect);
    // One leading slash: "//host" (or "/\host", which browsers read alike)
    // would send the client to another server.
    auto const first_segment = encoded_path.find_first_not_of("/\\");
    std::string location = "/" + std::string(encoded_path.substr(std::min(first_segment, encoded_path.size()))) + "/";
    if (!encoded_query.empty())
        location += "?" + std::string(encoded_query);
    response.set(http::field::location, location);
    return response;
}

} // namespace

std::string_view content_type_of(std::filesystem::path const& file)
{
    auto const extension = boost::algorithm::to_lower_copy(file.extension().string());
    for (auto const& [known, type] : kContentTypes) {
        if (extension == known)
            return type;
    }
    return "application/octet-stream";
}

Response serve_static_file(std::filesystem::path const& root, std::string_view encoded_path,
                           std::string_view encoded_query)
{
    auto const relative = relative_path(encoded_path);
    if (!relative)
        return reply::empty(http::status::not_found);
    auto file = root / *relative;
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        // Browsers resolve relative links from the last slash: a page served at "/docs" would ask
        // for "/a.css" instead of "/docs/a.css".
        if (!encoded_path.ends_with('/'))
            return redirect_with_slash(encoded_path, encoded_query);
        file /= "index.html";
    }
    if (!std::filesystem::is_regular_file(file, ec))
        return reply::empty(http::status::not_found);
    http::file_body::value_type body;
    boost::beast::error_code open_error;
    body.open(file.c_str(), boost::beast::file_mode::scan, open_error);
    if (open_error)
        return reply::empty(http::status::not_found);
    FileResponse response { http::status::ok, 11 };
    response.set(http::field::content_type, content_type_of(file));
    response.body() = std::move(body);
    // Content-Length comes from the opened file's size, so the body must already be in place.
    response.prepare_payload();
    return response;
}

} // namespace quorbel::web
