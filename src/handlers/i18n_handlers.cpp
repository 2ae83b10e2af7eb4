#include "handlers/i18n_handlers.hpp"

#include "ground/logging.hpp"
#include "services/translation_service.hpp"

namespace quorbel::handlers {

web::Response get_translations(WebState const& state, auth::AuthUser const&)
{
    auto const table = translation_service::read_locale_dir(state.locales_dir);
    if (!table)
        return web::reply::text(web::http::status::internal_server_error, table.error());
    return web::reply::json(translation_service::table_json(*table));
}

web::Response get_locale(auth::AuthUser const&)
{
    // Asked on every page a tablet opens: at info level it would fill the
    // capped log, and the log would start over, within a few thousand requests.
    logging::debug("quorbel_lib::repositories::configuration_repository",
                   "load_quorbel_language_from_db() starting...");
    return web::reply::json("it");
}

void register_i18n_routes(web::Router& router)
{
    router.get("/api/i18n/translations", get_translations);
    router.get("/api/i18n/locale", get_locale);
}

} // namespace quorbel::handlers
