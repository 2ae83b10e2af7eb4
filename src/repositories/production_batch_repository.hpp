#pragma once

#include "db/list_description.hpp"
#include "db/sqlite_connection.hpp"
#include "db/write_transaction.hpp"
#include "records/list_window.hpp"
#include "records/own_food_records.hpp"
#include "records/row_stream.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Production batches and the ingredient lots they used. Every function runs
// on the connection it is given: a pooled one, or the caller's transaction.
namespace quorbel::production_batch_repository {

Result<bool> batch_code_in_use(db::Connection& connection, std::string_view batch_code);
// Answers the new batch's id; the batch carries no notes.
Result<std::int64_t> insert_production_batch(db::WriteTransaction& transaction, std::string_view batch_code,
                                             std::int64_t output_lot_id, std::string_view production_date,
                                             std::int64_t responsible_user_id);
Result<void> insert_batch_ingredient(db::WriteTransaction& transaction, std::int64_t batch_id,
                                     std::int64_t source_lot_id, double quantity, std::int64_t unit_of_measure_id);

// Production batches with their output lot and food; a batch whose output lot
// or food is missing drops out. Newest first, each handed to `visit` as it
// is read.
Result<void> for_each_production_batch(db::Connection& connection, records::RowVisitor<ProductionBatch> const& visit);
// Where a window of that list begins: after the batch recorded then with
// this id.
struct ProductionBatchKey {
    std::string created_at;
    std::int64_t id {};
};
// The next `batches` batches of that list after the key (from the first
// without one), in its order.
Result<std::vector<ProductionBatch>> get_production_batches_after(db::Connection& connection,
                                                                  std::optional<ProductionBatchKey> const& after,
                                                                  std::int64_t batches);
// The production history as its page shows it, latest recorded first.
extern db::ListDescription const history_list;

// One window of the same list, of the batches whose shown cells contain the
// search, and how many batches match.
Result<ProductionHistoryWindow> get_production_batch_window(db::Connection& connection, ListWindow const& window);
// An id without a listed batch is the row-not-found database error.
Result<ProductionBatch> get_production_batch(db::Connection& connection, std::int64_t batch_id);
// By food name; a row whose lot or food is missing drops out.
Result<std::vector<ProductionIngredient>> get_batch_ingredients(db::Connection& connection, std::int64_t batch_id);
Result<void> delete_batch_ingredients(db::WriteTransaction& transaction, std::int64_t batch_id);
// Answers the rows removed.
Result<int> delete_production_batch(db::WriteTransaction& transaction, std::int64_t batch_id);

} // namespace quorbel::production_batch_repository
