#pragma once

#include "records/record.hpp"
#include "records/list_window.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quorbel {

// One lot as every domain reads it by id.
struct Lot {
    std::int64_t id {};
    std::string lot_uuid;
    std::int64_t supplier_id {};
    std::string number;
    std::int64_t food_id {};
    std::string lot_type;
    std::optional<std::string> production_date;
    // Always present when read: the column is NOT NULL, "" means no expiry.
    std::optional<std::string> expiration_date;
    std::int64_t unit_of_measure_id {};
    std::optional<double> temp_detected;
    std::optional<double> temp_expected_min;
    std::optional<double> temp_expected_max;
    std::optional<std::string> notes;
    std::int64_t status_id {};
    std::string created_at;
    std::int64_t created_by {};
};
QUORBEL_RECORD(Lot,
               (id, lot_uuid, supplier_id, number, food_id, lot_type, production_date, expiration_date,
                unit_of_measure_id, temp_detected, temp_expected_min, temp_expected_max, notes, status_id, created_at,
                created_by))

// The values of a lot about to be created; the repository adds its UUID and
// the status "active".
struct NewLot {
    std::int64_t supplier_id {};
    std::string number;
    std::int64_t food_id {};
    // "incoming" (receiving) or "internal" (own production).
    std::string lot_type;
    std::optional<std::string> production_date;
    // No value is refused by the table's NOT NULL; "" means no expiry.
    std::optional<std::string> expiration_date;
    std::int64_t unit_of_measure_id {};
    std::optional<double> temp_detected;
    std::optional<double> temp_expected_min;
    std::optional<double> temp_expected_max;
    std::optional<std::string> notes;
    std::int64_t created_by {};
};

// The values with which editing a received delivery rewrites a lot.
struct LotDeliveryValues {
    std::int64_t supplier_id {};
    std::string number;
    std::optional<std::string> production_date;
    std::optional<std::string> expiration_date;
    std::int64_t unit_of_measure_id {};
    std::optional<double> temp_detected;
    std::optional<double> temp_expected_min;
    std::optional<double> temp_expected_max;
};

// An active lot of a food that still holds stock.
struct SaleableLot {
    std::int64_t lot_id {};
    std::string lot_number;
    std::optional<std::string> expiration_date;
    double quantity_available {};
    std::int64_t unit_of_measure_id {};
    std::optional<std::string> um_symbol;
};
QUORBEL_RECORD(SaleableLot, (lot_id, lot_number, expiration_date, quantity_available, unit_of_measure_id, um_symbol))

// The balance of one lot of a food.
struct LotBalance {
    std::int64_t food_id {};
    // "" means no expiry.
    std::string expiration_date;
    double balance {};
};
QUORBEL_RECORD(LotBalance, (food_id, expiration_date, balance))

// Goods refused at receiving, with copies of the document's and the food's
// data so that the row reads on its own.
struct RejectedLot {
    std::int64_t id {};
    std::optional<std::int64_t> delivery_document_id;
    std::optional<std::string> delivery_document_number;
    std::optional<std::string> delivery_document_date;
    std::optional<std::int64_t> lot_id;
    std::int64_t supplier_id {};
    std::optional<std::string> supplier_food_barcode;
    std::string supplier_food_name;
    std::string supplier_lot_number;
    double received_quantity {};
    double rejected_quantity {};
    std::int64_t unit_of_measure_id {};
    std::int64_t issue_category_id {};
    std::int64_t issue_type_id {};
    std::optional<std::string> description;
    // Read back but never written by the program.
    std::optional<std::int64_t> quality_control_lot_id;
    std::optional<std::string> protocol_number;
    std::string created_at;
    std::int64_t created_by {};
};
QUORBEL_RECORD(RejectedLot,
               (id, delivery_document_id, delivery_document_number, delivery_document_date, lot_id, supplier_id,
                supplier_food_barcode, supplier_food_name, supplier_lot_number, received_quantity, rejected_quantity,
                unit_of_measure_id, issue_category_id, issue_type_id, description, quality_control_lot_id,
                protocol_number, created_at, created_by))

// How the refused goods are asked for: a window (see list_window.hpp).
struct RejectedLotQuery {
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
};
QUORBEL_RECORD(RejectedLotQuery, (offset, limit, search))

