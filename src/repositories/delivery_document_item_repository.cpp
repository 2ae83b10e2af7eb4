/*
 * Adds and removes single lines of delivery documents inside the caller's transaction, leaving the
 * document itself and the lot untouched.
 */
#include "repositories/delivery_document_item_repository.hpp"

namespace quorbel::delivery_document_item_repository {

Result<std::int64_t> create_item(db::WriteTransaction& transaction, NewItem const& item)
{
    TRY(transaction.execute("INSERT INTO delivery_document_items (delivery_document_id, lot_id, quantity, "
                            "unit_of_measure_id, notes) VALUES (?, ?, ?, ?, ?)",
                            item.delivery_document_id, item.lot_id, item.quantity, item.unit_of_measure_id,
                            item.notes));
    return transaction.last_insert_id();
}

Result<void> delete_item(db::WriteTransaction& transaction, std::int64_t delivery_document_id, std::int64_t lot_id)
{
    // A NULL lot_id equals nothing, so lines without a lot stay, while several lines of the same
    // lot go together.
    TRY(transaction.execute("DELETE FROM delivery_document_items WHERE delivery_document_id = ? AND lot_id = ?",
                            delivery_document_id, lot_id));
    return {};
}

} // namespace quorbel::delivery_document_item_repository
