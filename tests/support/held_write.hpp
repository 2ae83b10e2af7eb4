#pragma once

#include "db/pool.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace quorbel::testing {

// Runs `write()` on another thread while a write transaction that ran
// `change_sql` is held open, and commits that change only once `write` has
// queued for its own turn (or, when it takes none, has ended): a check of
// `write` that belongs in its write transaction then sees the change, one
// made before its turn does not. No timing is involved.
template <class Write>
auto write_after_held_change(db::Pool& pool, std::string const& change_sql, Write write) -> decltype(write())
{
    using namespace std::chrono_literals;
    std::promise<void> changed;
    std::promise<void> commit;
    auto holder = std::async(std::launch::async, [&] {
        return db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) -> Result<void> {
            auto const ran = transaction.execute(change_sql);
            changed.set_value();
            if (!ran)
                return std::unexpected(ran.error());
            commit.get_future().wait();
            return {};
        });
    });
    changed.get_future().wait();
    auto writer = std::async(std::launch::async, write);
    while (pool.write_queue().waiting() == 0 && writer.wait_for(0ms) != std::future_status::ready)
        std::this_thread::sleep_for(1ms);
    commit.set_value();
    EXPECT_TRUE(holder.get()) << change_sql;
    return writer.get();
}

} // namespace quorbel::testing
