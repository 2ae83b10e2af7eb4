#pragma once

#include "db/pool.hpp"
#include "records/list_window.hpp"
#include "records/quality_control_records.hpp"

#include <cstdint>
#include <string>
#include <vector>

// Internal quality controls of produced lots. Each controlled lot records
// the quantity controlled and accepted, an outcome and, unless accepted, its
// issues; what was controlled and not accepted leaves stock at once as one
// "waste" movement whose origin is the controlled-lot row. Every change runs
// in one transaction with its audit rows: a refused request leaves nothing.
namespace quorbel::quality_control_service {

// Answer their confirmation texts, naming the stored protocol number.
Result<std::string> create_qc(db::Pool& pool, InternalQcDto const& control, std::int64_t user_id);
// Brings the stored control in line with the sent one: rows no longer sent
// go with their issues and waste, the sent ones are checked and saved again.
Result<std::string> update_qc(db::Pool& pool, InternalQcDto const& control, std::int64_t user_id);
// Refused once any controlled lot has been sold.
Result<std::string> delete_qc(db::Pool& pool, std::int64_t control_id, std::int64_t user_id);

// The checks of one controlled lot on the caller's transaction; only reads.
// `also_controlled` is what earlier lots of the same request control of the
// same lot, so that several rows together never exceed its stock.
Result<void> validate_qc_lot(db::Connection& transaction, InternalQcLotDto const& lot, double also_controlled = 0);
// Writes one controlled lot (updating the row when its id is above 0),
// replaces its issues and its waste movement; answers the row id.
Result<std::int64_t> save_qc_lot(db::WriteTransaction& transaction, InternalQcLotDto const& lot,
                                 std::int64_t control_id, std::int64_t user_id);

// Newest inspection first, each with its lots and their issues.
Result<std::vector<QualityControl>> get_qcs(db::Pool& pool);
// One window of the controls that match the search, with how many match.
Result<QualityControlWindow> get_qc_window(db::Pool& pool, QualityControlListQuery const& query,
                                           ListWindow const& window);
// A validation error "Controllo qualità non trovato." when there is none.
Result<QualityControl> get_qc_by_id(db::Pool& pool, std::int64_t control_id);

} // namespace quorbel::quality_control_service
