#include "commands/company_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/company_service.hpp"
#include "state/app_state.hpp"

namespace quorbel::commands {

namespace {

using app::CommandContext;
using app::CommandResult;
using app::RejectAs;

constexpr std::string_view kTarget = "quorbel_lib::commands::company_commands";

// Logs `success` followed by `subject` when the work succeeded.
template <class T>
Result<T> noted(Result<T> result, std::string_view success, std::string_view subject)
{
    if (result)
        logging::info(kTarget, std::string(success) + std::string(subject));
    return result;
}

CommandResult get_companies_by_type(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const type = TRY(context.args().required<std::string>("companyType"));
    return app::answer(company_service::get_companies_by_type(*state->pool, type), RejectAs::Plain,
                       { kTarget, "Errore in get_companies_by_type(): " });
}

CommandResult insert_company(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const company = TRY(context.args().required<DbCompany>("company"));
    return app::answer(noted(company_service::insert_company(*state->pool, company), "Aggiunta nuova COMPANY: ",
                             company.legal_name),
                       RejectAs::Plain, { kTarget, "Insert NEW company failed!: " });
}

CommandResult update_company(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const company = TRY(context.args().required<DtoCompany>("company"));
    return app::answer(noted(company_service::update_company(*state->pool, company), "Modificati dati COMPANY: ",
                             company.legal_name),
                       RejectAs::Plain, { kTarget, "UPDATE company failed!: " });
}

CommandResult delete_company(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int64_t>("companyId"));
    return app::answer(noted(company_service::delete_company(*state->pool, id), "Rimossa company", ""),
                       RejectAs::Plain, { kTarget, "Errore nell'eliminazione di una company: " });
}

CommandResult import_companies(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const companies = TRY(context.args().required<std::vector<DbCompany>>("companies"));
    return app::answer(noted(company_service::import_producers(*state->pool, companies),
                             "Importati produttori import_producers", ""),
                       RejectAs::Plain, { kTarget, "Errore nell'importazione massiva import_producers: " });
}

// Keeps the owner company found in the cache; finding none keeps what the
// cache held.
CommandResult get_owner_company_data(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto company = company_service::get_owner_company(*state->pool);
    if (company && *company)
        state->owner_company.set(**company);
    return app::answer(std::move(company), RejectAs::Plain, { kTarget, "Errore in get_owner_company_data(): " });
}

CommandResult insert_owner_company(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const company = TRY(context.args().required<OwnerDtoCompany>("company"));
    auto const stored = company_service::insert_owner_company(*state->pool, company);
    if (!stored) {
        app::log_failure({ kTarget, "Insert NEW company failed!: " }, stored.error());
        return std::unexpected(app::rejection(RejectAs::Plain, error_message(stored.error())));
    }
    state->owner_company.update([&](auto& cached) {
        cached = *stored;
        logging::info(kTarget, "Aggiunta nuova COMPANY: " + stored->legal_name);
    });
    return app::Json("Dati inseriti correttamente");
}

CommandResult update_owner_company(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const company = TRY(context.args().required<OwnerDtoCompany>("company"));
    return app::answer(noted(company_service::update_owner_company(*state->pool, company),
                             "Modificati dati owner COMPANY: ", company.legal_name),
                       RejectAs::Plain, { kTarget, "UPDATE owner company failed!: " });
}

} // namespace

void register_company_commands(app::CommandTable& table)
{
    table.add("get_companies",
              app::listing_command(RejectAs::Plain, { kTarget, "Errore in get_companies(): " },
                                   company_service::get_companies));
    table.add("get_companies_by_type", get_companies_by_type);
    table.add("insert_company", insert_company);
    table.add("update_company", update_company);
    table.add("delete_company", delete_company);
    table.add("import_companies", import_companies);
    table.add("get_owner_company_data", get_owner_company_data);
    table.add("insert_owner_company", insert_owner_company);
    table.add("update_owner_company", update_owner_company);
}

} // namespace quorbel::commands
