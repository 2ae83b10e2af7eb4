#pragma once

#include "records/department_records.hpp"
#include "web/router.hpp"

namespace quorbel::handlers {

// GET /api/departments: active and deactivated departments.
web::Response get_departments(WebState const& state, auth::AuthUser const& user);
// POST /api/departments: the token's owner is the author.
web::Response create_department(WebState const& state, auth::AuthUser const& user,
                                web::JsonBody<CreateDepartment> body);
// PUT /api/departments/{id}: the department named by the body's id; the path
// segment is not read.
web::Response update_department(WebState const& state, auth::AuthUser const& user,
                                web::JsonBody<UpdateDepartment> body);
// DELETE /api/departments/{id}: deactivates it.
web::Response delete_department(WebState const& state, auth::AuthUser const& user, web::Path<std::int64_t> id);

void register_department_routes(web::Router& router);

} // namespace quorbel::handlers
