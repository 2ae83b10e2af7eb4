#pragma once

#include "db/list_search_making.hpp"
#include "db/pool.hpp"
#include "ground/attempt_throttle.hpp"
#include "records/company_records.hpp"
#include "records/lan_records.hpp"
#include "records/user_records.hpp"
#include "state/guarded.hpp"
#include "state/lan_server_handle.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quorbel {

// The one shared state of the back end. The logged-in user and the owner
// company are never emptied once set: they keep the last value written.
struct AppState {
    explicit AppState(std::shared_ptr<db::Pool> database_pool)
        : pool(std::move(database_pool))
        , search_making(pool)
    {
    }

    std::shared_ptr<db::Pool> pool;
    // The making of the lists' kept search texts, beside the other work.
    db::ListSearchMaking search_making;
    Guarded<std::optional<UserInfo>> current_user;
    // Failed log-ins by the user their nick names, which slow down the next
    // attempts.
    AttemptThrottle login_attempts;
    Guarded<std::optional<OwnerDtoCompany>> owner_company;
    // Held for a whole LAN start, so starts and stops follow one another;
    // always taken before `lan_status` when both are needed.
    Guarded<std::optional<LanServerHandle>> lan_server_handle;
    Guarded<LanStatus> lan_status;
    // Why the automatic start at opening failed, when it did.
    Guarded<std::optional<std::string>> lan_autostart_error;
};

// Language code -> translation key -> text.
using TranslationTable = std::map<std::string, std::map<std::string, std::string>, std::less<>>;

struct I18nData {
    std::string locale;
    TranslationTable translations;
};

// The desktop language and the loaded translations, under one lock.
using I18nState = Guarded<I18nData>;

namespace app_state {

// The logged-in user's id, or "Nessun utente autenticato" (logged as a warning).
std::expected<std::int64_t, std::string> current_user_id(AppState const& state);
// The same with the whole user, as it was when they logged in.
std::expected<UserInfo, std::string> current_user(AppState const& state);
// The cached owner company's id, or "Nessuna company memorizzata" (logged as a
// warning). Answers from the cache alone, never from the database.
std::expected<std::int64_t, std::string> current_company_id(AppState const& state);

} // namespace app_state

} // namespace quorbel
