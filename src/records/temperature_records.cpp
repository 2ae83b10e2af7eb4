/*
 * Compiles JSON reading for the temperature and incident requests and queries, and writing for
 * their results; the stored row types appear in neither list.
 */
#include "records/temperature_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(TemperatureLogFromFE, TemperatureLogQuery, TemperatureIncidentTransferDto,
                       TemperatureIncidentWasteDto, TemperatureIncidentDto, UpdateTemperatureIncidentDto,
                       TemperatureIncidentQuery)
QUORBEL_JSON_WRITTEN_HERE(TemperatureLog, TemperatureLogWindow, IncidentLotDetail, TemperatureIncident,
                          TemperatureIncidentWindow)

} // namespace quorbel
