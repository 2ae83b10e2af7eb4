#include "repositories/lot_storage_repository.hpp"

namespace quorbel::lot_storage_repository {

Result<std::int64_t> insert(db::Connection& transaction, std::int64_t lot_id, std::int64_t storage_unit_id,
                            double quantity, std::string const& start_date)
{
    TRY(transaction.execute("INSERT INTO lot_storage (lot_id, storage_unit_id, quantity, start_date) "
                            "VALUES (?, ?, ?, ?)",
                            lot_id, storage_unit_id, quantity, start_date));
    return transaction.last_insert_id();
}

} // namespace quorbel::lot_storage_repository
