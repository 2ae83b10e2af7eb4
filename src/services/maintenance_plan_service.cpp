#include "services/maintenance_plan_service.hpp"

#include "repositories/audit_log_repository.hpp"
#include "repositories/maintenance_plan_repository.hpp"
#include "services/maintenance_types.hpp"
#include "services/service_support.hpp"

namespace quorbel::maintenance_plan_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::maintenance_plan_service";
constexpr std::string_view kTable = "maintenance_plans";

template <class Request>
Result<void> validate(Request const& plan)
{
    if (!maintenance_types::is_known(plan.maintenance_type))
        return std::unexpected(AppError::validation("Tipo di manutenzione non valido"));
    if (plan.interval_days < 1)
        return std::unexpected(AppError::validation("L'intervallo in giorni deve essere maggiore di zero"));
    if (!plan.equipment_id && !plan.storage_unit_id)
        return std::unexpected(
            AppError::validation("Il piano deve riferirsi a un'attrezzatura o a un'unità di conservazione"));
    return {};
}

Result<MaintenancePlan> read_back(db::Connection& transaction, std::int64_t id)
{
    return TRY(maintenance_plan_repository::get_by_id(transaction, id)).plan;
}

} // namespace

Result<std::vector<MaintenancePlan>> get_maintenance_plans(db::Pool& pool)
{
    auto const read = [&]() -> Result<std::vector<MaintenancePlanRow>> {
        auto connection = TRY(pool.acquire());
        return maintenance_plan_repository::get_all(*connection);
    };
    auto rows = TRY(service_support::logged_list(read(), kTarget, "maintenance plans"));
    return service_support::records_of<MaintenancePlan>(std::move(rows), &MaintenancePlanRow::plan);
}

Result<MaintenancePlan> create_maintenance_plan(db::Pool& pool, CreateMaintenancePlan const& plan, std::int64_t user_id)
{
    TRY(validate(plan));
    auto created = TRY(db::with_write_transaction(pool, [&](db::Connection& transaction) -> Result<MaintenancePlan> {
        auto const id = TRY(maintenance_plan_repository::insert(transaction, plan, user_id));
        TRY(audit_log_repository::insert(transaction, kTable, id, audit_log_repository::kInsert, user_id));
        return read_back(transaction, id);
    }));
    logging::debug(kTarget, fmt::format("Created maintenance plan with id={}", created.id));
    return created;
}

Result<MaintenancePlan> update_maintenance_plan(db::Pool& pool, UpdateMaintenancePlan const& plan, std::int64_t user_id)
{
    TRY(validate(plan));
    auto updated = TRY(db::with_write_transaction(pool, [&](db::Connection& transaction) -> Result<MaintenancePlan> {
        if (TRY(maintenance_plan_repository::update(transaction, plan)) == 0)
            return std::unexpected(AppError::not_found());
        TRY(audit_log_repository::insert(transaction, kTable, plan.id, audit_log_repository::kUpdate, user_id));
        return read_back(transaction, plan.id);
    }));
    logging::debug(kTarget, fmt::format("Updated maintenance plan with id={}", plan.id));
    return updated;
}

Result<void> delete_maintenance_plan(db::Pool& pool, std::int64_t id, std::int64_t user_id)
{
    TRY(db::with_write_transaction(pool, [&](db::Connection& transaction) -> Result<void> {
        if (TRY(maintenance_plan_repository::deactivate(transaction, id)) == 0)
            return std::unexpected(AppError::not_found());
        TRY(audit_log_repository::insert(transaction, kTable, id, audit_log_repository::kDelete, user_id));
        return {};
    }));
    logging::debug(kTarget, fmt::format("Deleted maintenance plan with id={}", id));
    return {};
}

} // namespace quorbel::maintenance_plan_service
