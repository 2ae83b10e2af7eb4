#include "repositories/delivery_document_repository.hpp"

namespace quorbel::delivery_document_repository {

Result<std::int64_t> create_delivery_document(db::Connection& transaction, DeliveryDocumentDto const& document)
{
    TRY(transaction.execute("INSERT INTO delivery_documents (document_number, document_date, sender_id, carrier_id, "
                            "received_date, notes) VALUES (?, ?, ?, ?, ?, ?)",
                            document.document_number, document.document_date, document.sender_id,
                            document.carrier_id, document.received_date, document.notes));
    return transaction.last_insert_id();
}

Result<int> update_delivery_document(db::Connection& transaction, DeliveryDocumentDto const& document)
{
    return transaction.execute("UPDATE delivery_documents SET document_number = ?, document_date = ?, sender_id = ?, "
                               "carrier_id = ?, received_date = ?, notes = ? WHERE id = ?",
                               document.document_number, document.document_date, document.sender_id,
                               document.carrier_id, document.received_date, document.notes, document.id);
}

Result<std::vector<DeliveryDocument>> get_all(db::Connection& connection)
{
    return connection.query<DeliveryDocument>(
        "SELECT id, document_number, document_date, sender_id, carrier_id, received_date, notes, created_at "
        "FROM delivery_documents ORDER BY document_date",
        [](db::Row const& row) {
            return DeliveryDocument {
                .id = row.integer("id"),
                .document_number = row.text("document_number"),
                .document_date = row.text("document_date"),
                .sender_id = row.integer("sender_id"),
                .carrier_id = row.optional_integer("carrier_id"),
                .received_date = row.text("received_date"),
                .notes = row.optional_text("notes"),
                .created_at = row.text("created_at"),
            };
        });
}

} // namespace quorbel::delivery_document_repository
