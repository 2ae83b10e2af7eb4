/*
 * Connects the company commands to company_service. A typical handler fetches the app state, reads
 * its arguments, calls the service on the pool, then passes the result through `noted`, which logs
 * a success, and `answer`, which logs a failure and shapes the rejection. get_owner_company_data
 * and insert_owner_company also write the owner company cached in the state.
 */
#include "commands/company_commands.hpp"

#include "commands/domain_commands.hpp"
#include "services/company_service.hpp"

namespace quorbel::commands {

namespace {

// The pattern takes the full command name, so `get_companies_by_type` logs "Errore in
// get_companies_by_type(): " before the error.
constexpr CommandDomain kDomain { RejectAs::Plain, "quorbel_lib::commands::company_commands", "Errore in {0}(): " };
// Has no placeholder, so insert_company and insert_owner_company log the same prefix although
// their names differ.
constexpr auto kInsertFailed = kDomain.logging_as("Insert NEW company failed!: ");

// Logs `success` followed by `subject` when the work succeeded.
template <class T>
Result<T> noted(Result<T> result, std::string_view success, std::string_view subject)
{
    // A failure passes through silently, because the `answer` around this call logs it; logging
    // here too would write it twice.
    if (result)
        logging::info(kDomain.target, std::string(success) + std::string(subject));
    return result;
}

CommandResult get_companies_by_type(CommandContext const& context)
{
    // The state is asked for before the arguments, so a call arriving before setup has registered
    // it is refused for that reason, whatever its arguments hold.
    auto const state = TRY(context.app_state());
    auto const type = TRY(context.args().required<std::string>("companyType"));
    return answer(company_service::get_companies_by_type(*state->pool, type), kDomain, context.name());
}

CommandResult insert_company(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const company = TRY(context.args().required<DbCompany>("company"));
    // The logged name comes from the argument, not from the service's result, so `noted` works the
    // same whatever type the service returns.
    return answer(
        noted(company_service::insert_company(*state->pool, company), "Aggiunta nuova COMPANY: ", company.legal_name),
        kInsertFailed, context.name());
}

CommandResult update_company(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const company = TRY(context.args().required<DtoCompany>("company"));
    return answer(
        noted(company_service::update_company(*state->pool, company), "Modificati dati COMPANY: ", company.legal_name),
        kDomain.logging_as("UPDATE company failed!: "), context.name());
}

CommandResult delete_company(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const id = TRY(context.args().required<std::int64_t>("companyId"));
    // With an empty subject the success line is just "Rimossa company"; the id is not part of it.
    return answer(noted(company_service::delete_company(*state->pool, id), "Rimossa company", ""),
                  kDomain.logging_as("Errore nell'eliminazione di una company: "), context.name());
}

CommandResult import_companies(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    // The whole list is read before the service is called, so a refused argument means that
    // nothing has been imported.
    auto const companies = TRY(context.args().required<std::vector<DbCompany>>("companies"));
    return answer(
        noted(company_service::import_producers(*state->pool, companies), "Importati produttori import_producers", ""),
        kDomain.logging_as("Errore nell'importazione massiva import_producers: "), context.name());
}

// Keeps the owner company found in the cache; finding none keeps what the
// cache held.
CommandResult get_owner_company_data(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto company = company_service::get_owner_company(*state->pool);
    // The outer test is for a failed read, the inner one for a company that was found. The cache
    // must be set before the return below, which moves `company` away.
    if (company && *company)
        state->owner_company.set(**company);
    return answer(std::move(company), kDomain, context.name());
}

CommandResult insert_owner_company(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const company = TRY(context.args().required<OwnerDtoCompany>("company"));
    auto const stored = company_service::insert_owner_company(*state->pool, company);
    // Leaving here on failure keeps the cached owner company as it was.
    if (!stored)
        return answer(stored, kInsertFailed, context.name());
    // The cache takes the record the service returned rather than the page's argument, so it
    // follows what the service reports as stored.
    state->owner_company.update([&](auto& cached) {
        cached = *stored;
        logging::info(kDomain.target, "Aggiunta nuova COMPANY: " + stored->legal_name);
    });
    // The page gets a fixed confirmation, not the record. `confirm` accepts only a Result<void>,
    // so the text is built here.
    return Json("Dati inseriti correttamente");
}

CommandResult update_owner_company(CommandContext const& context)
{
    auto const state = TRY(context.app_state());
    auto const company = TRY(context.args().required<OwnerDtoCompany>("company"));
    return answer(noted(company_service::update_owner_company(*state->pool, company),
                        "Modificati dati owner COMPANY: ", company.legal_name),
                  kDomain.logging_as("UPDATE owner company failed!: "), context.name());
}

} // namespace

void register_company_commands(CommandTable& table)
{
    DomainCommands commands(table, kDomain);
    // Needs no handler of its own: the service function is handed over directly, and its failures
    // use the domain's default prefix.
    commands.listing("get_companies", company_service::get_companies);
    commands.add("get_companies_by_type", get_companies_by_type);
    commands.add("insert_company", insert_company);
    commands.add("update_company", update_company);
    commands.add("delete_company", delete_company);
    commands.add("import_companies", import_companies);
    commands.add("get_owner_company_data", get_owner_company_data);
    commands.add("insert_owner_company", insert_owner_company);
    commands.add("update_owner_company", update_owner_company);
}

} // namespace quorbel::commands
