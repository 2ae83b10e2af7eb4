#pragma once

// The records of other domains that a document may refer to, read for the
// reference choice only; nothing here writes.

#include "db/sqlite_connection.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace quorbel::document_reference_repository {

// A receiving control issue that has an issue type, with its control's
// protocol number; by protocol number, then id.
struct NonConformity {
    std::int64_t id {};
    std::string description;
    std::string protocol_number;
};
Result<std::vector<NonConformity>> list_non_conformities(db::Connection& connection);

// A lot whose status is "active", with its food's name; by lot number.
struct ActiveLot {
    std::int64_t id {};
    std::string number;
    std::string food_name;
};
Result<std::vector<ActiveLot>> list_active_lots(db::Connection& connection);

// A temperature incident not yet resolved; latest detection first.
struct OpenIncident {
    std::int64_t id {};
    std::string description;
};
Result<std::vector<OpenIncident>> list_open_temperature_incidents(db::Connection& connection);

} // namespace quorbel::document_reference_repository
