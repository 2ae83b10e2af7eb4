#pragma once

#include "db/pool.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace quorbel::db::migrations {

// Entry v - 1 brings the schema from version v - 1 to v. The template holds
// the whole schema, so version 1 only marks it.
inline constexpr std::array<std::string_view, 2> kMigrations {
    "-- baseline (schema completo dal bundle, nessun DDL)",
    "-- Token di accesso al server LAN (Accesso LAN)\r\n"
    "CREATE TABLE IF NOT EXISTS access_tokens (\r\n"
    "    id          INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,\r\n"
    "    user_id     INTEGER NOT NULL,\r\n"
    "    token_hash  TEXT    NOT NULL,\r\n"
    "    name        TEXT,\r\n"
    "    created_at  TEXT    NOT NULL DEFAULT CURRENT_TIMESTAMP,\r\n"
    "    expires_at  TEXT,\r\n"
    "    active      INTEGER NOT NULL DEFAULT 1,\r\n"
    "    FOREIGN KEY (user_id) REFERENCES users(id)\r\n"
    ");\r\n"
    "CREATE INDEX IF NOT EXISTS idx_access_tokens_user ON access_tokens(user_id);\r\n",
};

inline constexpr std::int64_t kSchemaVersion = static_cast<std::int64_t>(kMigrations.size());

// Columns the template gained while its schema version stayed the same: a
// database made from an earlier template lacks them and gets them when it is
// opened (their values stay NULL for the rows it already holds).
struct AddedColumn {
    std::string_view table;
    std::string_view column;
    std::string_view declaration;
};

inline constexpr std::array<AddedColumn, 2> kAddedColumns { {
    { "temperature_incident_placements", "wasted", "REAL" },
    { "documents", "desktop_file_path", "TEXT" },
} };

// Indexes the template gained the same way: `on` is the table and its
// columns, as `CREATE INDEX` takes them (with the rows it keeps, for a
// partial index).
struct AddedIndex {
    std::string_view name;
    std::string_view on;
};