struct RejectedLotWindow : WindowCount {
    std::vector<RejectedLot> rows;
};
QUORBEL_RECORD(RejectedLotWindow, (rows, total))

// The values of a refused-goods row about to be written.
struct NewRejectedLot {
    std::optional<std::int64_t> delivery_document_id;
    std::string delivery_document_number;
    std::string delivery_document_date;
    std::optional<std::int64_t> lot_id;
    std::int64_t supplier_id {};
    std::optional<std::string> supplier_food_barcode;
    std::string supplier_food_name;
    std::string supplier_lot_number;
    double received_quantity {};
    double rejected_quantity {};
    std::int64_t unit_of_measure_id {};
    std::int64_t issue_category_id {};
    std::int64_t issue_type_id {};
    std::optional<std::string> description;
    std::optional<std::string> protocol_number;
    std::int64_t created_by {};
};

// One placement of a quantity of a lot in a storage unit; also the element of
// an allocation request, which uses only the lot, the unit and the quantity.
struct LotStorage {
    std::int64_t id {};
    std::int64_t lot_id {};
    std::int64_t storage_unit_id {};
    double quantity {};
    std::string start_date;
    std::optional<std::string> end_date;
};
QUORBEL_RECORD(LotStorage, (id, lot_id, storage_unit_id, quantity, start_date, end_date))

// One row of the lots to allocate: a received lot with its received and
// allocated totals, and one of its open placements with the unit holding it
// (all placement fields null for a lot without any).
struct LotStorageOverview {
    std::int64_t lot_id {};
    std::string lot_number;
    std::string expiration_date;
    std::int64_t food_id {};
    std::int64_t supplier_id {};
    std::string gtin;
    std::string food_name;
    std::optional<std::int64_t> unit_of_measure_id;
    // Every incoming movement of the lot, from however many deliveries.
    double received_quantity {};
    std::optional<double> allocated_quantity;
    std::optional<double> quantity_to_allocate;
    std::optional<std::int64_t> lot_storage_id;
    std::optional<double> stored_quantity;
    std::optional<std::string> start_date;
    std::optional<std::string> end_date;
    std::optional<std::int64_t> storage_unit_id;
    std::optional<std::string> code;
    std::optional<std::string> storage_name;
    std::optional<std::string> storage_type;
    std::optional<double> min_temperature;
    std::optional<double> max_temperature;
};
QUORBEL_RECORD(LotStorageOverview,
               (lot_id, lot_number, expiration_date, food_id, supplier_id, gtin, food_name, unit_of_measure_id,
                received_quantity, allocated_quantity, quantity_to_allocate, lot_storage_id, stored_quantity,
                start_date, end_date, storage_unit_id, code, storage_name, storage_type, min_temperature,
                max_temperature))

// How the lots to store are asked for: a window (see list_window.hpp) of
// lot groups (lots of one food, supplier and number, which are placed
// together), optionally only the groups with a lot awaiting storage.
struct LotStorageQuery {
    std::optional<std::int64_t> offset;
    std::optional<std::int64_t> limit;
    std::optional<std::string> search;
    std::optional<bool> awaiting;
};
QUORBEL_RECORD(LotStorageQuery, (offset, limit, search, awaiting))

// One lot group with the rows of its lots, as the whole list gives them.
struct LotStorageGroup {
    std::vector<LotStorageOverview> rows;
};
QUORBEL_RECORD(LotStorageGroup, (rows))

// One window of lot groups, the latest received first, with the count of
// the matching groups.
struct LotStorageWindow : WindowCount {
    std::vector<LotStorageGroup> rows;
};
QUORBEL_RECORD(LotStorageWindow, (rows, total))

// Their JSON is read and written by code compiled once, in lot_records.cpp.
#define QUORBEL_LOT_RECORDS                                                                                            \
    Lot, SaleableLot, LotBalance, RejectedLot, RejectedLotQuery, RejectedLotWindow, LotStorage, LotStorageOverview,    \
        LotStorageQuery, LotStorageGroup, LotStorageWindow
QUORBEL_JSON_COMPILED_ELSEWHERE(QUORBEL_LOT_RECORDS)

} // namespace quorbel
