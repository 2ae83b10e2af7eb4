/*
 * Compiles the JSON reading of sale requests and the writing of answers.
 */
#include "records/sale_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

// Reading NewSaleDto also reads its items, hence NewSaleItemDto.
QUORBEL_JSON_READ_HERE(NewSaleItemDto, NewSaleDto, SaleListQuery)
QUORBEL_JSON_WRITTEN_HERE(SaleSummaryItem, SaleSummary, SaleWindow, SaleDetailItem, SaleDetail, SaleChannel,
                          SaleableFood)

} // namespace quorbel
