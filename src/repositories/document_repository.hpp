#pragma once

#include "db/list_description.hpp"
#include "db/list_window_read.hpp"
#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/document_records.hpp"
#include "records/list_window.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::document_repository {

// The document whether active or withdrawn; a missing one is a database
// error. The category name is not read.
Result<DocumentRow> get_document_by_id(db::Connection& connection, std::int64_t id);
// The same, or none for a missing one.
Result<std::optional<DocumentRow>> find_document_by_id(db::Connection& connection, std::int64_t id);
// The active documents as the archive's table shows them: title, category,
// the path with its file name, the reference ("Lotto: Mozzarella -
// L240312", "DDT #12" for a record that is gone) and whether the file is
// there ("OK", "MANCANTE"), every cell searched as shown; newest filing
// first. ?2 binds the archive folder, resolved, inside which alone a LAN
// client's path is looked at (NULL: nowhere).
extern db::ListDescription const document_list;

// The active documents, newest filing first, each with its category's name;
// whether each file exists is left for the service.
Result<std::vector<DocumentRow>> list_active(db::Connection& connection);
// A window of them, with the label of each reference and whether its file
// exists, and how many active documents match the window's search.
using DocumentWindowRows = db::WindowRead<std::vector<DocumentRow>>;
Result<DocumentWindowRows> get_window(db::Connection& connection, ListWindow const& window,
                                      std::optional<std::string> const& archive);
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
