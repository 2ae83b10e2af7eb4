#pragma once

#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/delivery_records.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The steps by which receiving records one delivered line, shared by the
// receipt of a delivery and the edit of a received one. Every step runs on
// the caller's open transaction and leaves commit or rollback to it.
namespace quorbel::receiving_line_steps {

// The stored delivery a line is recorded into.
struct RecordedDelivery {
    std::int64_t document_id {};
    std::int64_t control_id {};
    std::string document_number;
    std::string document_date;
};

// Refuses lines whose quantities no delivery can have: negative or not
// finite, or more controlled than received. Runs before anything is written.
Result<void> validate_quantities(std::span<LotDto const> lines);
// Refuses, with a clear message, a sender, carrier, supplier, food or unit
// that does not exist; a carrier of 0 or none stands for no carrier.
Result<void> ensure_references_exist(db::Connection& transaction, DeliveryDocumentDto const& document,
                                     std::span<LotDto const> lines);

// The line's food: the stored one its id names, or the one found by GTIN and
// updated from the line, or a new one. Answers its id.
Result<std::int64_t> create_food_from_delivery(db::WriteTransaction& transaction, LotDto const& line,
                                               std::int64_t user_id);
// The lot of the line's food, supplier and number, created when missing,
// with the line's incoming movement from this document. Answers its id.
Result<std::int64_t> get_or_create_lot(db::WriteTransaction& transaction, LotDto const& line, std::int64_t food_id,
                                       std::int64_t delivery_document_id, std::int64_t user_id);
// The control result of the line, with its first issue when that names a type.
Result<NewDeliveryControlIssue> resolve_issue(db::Connection& transaction, std::optional<std::int64_t> lot_id,
                                              LotDto const& line, std::int64_t delivery_control_id);
// Records the line's refused quantity; refuses a line whose first issue names
// no issue type.
Result<void> reject_lot(db::WriteTransaction& transaction, std::optional<std::int64_t> delivery_document_id,
                        std::optional<std::int64_t> lot_id, LotDto const& line, std::string const& document_number,
                        std::string const& document_date, std::optional<std::string> const& protocol_number,
                        std::int64_t user_id);

// Records a line whose food is known as a new line of the delivery: its lot
// and movement (unless refused whole), its row, its control result and its
// refused quantity.
Result<void> record_line(db::WriteTransaction& transaction, LotDto const& line, std::int64_t food_id,
                         RecordedDelivery const& delivery, std::int64_t user_id);

} // namespace quorbel::receiving_line_steps
