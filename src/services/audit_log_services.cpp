/*
 * Reads the audit journal, whole or one window of a query, by passing the call on to the
 * repository.
 */
#include "services/audit_log_services.hpp"

#include "repositories/audit_log_repository.hpp"
#include "services/service_support.hpp"

namespace quorbel::audit_log_services {

Result<std::vector<AuditLog>> get_audit_logs(db::Pool& pool)
{
    return service_support::read_pooled(pool, audit_log_repository::get_all);
}

Result<AuditLogWindow> get_audit_log_window(db::Pool& pool, AuditLogQuery const& query, ListWindow const& window)
{
    // A failed acquire returns its error here, before any query runs.
    auto connection = TRY(pool.acquire());
    return audit_log_repository::get_window(*connection, query, window);
}

} // namespace quorbel::audit_log_services
