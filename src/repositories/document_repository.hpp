#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/document_records.hpp"
#include "records/list_window.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorbel::document_repository {

// The document whether active or withdrawn; a missing one is a database
// error. The category name is not read.
Result<DocumentRow> get_document_by_id(db::Connection& connection, std::int64_t id);
// The same, or none for a missing one.
Result<std::optional<DocumentRow>> find_document_by_id(db::Connection& connection, std::int64_t id);
// The active documents, newest filing first, each with its category's name.
Result<std::vector<DocumentRow>> list_active(db::Connection& connection);
// A window of them, with the label of each reference the reference choice
// still offers, and how many active documents match the window's search.
struct DocumentWindowRows {
    std::vector<DocumentRow> rows;
    WindowCount count;
};
Result<DocumentWindowRows> get_window(db::Connection& connection, ListWindow const& window);
// Whether documents, withdrawn or not, hold exactly this path as set by a LAN
// client and none holds it as set at the desktop.
Result<bool> holds_only_lan_client_path(db::Connection& connection, std::string const& file_path);

// The values written are those of the record as given, file facts included:
// trimming and completing them is the service's.

// Files an active document; answers its id.
Result<std::int64_t> insert(db::WriteTransaction& transaction, CreateDocument const& fields, std::int64_t user_id,
                            PathSetBy path_set_by);
// Rewrites every field, the path's origin as given. Answers the number of
// rows changed.
Result<int> update(db::WriteTransaction& transaction, std::int64_t id, CreateDocument const& fields,
                   std::int64_t active, std::int64_t user_id, PathOrigin const& origin);
Result<int> deactivate(db::WriteTransaction& transaction, std::int64_t id);

} // namespace quorbel::document_repository
