/*
 * Inserts, rewrites and lists the header rows of delivery documents; both writes run in the
 * caller's transaction and leave the lines to other code.
 */
#include "repositories/delivery_document_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::delivery_document_repository {

Result<std::int64_t> create_delivery_document(db::WriteTransaction& transaction, DeliveryDocumentDto const& document)
{
    // The id carried by the document is not used here, as the table assigns the new one.
    TRY(transaction.execute("INSERT INTO delivery_documents (document_number, document_date, sender_id, carrier_id, "
                            "received_date, notes) VALUES (?, ?, ?, ?, ?, ?)",
                            document.document_number, document.document_date, document.sender_id, document.carrier_id,
                            document.received_date, document.notes));
    return transaction.last_insert_id();
}

Result<int> update_delivery_document(db::WriteTransaction& transaction, DeliveryDocumentDto const& document)
{
    // All six columns are replaced, so the caller passes the full document, and the id is bound
    // last to match the WHERE. An unknown id gives 0 rather than an error.
    return transaction.execute("UPDATE delivery_documents SET document_number = ?, document_date = ?, sender_id = ?, "
                               "carrier_id = ?, received_date = ?, notes = ? WHERE id = ?",
                               document.document_number, document.document_date, document.sender_id,
                               document.carrier_id, document.received_date, document.notes, document.id);
}

Result<std::vector<DeliveryDocument>> get_all(db::Connection& connection)
{
    // Documents of the same date come in no fixed order, since no second key breaks the tie.
    return connection.query<DeliveryDocument>("SELECT " + db::columns_of<DeliveryDocument>()
                                                  + " FROM delivery_documents ORDER BY document_date",
                                              db::read<DeliveryDocument>);
}

} // namespace quorbel::delivery_document_repository
