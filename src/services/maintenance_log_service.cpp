/*
 * Lists, creates, changes and deletes maintenance logs. Creates and updates are validated on the
 * service's own copy of the request, then passed to audited_write together with the table name,
 * the acting user, the repository step and a function to read the row back. The lists unwrap the
 * plain log from the wider rows that the repository returns.
 */
#include "services/maintenance_log_service.hpp"

#include "ground/text.hpp"
#include "repositories/maintenance_log_repository.hpp"
#include "services/audited_write.hpp"
#include "services/maintenance_types.hpp"
#include "services/service_support.hpp"

namespace quorbel::maintenance_log_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::maintenance_log_service";
constexpr std::string_view kTable = "maintenance_logs";

// Checks the request, first failure first, and trims the description that
// will be stored. The execution date is only checked trimmed: it is stored
// as sent.
template <class Request>
Result<void> normalize_and_validate(Request& log)
{
    // The type must be one that maintenance_types knows; this is tested before any field is
    // altered.
    if (!maintenance_types::is_known(log.maintenance_type))
        return refused("Tipo di manutenzione non valido");
    // Written back into the request, so the later insert or update stores the trimmed text.
    // Trimming first also makes a description of spaces count as empty.
    log.description = std::string(text::trim(log.description));
    if (log.description.empty())
        return refused("Inserisci una descrizione della manutenzione");
    if (text::trim(log.performed_at).empty())
        return refused("Inserisci la data di esecuzione");
    // One of the two references is enough, and both together are accepted; whether they exist is
    // not tested here.
    if (!log.equipment_id && !log.storage_unit_id)
        return refused("La manutenzione deve riferirsi a un'attrezzatura o a un'unità di conservazione");
    return {};
}

// Given to audited_write by both create and update. It works on the connection it is handed, so it
// can see a row that is not yet committed.
Result<MaintenanceLog> read_back(db::Connection& transaction, std::int64_t id)
{
    return TRY(maintenance_log_repository::get_by_id(transaction, id)).log;
}

} // namespace

Result<std::vector<MaintenanceLog>> get_maintenance_logs(db::Pool& pool)
{
    auto rows = TRY(service_support::logged_list(
        service_support::read_pooled(pool, maintenance_log_repository::get_all), kTarget, "maintenance logs"));
    // The member pointer picks the log out of each row; the rows are moved in, as they are not
    // needed afterwards.
    return service_support::records_of<MaintenanceLog>(std::move(rows), &MaintenanceLogRow::log);
}

Result<MaintenanceLogWindow> get_maintenance_log_window(db::Pool& pool, MaintenanceLogQuery const&,
                                                        ListWindow const& window)
{
    // Acquiring, reading and counting are wrapped in one function, so that a failure in any of
    // them reaches logged_list as a single result.
    auto const read = [&]() -> Result<MaintenanceLogWindow> {
        auto connection = TRY(pool.acquire());
        auto rows = TRY(maintenance_log_repository::get_window(*connection, window));
        // Counted before the rows are moved out below, because the count takes their number; both
        // reads use the same connection.
        auto const count = TRY(maintenance_log_repository::count_matching(*connection, window, rows.size()));
        return MaintenanceLogWindow {
            count, service_support::records_of<MaintenanceLog>(std::move(rows), &MaintenanceLogRow::log)
        };
    };
    return service_support::logged_list(read(), kTarget, "maintenance logs");
}

// The request is taken by value, because validation rewrites its description; the caller's object
// stays as it was.
Result<MaintenanceLog> create_maintenance_log(db::Pool& pool, CreateMaintenanceLog log, std::int64_t user_id)
{
    TRY(normalize_and_validate(log));
    auto created = TRY(audited_write::create(
        pool, { kTable, user_id },
        [&](db::WriteTransaction& transaction) {
            return maintenance_log_repository::insert(transaction, log, user_id);
        },
        read_back));
    logging::debug(kTarget, fmt::format("Created maintenance log with id={}", created.id));
    return created;
}

Result<MaintenanceLog> update_maintenance_log(db::Pool& pool, UpdateMaintenanceLog log, std::int64_t user_id)
{
    TRY(normalize_and_validate(log));
    // The id is passed separately from the step that writes, so audited_write knows which record
    // is concerned.
    auto updated = TRY(audited_write::update(
        pool, { kTable, user_id }, log.id,
        [&](db::WriteTransaction& transaction) { return maintenance_log_repository::update(transaction, log); },
        read_back));
    logging::debug(kTarget, fmt::format("Updated maintenance log with id={}", log.id));
    return updated;
}

Result<void> delete_maintenance_log(db::Pool& pool, std::int64_t id, std::int64_t user_id)
{
    // No read-back function is passed, as no row remains to be returned; a failure leaves before
    // the log line.
    TRY(audited_write::remove(pool, { kTable, user_id }, id, [&](db::WriteTransaction& transaction) {
        return maintenance_log_repository::remove(transaction, id);
    }));
    logging::debug(kTarget, fmt::format("Deleted maintenance log with id={}", id));
    return {};
}

} // namespace quorbel::maintenance_log_service
