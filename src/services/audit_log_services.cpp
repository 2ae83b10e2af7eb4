#include "services/audit_log_services.hpp"

#include "repositories/audit_log_repository.hpp"

namespace quorbel::audit_log_services {

Result<std::vector<AuditLog>> get_audit_logs(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    return audit_log_repository::get_all(*connection);
}

} // namespace quorbel::audit_log_services
