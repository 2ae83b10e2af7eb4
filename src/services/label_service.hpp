#pragma once

#include "db/pool.hpp"
#include "records/label_records.hpp"

#include <cstdint>
#include <vector>

namespace quorbel::label_service {

// The active label formats by name. The first call on a table without any
// format (active or not) creates the standard 60x40 mm one, written by
// `user_id`.
Result<std::vector<LabelTemplate>> get_label_templates(db::Pool& pool, std::int64_t user_id);

// The label of one lot. It names the owner company the settings record, else
// the first internal company with a name, else none. A lot or food that does
// not exist is a database error. An active lot whose expiry date has passed
// is told as "expired".
Result<LabelData> get_label_data(db::Pool& pool, std::int64_t lot_id);

} // namespace quorbel::label_service
