/*
 * Lists, creates, updates and deactivates maintenance plans on top of the plan repository. Both
 * saves run the same validation first, then hand audited_write a callback that does the write and
 * read_back to fetch the stored plan. Removal takes the audited path too, but its callback only
 * deactivates the row. Each write passes the table name and the acting user along with its
 * callback.
 */
#include "services/maintenance_plan_service.hpp"

#include "repositories/maintenance_plan_repository.hpp"
#include "services/audited_write.hpp"
#include "services/maintenance_types.hpp"
#include "services/service_support.hpp"

namespace quorbel::maintenance_plan_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::maintenance_plan_service";
constexpr std::string_view kTable = "maintenance_plans";

// A template because create and update bring different request types with the same fields. It runs
// before audited_write is called, so a refused plan starts no write.
template <class Request>
Result<void> validate(Request const& plan)
{
    if (!maintenance_types::is_known(plan.maintenance_type))
        return refused("Tipo di manutenzione non valido");
    // 1 is the smallest interval accepted; 0 and negative values are refused.
    if (plan.interval_days < 1)
        return refused("L'intervallo in giorni deve essere maggiore di zero");
    // One reference is enough, and a plan that names both an equipment and a storage unit passes
    // as well.
    if (!plan.equipment_id && !plan.storage_unit_id)
        return refused("Il piano deve riferirsi a un'attrezzatura o a un'unità di conservazione");
    return {};
}

// Runs on the connection it is given, and unwraps the plan from the repository's row so that
// callers get the bare record.
Result<MaintenancePlan> read_back(db::Connection& transaction, std::int64_t id)
{
    return TRY(maintenance_plan_repository::get_by_id(transaction, id)).plan;
}

} // namespace

Result<std::vector<MaintenancePlan>> get_maintenance_plans(db::Pool& pool)
{
    auto rows = TRY(service_support::logged_list(
        service_support::read_pooled(pool, maintenance_plan_repository::get_all), kTarget, "maintenance plans"));
    return service_support::records_of<MaintenancePlan>(std::move(rows), &MaintenancePlanRow::plan);
}

Result<MaintenancePlan> create_maintenance_plan(db::Pool& pool, CreateMaintenancePlan const& plan, std::int64_t user_id)
{
    TRY(validate(plan));
    auto created = TRY(audited_write::create(
        pool, { kTable, user_id },
        [&](db::WriteTransaction& transaction) {
            return maintenance_plan_repository::insert(transaction, plan, user_id);
        },
        read_back));
    logging::debug(kTarget, fmt::format("Created maintenance plan with id={}", created.id));
    return created;
}

Result<MaintenancePlan> update_maintenance_plan(db::Pool& pool, UpdateMaintenancePlan const& plan, std::int64_t user_id)
{
    TRY(validate(plan));
    auto updated = TRY(audited_write::update(
        pool, { kTable, user_id }, plan.id,
        [&](db::WriteTransaction& transaction) { return maintenance_plan_repository::update(transaction, plan); },
        read_back));
    logging::debug(kTarget, fmt::format("Updated maintenance plan with id={}", plan.id));
    return updated;
}

Result<void> delete_maintenance_plan(db::Pool& pool, std::int64_t id, std::int64_t user_id)
{
    TRY(audited_write::remove(pool, { kTable, user_id }, id, [&](db::WriteTransaction& transaction) {
        return maintenance_plan_repository::deactivate(transaction, id);
    }));
    logging::debug(kTarget, fmt::format("Deleted maintenance plan with id={}", id));
    return {};
}

} // namespace quorbel::maintenance_plan_service
