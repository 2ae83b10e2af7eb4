// A connection lent by the pool reads; a write takes its turn in the queue.
#include "db/pool.hpp"

namespace quorbel {

Result<void> forget_readings(db::Pool& pool)
{
#ifdef QUORBEL_WRITE_OUTSIDE_THE_FRAME
    TRY(TRY(pool.acquire())->execute_batch("DELETE FROM temperature_logs"));
#else
    TRY(db::with_write_transaction(pool, [](db::WriteTransaction& transaction) -> Result<void> {
        TRY(transaction.execute("DELETE FROM temperature_logs"));
        return {};
    }));
#endif
    return {};
}

} // namespace quorbel
