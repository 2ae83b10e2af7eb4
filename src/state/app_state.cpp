#include "state/app_state.hpp"

#include "ground/logging.hpp"

namespace quorbel::app_state {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::state::app_state";

template <class Record>
std::expected<std::int64_t, std::string> cached_id(Guarded<std::optional<Record>> const& cache,
                                                   std::string const& missing)
{
    auto const id = cache.with([](auto const& value) { return value ? std::optional(value->id) : std::nullopt; });
    if (id)
        return *id;
    logging::warn(kTarget, missing);
    return std::unexpected(missing);
}

} // namespace

std::expected<std::int64_t, std::string> current_user_id(AppState const& state)
{
    return cached_id(state.current_user, "Nessun utente autenticato");
}

std::expected<std::int64_t, std::string> current_company_id(AppState const& state)
{
    return cached_id(state.owner_company, "Nessuna company memorizzata");
}

} // namespace quorbel::app_state