inline constexpr std::array<AddedIndex, 36> kAddedIndexes { {
    { "idx_delivery_documents_received", "delivery_documents(received_date, id)" },
    { "idx_sanitization_logs_plan", "sanitization_logs(sanitization_plan_id, performed_at)" },
    { "idx_sanitization_logs_target",
      "sanitization_logs(storage_unit_id, equipment_id, area, sanitization_type, performed_at)" },
    { "idx_maintenance_logs_target",
      "maintenance_logs(equipment_id, storage_unit_id, maintenance_type, performed_at)" },
    { "idx_lots_food_type", "lots(food_id, lot_type)" },
    { "idx_inventory_movements_delivered",
      "inventory_movements(origin_id, movement_type, origin_kind, quantity) WHERE movement_type = 'incoming' AND "
      "origin_kind = 'delivery_document' AND quantity <> 0" },
    { "idx_production_batches_created", "production_batches(created_at)" },
    { "idx_delivery_control_issues_not_accepted",
      "delivery_control_issues(delivery_control_id) WHERE outcome IN ('partially_accepted', 'rejected')" },
    { "idx_quality_controls_date", "quality_controls(inspection_date, id)" },
    { "idx_quality_control_lots_not_accepted", "quality_control_lots(quality_control_id) WHERE outcome <> 'accepted'" },
    { "idx_lots_rejected_created", "lots_rejected(created_at, id)" },
    { "idx_documents_created", "documents(created_at, id)" },
    { "idx_lots_expiry_undated",
      "lots(expiration_date) WHERE expiration_date <> '' AND expiration_date NOT GLOB "
      "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'" },
    { "idx_delivery_documents_date_undated",
      "delivery_documents(document_date) WHERE document_date <> '' AND document_date NOT GLOB "
      "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'" },
    { "idx_delivery_controls_date_undated",
      "delivery_controls(inspection_date) WHERE inspection_date <> '' AND inspection_date NOT GLOB "
      "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'" },
    { "idx_production_batches_date_undated",
      "production_batches(production_date) WHERE production_date <> '' AND production_date NOT GLOB "
      "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'" },
    { "idx_sales_date_undated",
      "sales(sale_date) WHERE sale_date <> '' AND sale_date NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'" },
    { "idx_sales_customer_date", "sales(customer_id, sale_date)" },
    { "idx_lot_groups_supplier", "lot_groups(supplier_id, received) WHERE received <> 0" },
    { "idx_lot_groups_supplier_awaiting", "lot_groups(supplier_id, received, short_lots) WHERE short_lots > 0" },
    { "idx_lots_rejected_document_date", "lots_rejected(delivery_document_date)" },
    { "idx_lots_rejected_document_date_undated",
      "lots_rejected(delivery_document_date) WHERE delivery_document_date <> '' AND delivery_document_date NOT GLOB "
      "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'" },
    { "idx_quality_controls_date_undated",
      "quality_controls(inspection_date) WHERE inspection_date <> '' AND inspection_date NOT GLOB "
      "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'" },
    { "idx_quality_controls_inspector", "quality_controls(inspector_user_id)" },
    { "idx_delivery_document_items_lot_document", "delivery_document_items(lot_id, delivery_document_id)" },
    { "idx_delivery_controls_date", "delivery_controls(inspection_date, delivery_document_id)" },
    { "idx_delivery_controls_protocol", "delivery_controls(protocol_number)" },
    { "idx_quality_control_lots_outcome", "quality_control_lots(quality_control_id, outcome)" },
    { "idx_temperature_logs_unit", "temperature_logs(storage_unit_id)" },
    { "idx_temperature_logs_recorder", "temperature_logs(recorded_by_user_id)" },
    { "idx_temperature_logs_recorded_at_undated",
      "temperature_logs(recorded_at) WHERE recorded_at <> '' AND recorded_at NOT GLOB "
      "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'" },
    { "idx_documents_reference", "documents(reference_table, reference_id)" },
    { "idx_documents_issue_date", "documents(issue_date)" },
    { "idx_documents_expiry_date", "documents(expiry_date)" },
    { "idx_documents_issue_date_undated",
      "documents(issue_date) WHERE issue_date <> '' AND issue_date NOT GLOB "
      "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'" },
    { "idx_documents_expiry_date_undated",
      "documents(expiry_date) WHERE expiry_date <> '' AND expiry_date NOT GLOB "
      "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'" },
} };

// Tables the template gained the same way, derived from other tables and
// kept by triggers. `newest_column` is the column the table gained last: a
// file whose table lacks it holds an earlier shape of the table and of what
// keeps it. A file without the table, or with an earlier shape, gets the
// template's own text for it (its schema file), which drops the earlier
// shape, creates the table with what keeps it and fills it from the rows it
// derives from, in one transaction. The tables of one schema file are named
// each: a file lacking any of them gets the whole file again.
enum class SchemaFile { LotGroups, WarehouseLotTotals, QualityControlRefusedLots };

struct AddedTable {
    std::string_view name;
    std::string_view newest_column;
    SchemaFile made_by;
};

inline constexpr std::array<AddedTable, 4> kAddedTables { {
    { "lot_groups", "first_lot_id", SchemaFile::LotGroups },
    { "warehouse_lot_totals", "available_change", SchemaFile::WarehouseLotTotals },
    { "warehouse_food_totals", "quantity_available", SchemaFile::WarehouseLotTotals },
    { "quality_control_refused_lots", "quality_control_id", SchemaFile::QualityControlRefusedLots },
} };

// What the template lost the same way: the trigram indexes of the lists'
// texts that the kept search texts (db/list_search_index.hpp) replaced, with
// the triggers and views that kept them on every write. No statement reads
// them; a file holding any of them loses them all when it is opened, in one
// transaction. `type` is the object's type as sqlite_schema names it;
// triggers come first, so that none is left writing into a dropped table.
struct LostObject {
    std::string_view type;
    std::string_view name;
};

