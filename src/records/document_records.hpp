#pragma once

#include "records/record.hpp"
#include "records/list_window.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

// A document of the archive as pages and LAN clients see it. The category
// name is filled by the list only, the reference label by a window of it.
struct Document {
    std::int64_t id {};
    std::optional<std::string> document_code;
    std::int64_t category_id {};
    std::optional<std::string> category_name;
    std::string title;
    std::optional<std::string> description;
    std::string file_name;
    std::string file_path;
    std::optional<std::int64_t> file_size;
    std::optional<std::string> mime_type;
    std::optional<std::string> issue_date;
    std::optional<std::string> expiry_date;
    std::optional<std::string> issuer_name;
    std::optional<std::string> reference_table;
    std::optional<std::int64_t> reference_id;
    std::optional<std::string> reference_label;
    bool file_exists {};
    std::int64_t active {};
    std::string created_at;
};
QUORBEL_RECORD(Document,
               (id, document_code, category_id, category_name, title, description, file_name, file_path, file_size,
                mime_type, issue_date, expiry_date, issuer_name, reference_table, reference_id, reference_label,
                file_exists, active, created_at))

// How the archive is asked for: a window (see list_window.hpp).
struct DocumentListQuery {
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
};
QUORBEL_RECORD(DocumentListQuery, (offset, limit, search))

// One window of the archive, newest filing first, with the count of its
// matches. Each row carries the label of its reference while the referenced
// record is still one the reference choice offers.
struct DocumentWindow : WindowCount {
    std::vector<Document> rows;
};
QUORBEL_RECORD(DocumentWindow, (rows, total))

// One row of `documents` as the repository reads it. `file_exists` is the
// disk's answer in a window of the archive, which its search looks at too;
// elsewhere it is left for the service.
struct DocumentRow {
    Document document;
    std::int64_t created_by {};
    // Whether the path was filed or last changed at the desktop by a
    // logged-in user rather than sent by a LAN client.
    bool path_set_at_desktop {};
    // The path a desktop user last set, if any (see `PathOrigin`).
    std::optional<std::string> desktop_file_path;
};
QUORBEL_RECORD(DocumentRow, (document, created_by, path_set_at_desktop, desktop_file_path))

// Who set a document's file path: a user at the desktop, whose paths are
// files they picked, or a LAN client, whose paths are only trusted inside the
// archive's own folder.
enum class PathSetBy {
    Desktop,
    LanClient,
};

// Who set the path a document holds, and the path a desktop user last set
// for it.
struct PathOrigin {
    PathSetBy set_by {};
    std::optional<std::string> desktop_file_path;
};

struct CreateDocument {
    std::int64_t category_id {};
    std::string title;
    std::optional<std::string> description;
    std::string file_name;
    std::string file_path;
    std::optional<std::int64_t> file_size;
    std::optional<std::string> mime_type;
    std::optional<std::string> issue_date;
    std::optional<std::string> expiry_date;
    std::optional<std::string> issuer_name;
    std::optional<std::string> reference_table;
    std::optional<std::int64_t> reference_id;
};
QUORBEL_RECORD(CreateDocument,
               (category_id, title, description, file_name, file_path, file_size, mime_type, issue_date, expiry_date,
                issuer_name, reference_table, reference_id))

struct UpdateDocument {
    std::int64_t id {};
    std::int64_t category_id {};
    std::string title;
    std::optional<std::string> description;
    std::string file_name;
    std::string file_path;
    std::optional<std::int64_t> file_size;
    std::optional<std::string> mime_type;
    std::optional<std::string> issue_date;
    std::optional<std::string> expiry_date;
    std::optional<std::string> issuer_name;
    std::optional<std::string> reference_table;
    std::optional<std::int64_t> reference_id;
    std::int64_t active {};
};
QUORBEL_RECORD(UpdateDocument,
               (id, category_id, title, description, file_name, file_path, file_size, mime_type, issue_date,
                expiry_date, issuer_name, reference_table, reference_id, active))

// Where a LAN client's upload was stored, to file it with.
struct UploadedFile {
    std::string file_path;
    std::string file_name;
};
QUORBEL_RECORD(UploadedFile, (file_path, file_name))

// A record a document may refer to.
struct ReferenceOption {
    std::int64_t id {};
    std::string reference_table;
    std::string label;
};
QUORBEL_RECORD(ReferenceOption, (id, reference_table, label))

// How the reference choice asks for records of one kind as the user types:
// `referenceTable` names the kind ("delivery_control_issues", "lots",
// "temperature_incidents"); without `limit`, every kind's whole list.
struct ReferenceOptionQuery {
    std::optional<std::string> referenceTable;
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
};
QUORBEL_RECORD(ReferenceOptionQuery, (referenceTable, offset, limit, search))

struct DocumentReferenceOptions {
    std::vector<ReferenceOption> ncs;
    std::vector<ReferenceOption> lots;
    std::vector<ReferenceOption> temperature_incidents;
};
QUORBEL_RECORD(DocumentReferenceOptions, (ncs, lots, temperature_incidents))

// Their JSON is read and written by code compiled once, in document_records.cpp.
#define QUORBEL_DOCUMENT_RECORDS                                                                                       \
    Document, DocumentListQuery, DocumentWindow, DocumentRow, CreateDocument, UpdateDocument, UploadedFile,            \
        ReferenceOption, ReferenceOptionQuery, DocumentReferenceOptions
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_DOCUMENT_RECORDS)

} // namespace quorbel
