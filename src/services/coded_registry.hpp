#pragma once

// The rules that departments, issue categories, issue types and document
// categories share: a code and a name, trimmed, each of at least two
// characters, and a code that no other row holds, active or not.

#include "db/pool.hpp"
#include "ground/errors.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace quorbel::coded_registry {

struct Messages {
    std::string_view code_too_short;
    std::string_view name_too_short;
    std::string_view code_in_use;
};

struct CodeAndName {
    std::string code;
    std::string name;
};

// Trims both; the code is tested first, so a short code hides a short name.
Result<CodeAndName> validate(std::string_view code, std::string_view name, Messages const& messages);

// Refuses with `code_in_use` when a row other than `own_id` (none for a new
// row) holds `code`; `holder_of(transaction, code)` reads that row. It runs
// on the write transaction of the write it guards, whose lock keeps every
// other writer from taking the code between the check and the write.
template <class HolderOf>
Result<void> ensure_code_free(db::WriteTransaction& transaction, HolderOf holder_of, std::string_view code,
                              std::optional<std::int64_t> own_id, Messages const& messages)
{
    auto const holder = TRY(holder_of(transaction, code));
    if (holder && (!own_id || holder->id != *own_id))
        return refused(std::string(messages.code_in_use));
    return {};
}

// The write of a coded row that keeps no audit row: the code check above and
// then `write(transaction)`, in one write transaction. A refused code writes
// nothing.
template <class HolderOf, class Write>
auto write_with_free_code(db::Pool& pool, HolderOf holder_of, std::string_view code, std::optional<std::int64_t> own_id,
                          Messages const& messages, Write write) -> std::invoke_result_t<Write&, db::WriteTransaction&>
{
    using Answer = std::invoke_result_t<Write&, db::WriteTransaction&>;
    return db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) -> Answer {
        TRY(ensure_code_free(transaction, holder_of, code, own_id, messages));
        return write(transaction);
    });
}

} // namespace quorbel::coded_registry
