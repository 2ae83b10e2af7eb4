#pragma once

#include "web/router.hpp"

#include <cstdint>
#include <expected>

namespace quorbel::handlers {

// The owner company recorded in the database, read on every request, for the
// routes that produce in its name; none recorded, or a failed read, is the
// 400 "Nessuna azienda proprietaria configurata".
std::expected<std::int64_t, web::Response> owner_company_id(WebState const& state);

} // namespace quorbel::handlers
