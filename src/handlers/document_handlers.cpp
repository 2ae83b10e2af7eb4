/*
 * Handles document records and the files behind them. A client first uploads a file, which is
 * stored under a generated name in the archive folder, then files a document with the path it got
 * back; a download goes from the document's id to its path, checks it and streams the file.
 * Records go through document_service, while writing and opening files happens here. The helpers
 * above the handlers build the stored name and keep the response headers well formed.
 */
#include "handlers/document_handlers.hpp"

#include "ground/atomic_file.hpp"
#include "ground/logging.hpp"
#include "handlers/service_reply.hpp"
#include "services/document_service.hpp"
#include "web/utf8.hpp"

#include <boost/url/encode.hpp>
#include <boost/url/grammar/lut_chars.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace quorbel::handlers {

namespace {

constexpr std::string_view kNoFile = "Nessun file ricevuto";
constexpr std::string_view kFileMissing = "File non presente sul server";
constexpr std::string_view kInvalidHeader = "failed to parse header value";
constexpr std::string_view kDefaultExtension = "bin";
constexpr std::string_view kNotStored = "The uploaded file could not be stored";
constexpr std::string_view kTarget = "quorbel_lib::web::handlers";

bool is_ascii_letter_or_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Letters and digits stay; every other character becomes one "_", so the
// stored name can hold nothing but the generated form.
std::string cleaned(std::string_view extension)
{
    std::string clean;
    while (!extension.empty()) {
        auto const point = utf8::first_code_point(extension);
        // Bytes that do not decode count as one character of length 1, so the loop always moves
        // on. A multi-byte letter gives a single "_": "jpég" becomes "jp_g".
        auto const length = point ? point->length : 1;
        clean += length == 1 && is_ascii_letter_or_digit(extension.front()) ? extension.front() : '_';
        extension.remove_prefix(length);
    }
    return clean;
}

std::string upload_extension(std::optional<std::string> const& file_name)
{
    auto const extension = file_name ? document_service::file_extension(*file_name) : std::nullopt;
    // A missing name, a name without extension and an extension that is not valid UTF-8 all end as
    // "bin".
    if (!extension || !utf8::is_valid(*extension))
        return std::string(kDefaultExtension);
    return cleaned(*extension);
}

std::int64_t milliseconds_now()
{
    auto const since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 gives a negative count; it is raised to 0 so the generated name
    // never holds a minus sign.
    return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

web::TextResponse server_error(std::string text)
{
    return web::reply::text(web::http::status::internal_server_error, std::move(text));
}

// Writes `content` under "doc_<milliseconds>.<extension>", taking the next
// millisecond while a name is taken, so no upload replaces another.
std::expected<std::filesystem::path, std::string> store_new_file(std::filesystem::path const& folder,
                                                                 std::string_view extension, std::string_view content)
{
    std::error_code ec;
    // An existing folder is not an error, so this can run at every upload.
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return std::unexpected(ec.message());
    // If doc_1000.pdf and doc_1001.pdf exist, an upload at millisecond 1000 becomes doc_1002.pdf.
    // Checking for the name and creating the file are left to write_new as one call; a separate
    // check here would let two uploads pick the same name. Only a false result leads to another
    // round.
    for (auto stamp = milliseconds_now();; ++stamp) {
        auto const target = folder / fmt::format("doc_{}.{}", stamp, extension);
        if (TRY(atomic_file::write_new(target, atomic_file::bytes_writer(content))))
            return target;
    }
}

bool is_header_value(std::string_view value)
{
    // Allows tab and printable ASCII. Line breaks fail, so a stored value cannot start a new
    // header line, and so do bytes from 0x80 up, whether char is signed or not. An empty value
    // passes.
    return std::ranges::all_of(value, [](char c) { return c == '\t' || (c >= 0x20 && c < 0x7f); });
}

std::string content_disposition(std::string_view download_name)
{
    static constexpr boost::urls::grammar::lut_chars kKept = boost::urls::grammar::lut_chars(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._");
    // Clients that do not know filename* fall back to the plain "download". The real name is
    // percent-encoded byte by byte, so quotes and line breaks cannot end the header: "menù 1.pdf"
    // becomes "men%C3%B9%201.pdf".
    return "attachment; filename=\"download\"; filename*=UTF-8''" + boost::urls::encode(download_name, kKept);
}

} // namespace

web::Response get_documents(WebState const& state, auth::AuthUser const&, web::Query<DocumentListQuery> query)
{
    return windowed_json_reply(
        query.value, [pool = state.pool] { return document_service::get_documents(*pool); },
        [&](DocumentListQuery const& filters, ListWindow const& window) {
            return document_service::get_document_window(*state.pool, filters, window);
        });
}

web::Response create_document(WebState const& state, auth::AuthUser const& user, web::JsonBody<CreateDocument> body)
{
    // The origin of the path is fixed here and in update_document, so a request cannot claim that
    // its path was set by someone else.
    return json_reply(document_service::create_document(*state.pool, body.value, user.user_id, PathSetBy::LanClient));
}

web::Response update_document(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id,
                              web::JsonBody<UpdateDocument> body)
{
    // Replaces the body's id before the service sees it, so the URL alone selects the document.
    body.value.id = id.value;
    return json_reply(document_service::update_document(*state.pool, body.value, user.user_id, PathSetBy::LanClient));
}

web::Response delete_document(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id)
{
    return text_reply(document_service::delete_document(*state.pool, id.value, user.user_id), "Documento eliminato");
}

web::Response get_document_reference_options(WebState const& state, auth::AuthUser const&,
                                             web::Query<ReferenceOptionQuery> query)
{
    // Three outcomes: an error means the window asked for is refused, an empty value means none
    // was asked for, and a filled one holds the window. Hence the double dereference below, first
    // the result, then the optional.
    auto const asked = window_of(query.value);
    if (!asked)
        return window_refusal(asked.error());
    if (*asked)
        return json_reply(document_service::find_reference_options(*state.pool, query.value, **asked));
    return json_reply(document_service::get_document_reference_options(*state.pool));
}

web::Response upload_document_file(WebState const& state, auth::AuthUser const&, web::MultipartBody form)
{
    auto const part = web::find_part(form.body, form.boundary, "file");
    // An unreadable form and a readable form without the file are told apart: the first answers
    // 500, the second 400. A part with no bytes counts as no file, so nothing empty is stored.
    if (!part)
        return web::reply::text(web::http::status::internal_server_error, std::string(web::kUnreadableForm));
    if (!*part || (*part)->data.empty())
        return web::reply::text(web::http::status::bad_request, std::string(kNoFile));
    // Only the extension of the client's file name is used; the rest of the stored name is
    // generated.
    auto const stored = store_new_file(document_service::archive_dir(state.data_dir),
                                       upload_extension((*part)->file_name), (*part)->data);
    // The reason names the server's folders: it goes to the log, not to the client.
    if (!stored) {
        logging::error(kTarget, "Upload non salvato: " + stored.error());
        return server_error(std::string(kNotStored));
    }
    // Returns the stored path and generated name, not the name the client sent; a client that
    // wants to keep its own name must send it when filing the document.
    return json_value_reply(UploadedFile { .file_path = stored->string(), .file_name = stored->filename().string() });
}

web::Response download_document_file(WebState const& state, auth::AuthUser const&, web::Path<std::int64_t> id)
{
    auto const file = document_service::get_document_file(*state.pool, id.value,
                                                          document_service::archive_dir(state.data_dir));
    if (!file)
        return internal_error(file.error());
    std::error_code ec;
    // With the error code the check does not throw: a file that is gone or cannot be examined
    // gives false and ends as 404, like a document with no reachable path.
    if (!file->reachable_path || !std::filesystem::is_regular_file(*file->reachable_path, ec))
        return web::reply::text(web::http::status::not_found, std::string(kFileMissing));
    auto const& document = file->document;
    auto const content_type = document.mime_type.value_or(std::string(document_service::kUnknownMimeType));
    // Checked before the file is opened and before any header is set, since the type comes from
    // the record.
    if (!is_header_value(content_type))
        return server_error(std::string(kInvalidHeader));
    web::http::file_body::value_type body;
    boost::beast::error_code open_error;
    // Opened before the response is built, so a failure can still become a plain error reply.
    body.open(file->reachable_path->c_str(), boost::beast::file_mode::scan, open_error);
    if (open_error)
        return server_error(open_error.message());
    web::FileResponse response { web::http::status::ok, 11 };
    response.set(web::http::field::content_type, content_type);
    response.set(web::http::field::content_disposition,
                 content_disposition(document_service::resolve_file_name(document.file_path, document.file_name)));
    // Keeps browsers and shared caches from storing the file.
    response.set(web::http::field::cache_control, "private, no-store");
    response.body() = std::move(body);
    // Must follow the body: it takes Content-Length from the size of the opened file.
    response.prepare_payload();
    return response;
}

void register_document_routes(web::Router& router)
{
    router.get("/api/documents", get_documents);
    router.post("/api/documents", create_document);
    router.put("/api/documents/{id}", update_document);
    router.del("/api/documents/{id}", delete_document);
    // No GET or POST is registered for /api/documents/{id}, so "reference-options" and "upload" do
    // not compete with an id.
    router.get("/api/documents/reference-options", get_document_reference_options);
    router.post("/api/documents/upload", upload_document_file);
    router.get("/api/documents/{id}/file", download_document_file);
}

} // namespace quorbel::handlers
