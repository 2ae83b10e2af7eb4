/*
 * Reads multipart/form-data without a full parse of the form. multipart_boundary takes the
 * boundary from the request's content type, and find_part uses it to walk the body, handing the
 * text between two boundaries to read_part until the name matches. The walk uses views into the
 * body, which must outlive the call; the part returned owns copies of its text. Header values and
 * the content type share the same parameter splitter.
 */
#include "web/multipart.hpp"

#include <boost/algorithm/string/predicate.hpp>

#include <utility>
#include <vector>

namespace quorbel::web {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadersEnd = "\r\n\r\n";

std::string_view trim_blanks(std::string_view text)
{
    auto const first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits "type; a=1; b=\"x; y\"" at the semicolons outside quotes.
std::vector<std::string_view> split_parameters(std::string_view value)
{
    std::vector<std::string_view> pieces;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '"')
            quoted = !quoted;
        else if (value[i] == ';' && !quoted) {
            pieces.push_back(trim_blanks(value.substr(start, i - start)));
            start = i + 1;
        }
    }
    // The remainder is pushed even when it is empty, so there is always at least one piece and
    // callers can take front().
    pieces.push_back(trim_blanks(value.substr(start)));
    return pieces;
}

// Starts at piece 1, since piece 0 is the type itself. Names match without regard to case and the
// first match wins: for `form-data; name="a;b"`, asking for "name" gives `a;b`.
std::optional<std::string> parameter(std::string_view header_value, std::string_view name)
{
    auto const pieces = split_parameters(header_value);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        auto const equals = pieces[i].find('=');
        if (equals == std::string_view::npos || !boost::iequals(trim_blanks(pieces[i].substr(0, equals)), name))
            continue;
        auto value = trim_blanks(pieces[i].substr(equals + 1));
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

// Expects the text from just after a boundary line up to the line end before the next boundary.
// Headers other than the two read here are ignored, but each line must contain a colon.
std::expected<MultipartPart, std::string> read_part(std::string_view part)
{
    auto const headers_end = part.find(kHeadersEnd);
    if (headers_end == std::string_view::npos)
        return std::unexpected(std::string("part without a header section"));
    MultipartPart read;
    bool has_disposition = false;
    auto headers = part.substr(0, headers_end);
    while (!headers.empty()) {
        auto const line_end = headers.find(kLineEnd);
        auto const line = headers.substr(0, line_end);
        // The last header line has no line end of its own, because the cut at the blank line took
        // it; clearing the view then ends the loop.
        headers = line_end == std::string_view::npos ? std::string_view() : headers.substr(line_end + kLineEnd.size());
        auto const colon = line.find(':');
        if (colon == std::string_view::npos)
            return std::unexpected(std::string("malformed part header"));
        auto const name = trim_blanks(line.substr(0, colon));
        auto const value = trim_blanks(line.substr(colon + 1));
        if (boost::iequals(name, "Content-Disposition")) {
            if (!boost::iequals(split_parameters(value).front(), "form-data"))
                return std::unexpected(std::string("part is not form-data"));
            read.name = parameter(value, "name").value_or(std::string());
            read.file_name = parameter(value, "filename");
            has_disposition = true;
        } else if (boost::iequals(name, "Content-Type")) {
            read.content_type = std::string(value);
        }
    }
    if (!has_disposition)
        return std::unexpected(std::string("part without Content-Disposition"));
    // The content is kept byte for byte, line breaks included.
    read.data = std::string(part.substr(headers_end + kHeadersEnd.size()));
    return read;
}

} // namespace

std::optional<std::string> multipart_boundary(std::string_view content_type)
{
    if (!boost::iequals(split_parameters(content_type).front(), "multipart/form-data"))
        return std::nullopt;
    auto boundary = parameter(content_type, "boundary");
    // Multipart syntax limits a boundary to 70 characters; a longer or empty one is treated like a
    // missing one.
    if (!boundary || boundary->empty() || boundary->size() > 70)
        return std::nullopt;
    return boundary;
}

std::expected<std::optional<MultipartPart>, std::string> find_part(std::string_view body, std::string_view boundary,
                                                                   std::string_view name)
{
    std::string const delimiter = "--" + std::string(boundary);
    // The line end before a boundary belongs to the separator, so it does not end up in the data
    // of the preceding part.
    std::string const separator = std::string(kLineEnd) + delimiter;
    // The first boundary may open the body with no line end before it; otherwise any text ahead of
    // it is skipped.
    std::size_t position = body.starts_with(delimiter) ? 0 : body.find(separator);
    if (position == std::string_view::npos)
        return std::unexpected(std::string("no opening boundary"));
    position += body.starts_with(delimiter) ? delimiter.size() : separator.size();

    // At the top of each round, position is just past a boundary. With boundary "X" and a body
    // starting "--X\r\n", position is 3 and the part starts at 5. Two dashes here mark the closing
    // boundary, so the name was not found.
    for (;;) {
        auto const rest = body.substr(position);
        if (rest.starts_with("--"))
            return std::nullopt;
        if (!rest.starts_with(kLineEnd))
            return std::unexpected(std::string("malformed boundary line"));
        auto const start = position + kLineEnd.size();
        auto const end = body.find(separator, start);
        if (end == std::string_view::npos)
            return std::unexpected(std::string("missing closing boundary"));
        // Parts ahead of the wanted one are decoded too, so a malformed one among them fails the
        // whole search.
        auto part = read_part(body.substr(start, end - start));
        if (!part)
            return std::unexpected(std::move(part.error()));
        if (part->name == name)
            return std::move(*part);
        position = end + separator.size();
    }
}

} // namespace quorbel::web