inline constexpr std::array kLostObjects = std::to_array<LostObject>({
    { "trigger", "lots_number_search_after_insert" },
    { "trigger", "lots_number_search_after_delete" },
    { "trigger", "lots_number_search_after_update" },
    { "trigger", "sales_number_search_after_insert" },
    { "trigger", "sales_number_search_after_delete" },
    { "trigger", "sales_number_search_after_update" },
    { "trigger", "delivery_documents_number_search_after_insert" },
    { "trigger", "delivery_documents_number_search_after_delete" },
    { "trigger", "delivery_documents_number_search_after_update" },
    { "trigger", "delivery_controls_protocol_search_after_insert" },
    { "trigger", "delivery_controls_protocol_search_after_delete" },
    { "trigger", "delivery_controls_protocol_search_after_update" },
    { "trigger", "production_batches_text_search_after_insert" },
    { "trigger", "production_batches_text_search_after_delete" },
    { "trigger", "production_batches_text_search_after_update" },
    { "trigger", "audit_logs_record_search_after_insert" },
    { "trigger", "audit_logs_record_search_after_delete" },
    { "trigger", "audit_logs_record_search_after_update" },
    { "trigger", "lots_number_letters_after_insert" },
    { "trigger", "lots_number_letters_before_delete" },
    { "trigger", "lots_number_letters_before_update" },
    { "trigger", "lots_number_letters_after_update" },
    { "trigger", "non_conformity_search_after_insert" },
    { "trigger", "non_conformity_search_before_delete" },
    { "trigger", "non_conformity_search_before_update" },
    { "trigger", "non_conformity_search_after_update" },
    { "trigger", "non_conformity_search_before_protocol_update" },
    { "trigger", "non_conformity_search_after_protocol_update" },
    { "trigger", "quality_controls_text_search_after_insert" },
    { "trigger", "quality_controls_text_search_after_delete" },
    { "trigger", "quality_controls_text_search_after_update" },
    { "trigger", "lots_rejected_text_search_after_insert" },
    { "trigger", "lots_rejected_text_search_after_delete" },
    { "trigger", "lots_rejected_text_search_after_update" },
    { "trigger", "documents_text_search_after_insert" },
    { "trigger", "documents_text_search_after_delete" },
    { "trigger", "documents_text_search_after_update" },
    { "trigger", "temperature_logs_note_search_after_insert" },
    { "trigger", "temperature_logs_note_search_after_delete" },
    { "trigger", "temperature_logs_note_search_after_update" },
    { "trigger", "foods_text_search_after_insert" },
    { "trigger", "foods_text_search_after_delete" },
    { "trigger", "foods_text_search_after_update" },
    { "view", "lot_number_tripled" },
    { "view", "non_conformity_labels" },
    { "table", "lot_number_search" },
    { "table", "sale_number_search" },
    { "table", "delivery_number_search" },
    { "table", "delivery_protocol_search" },
    { "table", "batch_text_search" },
    { "table", "audit_record_search" },
    { "table", "lot_number_letters" },
    { "table", "non_conformity_label_search" },
    { "table", "non_conformity_label_letters" },
    { "table", "quality_control_text_search" },
    { "table", "rejected_lot_text_search" },
    { "table", "document_text_search" },
    { "table", "temperature_note_search" },
    { "table", "food_text_search" },
});

Result<void> run_migrations(Pool& pool);
// Whether `run_migrations` would leave the file as it is: the schema version
// is this program's or a newer one, every column, index and table the
// template gained is there and nothing it lost is.
Result<bool> is_current(Connection& connection);
// Brings the schema of a file at `version` where `run_migrations` would,
// on one connection and without touching its version: for a copy of a
// schema, to compare it with the template's.
Result<void> upgrade_schema(Connection& connection, std::int64_t version);
Result<void> set_user_version(Pool& pool, std::int64_t version);
Result<void> execute_sql(Connection& connection, std::string_view sql);

} // namespace quorbel::db::migrations
