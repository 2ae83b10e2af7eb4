#pragma once

#include "db/pool.hpp"
#include "records/document_records.hpp"
#include "records/list_window.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The archive of documents. A document points to its file by path; nothing
// here copies or moves files. Documents are never removed: withdrawal only
// takes them out of the list. Every write is audited in its own transaction.
namespace quorbel::document_service {

// Files a document; size and MIME type that the caller leaves out are
// derived from the file and its name.
Result<Document> create_document(db::Pool& pool, CreateDocument const& document, std::int64_t user_id,
                                 PathSetBy path_set_by);
// Rewrites every field of the document the record names, withdrawn or not.
Result<Document> update_document(db::Pool& pool, UpdateDocument const& document, std::int64_t user_id,
                                 PathSetBy path_set_by);
// The active documents, newest filing first, with their category names.
Result<std::vector<Document>> get_documents(db::Pool& pool);
// One window of them (see list_window.hpp), with the count of every match;
// the disk is looked at for the window's documents only.
Result<DocumentWindow> get_document_window(db::Pool& pool, DocumentListQuery const& query, ListWindow const& window);
Result<void> delete_document(db::Pool& pool, std::int64_t id, std::int64_t user_id);

// The receiving non-conformities, active lots and open temperature incidents
// a document may refer to.
Result<DocumentReferenceOptions> get_document_reference_options(db::Pool& pool);
// A few of one kind's records whose label contains the search, for a choice
// that suggests as the user types.
Result<std::vector<ReferenceOption>> find_reference_options(db::Pool& pool, ReferenceOptionQuery const& query,
                                                            ListWindow const& window);

// Where LAN uploads are stored: the folder "documents" of the data directory.
std::filesystem::path archive_dir(std::filesystem::path const& data_dir);

// A document's file as the LAN download and the desktop opener may reach it.
struct DocumentFile {
    Document document;
    // Empty when the file must not be reached: a path a LAN client set that,
    // with links and ".." resolved, lies outside `archive_dir`.
    std::optional<std::filesystem::path> reachable_path;
};
Result<DocumentFile> get_document_file(db::Pool& pool, std::int64_t id, std::filesystem::path const& archive_dir);

// Whether the system opener may be handed `path` under the archive rule: a
// path that only LAN clients set is reached only inside `archive_dir`. A path
// a desktop user picked stays openable when a LAN client files the same text:
// which row is opened is judged when its path is asked for.
Result<bool> may_open_path(db::Pool& pool, std::filesystem::path const& path, std::filesystem::path const& archive_dir);
// Whether `path`, with links and ".." resolved, lies inside `archive_dir`:
// there every file came from a LAN upload.
bool lies_in_archive(std::filesystem::path const& path, std::filesystem::path const& archive_dir);

// The type of a file whose type is not known.
inline constexpr std::string_view kUnknownMimeType = "application/octet-stream";

// The sent file name when it holds more than blanks, else the last name of
// the path ("\" and "/" both separate), else "document".
std::string resolve_file_name(std::string_view file_path, std::string_view file_name);
// By the name's extension, ignoring ASCII case; "application/octet-stream"
// for an unknown one or none.
std::string_view mime_type_from_extension(std::string_view file_name);
// The text after the last "." of the path's last name; none when there is no
// ".", when the name only starts with one, or when the name is "..".
std::optional<std::string> file_extension(std::string_view file_path);

} // namespace quorbel::document_service
