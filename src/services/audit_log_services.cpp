#include "services/audit_log_services.hpp"

#include "repositories/audit_log_repository.hpp"

namespace quorbel::audit_log_services {

Result<std::vector<AuditLog>> get_audit_logs(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    return audit_log_repository::get_all(*connection);
}

Result<AuditLogWindow> get_audit_log_window(db::Pool& pool, AuditLogQuery const& query, ListWindow const& window)
{
    auto connection = TRY(pool.acquire());
    auto rows = TRY(audit_log_repository::get_window(*connection, query, window));
    auto const total = TRY(audit_log_repository::count_matching(*connection, query, window));
    return AuditLogWindow { .rows = std::move(rows), .total = total };
}

} // namespace quorbel::audit_log_services
