/*
 * Decides what the system is asked to open for a path and writes it as a URI: opened_for picks the
 * file or its folder by extension, and file_uri turns a path into text.
 */
#include "shell/opener.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

namespace quorbel::shell {

namespace {

// Formats that viewers and office suites show; none runs as a program.
constexpr std::array<std::string_view, 24> kDocumentExtensions {
    "pdf", "txt",  "csv", "rtf",  "odt", "ods", "odp", "odg",  "doc", "docx", "xls",  "xlsx",
    "ppt", "pptx", "jpg", "jpeg", "png", "gif", "bmp", "webp", "tif", "tiff", "heic", "heif",
};

std::string lower_ascii(std::string text)
{
    // std::tolower is undefined for negative values other than EOF, hence the unsigned char.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

bool is_document_type(std::filesystem::path const& path)
{
    auto const extension = path.extension().string();
    // A name without an extension gives an empty string and one ending in a dot gives just the
    // dot. Only the last extension counts, so report.pdf.sh is judged as sh.
    if (extension.size() < 2)
        return false;
    return std::ranges::find(kDocumentExtensions, lower_ascii(extension.substr(1))) != kDocumentExtensions.end();
}

std::filesystem::path opened_for(std::filesystem::path const& canonical, bool in_archive)
{
    if (in_archive && !is_document_type(canonical))
        return canonical.parent_path();
    return canonical;
}

std::expected<std::string, std::string> file_uri(std::filesystem::path const& path)
{
    GError* error = nullptr;
    std::unique_ptr<gchar, decltype(&g_free)> const uri(g_filename_to_uri(path.c_str(), nullptr, &error), &g_free);
    if (!uri) {
        // Copied out because g_clear_error frees the message.
        std::string message = error ? error->message : "not an absolute path";
        g_clear_error(&error);
        return std::unexpected(fmt::format("Not allowed to open path {}: {}", path.string(), message));
    }
    return std::string(uri.get());
}

} // namespace quorbel::shell
