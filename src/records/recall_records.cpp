/*
 * Compiles the JSON reading of recall requests and the writing of their answers.
 */
#include "records/recall_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

// RecallLot needs its own entry because writing a Recall writes its lots.
QUORBEL_JSON_READ_HERE(NewRecallDto, ApplyConsequenceDto, RecallPreviewParams, RecallReopenParams, RecallQuery)
QUORBEL_JSON_WRITTEN_HERE(RecallPreviewLot, RecallPreview, LotStatus, RecallLot, Recall, RecallWindow, RecallCustomer,
                          DescendantLot, BlockedLot)

} // namespace quorbel
