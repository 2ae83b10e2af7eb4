/*
 * Reads the logged-in user and owner company from the shared state, turning an empty slot into an
 * error that is also logged. Each read takes the slot's lock once, so a result is a snapshot that
 * a later write does not change.
 */
#include "state/app_state.hpp"

#include "ground/logging.hpp"

namespace quorbel::app_state {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::state::app_state";

std::unexpected<std::string> missing(std::string text)
{
    // Must come before the return, which moves the text away.
    logging::warn(kTarget, text);
    return std::unexpected(std::move(text));
}

template <class Record>
std::expected<Record, std::string> cached(Guarded<std::optional<Record>> const& cache, std::string const& absent)
{
    // The move empties only this local copy, made under the lock; the cached record stays whole.
    if (auto value = cache.get())
        return std::move(*value);
    return missing(absent);
}

template <class Record>
std::expected<std::int64_t, std::string> cached_id(Guarded<std::optional<Record>> const& cache,
                                                   std::string const& absent)
{
    // Copies just the id out under the lock, sparing a copy of the whole record.
    auto const id = cache.with([](auto const& value) { return value ? std::optional(value->id) : std::nullopt; });
    if (id)
        return *id;
    return missing(absent);
}

constexpr std::string_view kNobodyLoggedIn = "Nessun utente autenticato";

} // namespace

std::expected<std::int64_t, std::string> current_user_id(AppState const& state)
{
    return cached_id(state.current_user, std::string(kNobodyLoggedIn));
}

std::expected<UserInfo, std::string> current_user(AppState const& state)
{
    return cached(state.current_user, std::string(kNobodyLoggedIn));
}

std::expected<std::int64_t, std::string> current_company_id(AppState const& state)
{
    return cached_id(state.owner_company, "Nessuna company memorizzata");
}

} // namespace quorbel::app_state
