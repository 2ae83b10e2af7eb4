#pragma once

// The records of other domains that a document may refer to, read for the
// reference choice and the labels of the archive; nothing here writes.

#include "db/list_description.hpp"
#include "db/sqlite_connection.hpp"
#include "records/document_records.hpp"
#include "records/list_window.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::document_reference_repository {

// The receiving control issues that have an issue type, labelled
// "[protocol number] description"; by protocol number, then id.
Result<std::vector<ReferenceOption>> list_non_conformities(db::Connection& connection);
// The lots whose status is "active", labelled "food name - lot number"; by
// lot number.
Result<std::vector<ReferenceOption>> list_active_lots(db::Connection& connection);
// The temperature incidents not yet resolved, labelled by their description;
// latest detection first.
Result<std::vector<ReferenceOption>> list_open_temperature_incidents(db::Connection& connection);

// A window of one kind's records (`reference_table`) whose label contains
// the search: without a search newest first; with one, a record whose label
// or key (lot number, protocol number) is the typed text first, then those
// that begin with it, then the others, each newest first. An unknown kind
// offers none.
Result<std::vector<ReferenceOption>> find_options(db::Connection& connection, std::string_view reference_table,
                                                  ListWindow const& window);

// Each kind's list of labels, whose searched texts are kept
// (db/list_search_index.hpp).
std::array<db::ListDescription const*, 3> kept_labels();

// An SQL expression of the label of the record that `table_column` and
// `id_column` name, as the reference choice labels it, whether or not the
// choice still offers it (an inactive lot, a resolved incident); a company,
// delivery document or food by its name or number. NULL for a record that is
// gone or a table of no known kind.
std::string label_sql(std::string_view table_column, std::string_view id_column);

} // namespace quorbel::document_reference_repository
