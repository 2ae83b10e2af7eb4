// Only the write queue's frame makes a `WriteTransaction`: code that builds
// one around a connection of its own would write outside the queue.
#include "db/pool.hpp"

namespace quorbel {

Result<void> write_beside_the_queue(db::Pool& pool)
{
    auto const work = [](db::WriteTransaction& transaction) -> Result<void> {
        TRY(transaction.execute("DELETE FROM sales"));
        return {};
    };
#ifdef QUORBEL_WRITE_OUTSIDE_THE_FRAME
    auto connection = TRY(pool.acquire());
    return db::detail::WriteFrame::run(*connection, work);
#else
    return db::with_write_transaction(pool, work);
#endif
}

} // namespace quorbel
