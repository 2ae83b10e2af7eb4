/*
 * Lists, creates, changes and deactivates departments through the department repository. Lists
 * come from a pooled read and are reduced from rows to plain records. Creating and updating
 * validate code and name before a transaction is asked for, then pass their statements as a
 * callback to `audited_write`, along with the table name and the acting user. The callback checks
 * that the code is free just before it writes.
 */
#include "services/department_service.hpp"

#include "ground/logging.hpp"
#include "repositories/department_repository.hpp"
#include "services/audited_write.hpp"
#include "services/coded_registry.hpp"
#include "services/service_support.hpp"

#include <utility>

namespace quorbel::department_service {

namespace {

constexpr std::string_view kTarget = "quorbel_lib::services::department_service";
constexpr std::string_view kTable = "departments";
// One set of texts for both the validation and the free-code check; the 2 in them has to agree
// with the limit `coded_registry::validate` applies.
constexpr coded_registry::Messages kMessages {
    .code_too_short = "Il codice del reparto deve essere di almeno 2 caratteri",
    .name_too_short = "La denominazione del reparto deve essere di almeno 2 caratteri",
    .code_in_use = "Codice reparto già in uso. Scegli un codice diverso.",
};

std::vector<Department> departments_of(std::vector<DepartmentRow>&& rows)
{
    return service_support::records_of<Department>(std::move(rows), &DepartmentRow::department);
}

} // namespace

Result<std::vector<Department>> list_departments(db::Pool& pool)
{
    return departments_of(TRY(service_support::logged_list(
        service_support::read_pooled(pool, department_repository::list_all), kTarget, "departments")));
}

Result<std::vector<Department>> list_active_departments(db::Pool& pool)
{
    return departments_of(TRY(service_support::read_pooled(pool, department_repository::list_active)));
}

Result<Department> create_department(db::Pool& pool, CreateDepartment const& department, std::int64_t user_id)
{
    auto const valid = TRY(coded_registry::validate(department.code, department.name, kMessages));
    auto const insert = [&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
        // Checked in the transaction that inserts, so that no other write takes the code between
        // check and insert; a new department has no id of its own to pass, hence `std::nullopt`.
        TRY(coded_registry::ensure_code_free(transaction, department_repository::get_by_code, valid.code, std::nullopt,
                                             kMessages));
        return department_repository::insert(transaction, valid.code, valid.name, department.description, user_id);
    };
    auto const created = TRY(
        audited_write::create(pool, { kTable, user_id }, insert, department_repository::get_by_id));
    logging::debug(kTarget, "Created department with id=" + std::to_string(created.id));
    return created.department();
}

Result<Department> update_department(db::Pool& pool, UpdateDepartment const& department, std::int64_t user_id)
{
    auto const valid = TRY(coded_registry::validate(department.code, department.name, kMessages));
    auto const change = [&](db::WriteTransaction& transaction) -> Result<int> {
        // The department's own id goes along so that keeping its code is no clash: department 4
        // can be saved again under the code it already has.
        TRY(coded_registry::ensure_code_free(transaction, department_repository::get_by_code, valid.code, department.id,
                                             kMessages));
        return department_repository::update(transaction, department.id, valid.code, valid.name, department.description,
                                             department.active);
    };
    auto const updated = TRY(
        audited_write::update(pool, { kTable, user_id }, department.id, change, department_repository::get_by_id));
    logging::debug(kTarget, "Updated department with id=" + std::to_string(updated.id));
    return updated.department();
}

Result<void> deactivate_department(db::Pool& pool, std::int64_t id, std::int64_t user_id)
{
    TRY(audited_write::remove(pool, { kTable, user_id }, id, [id](db::WriteTransaction& transaction) {
        // The row stays and is merely deactivated, although the change is audited through `remove`
        // and logged as a deletion.
        return department_repository::deactivate(transaction, id);
    }));
    logging::debug(kTarget, "Deleted department with id=" + std::to_string(id));
    return {};
}

} // namespace quorbel::department_service
