/*
 * Compiles the deliveries' JSON code: DeliveryListQuery is only read, DeliveryWindow and
 * DeliveryDocument only written, the other records named here both.
 */
#include "records/delivery_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(DeliveryDocumentDto, DeliveryControlDto, DeliveryControlIssueDto, LotDto, DeliveryDto,
                       DeliveryListQuery)
QUORBEL_JSON_WRITTEN_HERE(DeliveryDocumentDto, DeliveryControlDto, DeliveryControlIssueDto, LotDto, DeliveryDto,
                          DeliveryWindow, DeliveryDocument)

} // namespace quorbel
