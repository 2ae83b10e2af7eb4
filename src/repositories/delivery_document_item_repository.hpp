#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"

#include <cstdint>
#include <optional>
#include <string>

// The lines of delivery documents. A line without lot is a line refused
// whole; lines are deleted only per document and lot.
namespace quorbel::delivery_document_item_repository {

struct NewItem {
    std::int64_t delivery_document_id {};
    std::optional<std::int64_t> lot_id;
    // The received quantity of the line.
    double quantity {};
    std::int64_t unit_of_measure_id {};
    std::optional<std::string> notes;
};

// Answers the new line's id.
Result<std::int64_t> create_item(db::WriteTransaction& transaction, NewItem const& item);
Result<void> delete_item(db::WriteTransaction& transaction, std::int64_t delivery_document_id, std::int64_t lot_id);

} // namespace quorbel::delivery_document_item_repository
