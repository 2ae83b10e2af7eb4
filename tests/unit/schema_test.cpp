#include "db/connection.hpp"
#include "db/database_file.hpp"
#include "db/kept_tables.hpp"
#include "db/search_functions.hpp"
#include "repositories/dashboard_repository.hpp"
#include "repositories/inventory_repository.hpp"
#include "repositories/lot_lineage_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "repositories/traceability_repository.hpp"
#include "support/test_database.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace quorbel {
namespace {

using testing::CoreTest;

// Gathers the first column of the result into a set, so row order and duplicates do not count.
// Numbers are read as text, which is why a count is compared with "1" or "14" further down.
std::set<std::string> column_values(SQLite::Database& db, std::string const& sql)
{
    std::set<std::string> values;
    SQLite::Statement query(db, sql);
    while (query.executeStep())
        values.insert(query.getColumn(0).getString());
    return values;
}

std::int64_t scalar(SQLite::Database& db, std::string const& sql) { return db.execAndGet(sql).getInt64(); }

TEST(SchemaTemplateTest, TemplateIsConsistentAndUnversioned)
{
    // SQLiteCpp opens a file read-only unless told otherwise, so these checks cannot alter the
    // built template.
    SQLite::Database db((testing::built_resource_dir() / db::connection::kTemplateResource).string());

    EXPECT_EQ(scalar(db, "PRAGMA user_version"), 0);
    EXPECT_EQ(scalar(db, "PRAGMA application_id"), db::database_file::kApplicationId);
    // WAL mode is recorded in the file itself and would show here on a fresh connection; "delete"
    // means the template uses the rollback journal.
    EXPECT_EQ(db.execAndGet("PRAGMA journal_mode").getString(), "delete");
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    EXPECT_TRUE(column_values(db, "PRAGMA foreign_key_check").empty());
    // EveryTableExistsAfterMigration does expect access_tokens, so that table has to be added by
    // the start and not come with the template.
    EXPECT_FALSE(db.tableExists("access_tokens"));
}

// The template holds nothing that the upgrade of an earlier file drops: a
// new file would lose it at its first start.
TEST(SchemaTemplateTest, TemplateHoldsNothingTheUpgradeDrops)
{
    // Compared with an empty list instead of testing empty(), so that a failure prints the names
    // of the objects concerned.
    EXPECT_EQ(testing::lost_objects_in(testing::built_resource_dir() / db::connection::kTemplateResource),
              std::vector<std::string> {});
}

// Every trigger of the schema, the table it fires on and the tables its body
// writes, against the one map of kept tables: a trigger added, renamed or
// pointed at another table without the map fails here.
TEST(SchemaTemplateTest, KeptTablesMapHoldsEveryTrigger)
{
    SQLite::Database db((testing::built_resource_dir() / db::connection::kTemplateResource).string());
    using Firing = std::pair<std::string, std::string>;
    // Keyed by trigger name and the table it fires on; the value is the set of tables its body
    // writes, so repeated writes to one table count once.
    std::map<Firing, std::set<std::string>> in_schema;
    // Captures the word after INSERT INTO, INSERT OR ... INTO, UPDATE or DELETE FROM, in either
    // letter case. For example "INSERT OR IGNORE INTO lot_stock" gives lot_stock.
    std::regex const write_into(R"((?:INSERT\s+(?:OR\s+\w+\s+)?INTO|UPDATE|DELETE\s+FROM)\s+(\w+))", std::regex::icase);
    SQLite::Statement triggers(db, "SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger'");
    while (triggers.executeStep()) {
        auto const sql = triggers.getColumn(2).getString();
        // The header has to be cut off first: in "AFTER UPDATE ON lots" the pattern would take ON
        // for a written table. The search is case-sensitive, so a trigger must spell BEGIN in
        // capitals; without a match substr would throw.
        auto const body = sql.substr(sql.find("BEGIN"));
        // The subscript creates the entry before any write is found. A trigger that writes nothing
        // therefore stays in with an empty set, which the map's side cannot contain, and the
        // comparison fails.
        auto& written = in_schema[{ triggers.getColumn(0).getString(), triggers.getColumn(1).getString() }];
        // The iterator points into body, which has to stay a named local for as long as the loop
        // runs; a default-constructed iterator marks the end.
        for (std::sregex_iterator match(body.begin(), body.end(), write_into), end; match != end; ++match)
            written.insert((*match)[1].str());
    }
    // Each entry of kKeepingTriggers names one kept table, so a trigger that writes two tables has
    // two entries, which merge here into one set.
    std::map<Firing, std::set<std::string>> in_map;
    for (auto const& keeping : db::kKeepingTriggers)
        in_map[{ std::string(keeping.trigger), std::string(keeping.on) }].insert(std::string(keeping.kept));

    // Equality works in both directions: a trigger the map lacks fails, and so does a map entry
    // whose trigger is gone from the schema.
    EXPECT_EQ(in_schema, in_map);
}

// The migrated database of a first start, opened beside the pool with
// foreign keys enforced as on every pooled connection.
class SchemaTest : public CoreTest {
protected:
    // start() comes first because the file must exist by then: OPEN_READWRITE without the create
    // flag refuses a missing one. The foreign key setting belongs to a single connection, so what
    // the pool has switched on does not reach this one.
    void SetUp() override
    {
        start();
        m_database = std::make_unique<SQLite::Database>(database_path().string(), SQLite::OPEN_READWRITE);
        db().exec("PRAGMA foreign_keys = ON");
        // SQL functions are registered per connection as well, so this handle needs its own before
        // it can run statements that call them.
        db::add_search_functions(db().getHandle());
        // The lowest user id serves as created_by and performed_by in the rows below. A start that
        // left no user would make this throw and end the setup.
        m_user = scalar(db(), "SELECT id FROM users ORDER BY id LIMIT 1");
    }

    // Runs one INSERT and returns the id of its row. Rows that ordinary triggers add do not
    // disturb the result, since SQLite restores the last rowid when a trigger ends. An insert that
    // is ignored would return an older id, so pass plain inserts here.
    std::int64_t insert(std::string const& sql)
    {
        db().exec(sql);
        return db().getLastInsertRowid();
    }

    // A unit, a supplier, a bought food and one lot of it.
    void insert_lot()
    {
        auto const user = std::to_string(m_user);
        // Parents go in before their children, because foreign keys are checked as each statement
        // ends: unit and company first, then the food that names both, then the lot that names all
        // three.
        m_unit = insert("INSERT INTO units_of_measure (code, name, symbol, unit_type) VALUES ('kg', 'Chilogrammo', "
                        "'kg', 'weight')");
        m_company = insert(
            "INSERT INTO companies (company_type, legal_name, created_by) VALUES ('supplier', 'Molino Rossi', " + user
            + ")");
        // Category 1 is not inserted here: it is a row the start provides, and
        // ReferenceRowsTheProgramDependsOnArePresent checks that it is there. The supplier doubles
        // as the food's producer.
        m_food = insert("INSERT INTO foods (gtin, name, default_unit_of_measure_id, category_id, producer_id, country, "
                        "created_by) VALUES ('8001', 'Farina', "
                        + std::to_string(m_unit) + ", 1, " + std::to_string(m_company) + ", 'IT', " + user + ")");
        // Status 1 is the provided "active" row. The expiration date is an empty text, not a null.
        m_lot = insert("INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                       "unit_of_measure_id, status_id, created_by) "
                       "VALUES ('u', "
                       + std::to_string(m_company) + ", 'A1', " + std::to_string(m_food) + ", 'incoming', '', "
                       + std::to_string(m_unit) + ", 1, " + user + ")");
    }

    // The database's refusal of a statement, or the empty text when it runs.
    std::string failure(std::string const& sql)
    {
        // Hands back SQLite's message as text, so that a test can compare the exact reason, such
        // as "FOREIGN KEY constraint failed". Another kind of exception passes through and fails
        // the test.
        try {
            db().exec(sql);
        } catch (SQLite::Exception const& error) {
            return error.what();
        }
        return {};
    }

    // Joins the detail text of the plan's steps, one to a line, for callers to search. SQLite does
    // not run the statement under EXPLAIN QUERY PLAN, so its ? parameters can stay unbound and a
    // DELETE removes nothing.
    std::string plan(std::string const& sql)
    {
        std::string detail;
        SQLite::Statement query(db(), "EXPLAIN QUERY PLAN " + sql);
        while (query.executeStep())
            detail += query.getColumn("detail").getString() + '\n';
        return detail;
    }

    // Valid once SetUp has opened the connection; before that the pointer is null.
    SQLite::Database& db() { return *m_database; }

    std::unique_ptr<SQLite::Database> m_database;
    std::int64_t m_user { 0 };
    // This id and the three after it stay 0 until insert_lot has run.
    std::int64_t m_unit { 0 };
    std::int64_t m_company { 0 };
    std::int64_t m_food { 0 };
    std::int64_t m_lot { 0 };
};

// The match is exact, so an unexpected table fails as a missing one does. In the query the
// underscores are escaped because LIKE reads a bare one as any single character. IS NOT 'shadow'
// also keeps a table whose type comes back null, where <> would drop it.
TEST_F(SchemaTest, EveryTableExistsAfterMigration)
{
    std::set<std::string> const expected {
        "access_tokens",
        "allergens",
        "audit_logs",
        "companies",
        "configurations",
        "cooking_techniques",
        "cooking_types",
        "delivery_control_issues",
        "delivery_controls",
        "delivery_document_items",
        "delivery_documents",
        "departments",
        "document_categories",
        "documents",
        "equipment",
        "food_allergens",
        "food_categories",
        "food_components",
        "foods",
        "inventory_movements",
        "issue_categories",
        "issue_types",
        "label_templates",
        "lot_components",
        "lot_status",
        "lot_groups",
        "lot_movement_totals",
        "lot_placement_totals",
        "lot_status_history",
        "lot_stock",
        "lot_storage",
        "lots",
        "lots_rejected",
        "maintenance_logs",
        "maintenance_plans",
        "menu_categories",
        "menu_items",
        "menus",
        "production_batch_ingredients",
        "production_batches",
        "quality_control_issues",
        "quality_control_lots",
        "quality_controls",
        "recall_lots",
        "recall_types",
        "recalls",
        "recipe",
        "recipe_allergens",
        "recipe_foods",
        "sale_channels",
        "sale_items",
        "sales",
        "sanitization_issues",
        "sanitization_logs",
        "sanitization_plans",
        "storage_types",
        "storage_unit_type",
        "storage_units",
        "temperature_incident_lots",
        "temperature_incident_placements",
        "temperature_incidents",
        "temperature_logs",
        "units_of_measure",
        "users",
        "warehouse_lot_totals",
        "warehouse_food_totals",
        "quality_control_refused_lots",
    };
    // A set swallows a name listed twice without a word; the count reveals that, and forces
    // whoever edits the list to change the number too.
    ASSERT_EQ(expected.size(), 67U);
    // A search index's own (shadow) tables are made by the index; the lists'
    // kept search texts by the program on its start (db/list_search_index.hpp).
    EXPECT_EQ(column_values(db(),
                            "SELECT name FROM sqlite_master AS t WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                            "AND name NOT LIKE 'list\\_search\\_%' ESCAPE '\\' "
                            "AND (SELECT l.type FROM pragma_table_list(t.name) AS l) IS NOT 'shadow'"),
              expected);
}

TEST_F(SchemaTest, ReferenceRowsTheProgramDependsOnArePresent)
{
    // The values of the first result column are compared as a set of texts, whatever type the
    // column has.
    struct Case {
        char const* sql;
        std::set<std::string> expected;
    };
    // Ids fixed at 1 are checked because SQL elsewhere writes them literally: insert_lot uses food
    // category 1 and lot status 1, and the recall test uses recall type 1.
    std::vector<Case> const cases {
        { "SELECT code FROM lot_status WHERE id = 1", { "active" } },
        { "SELECT code FROM lot_status", { "active", "expired", "quarantined", "blocked", "recalled" } },
        { "SELECT count(*) FROM recall_types WHERE id = 1", { "1" } },
        { "SELECT count(*) FROM recall_types WHERE code = 'supplier'", { "1" } },
        { "SELECT name FROM food_categories WHERE name IN ('food', 'semi-food')", { "food", "semi-food" } },
        { "SELECT count(*) FROM food_categories WHERE id = 1", { "1" } },
        { "SELECT count(*) FROM allergens", { "14" } },
    };
    for (auto const& [sql, expected] : cases)
        EXPECT_EQ(column_values(db(), sql), expected) << sql;

    // For these lists the contents are left open; they must merely not be empty.
    for (auto const* list : { "sale_channels", "cooking_types", "cooking_techniques", "menu_categories" })
        EXPECT_GT(scalar(db(), std::string("SELECT count(*) FROM ") + list), 0) << list;
}

TEST_F(SchemaTest, RowsThatLaterRecordsNeedCannotBeDeleted)
{
    insert_lot();
    // Gives the lot a row that refers to it. Without this movement nothing inserted here would
    // depend on the lot, and the last DELETE of the loop could succeed.
    insert("INSERT INTO inventory_movements (lot_id, movement_type, quantity, movement_date, origin_id, origin_kind, "
           "created_by, updated_at, updated_by) "
           "VALUES ("
           + std::to_string(m_lot) + ", 'incoming', 5, 'd', 1, 'delivery_document', " + std::to_string(m_user)
           + ", 'd', " + std::to_string(m_user) + ")");

    // Each DELETE has no WHERE and aims at the whole table. A refused statement is undone as a
    // whole, so the next table is tried against the same rows: the lot holds the company, the food
    // and the unit, and the movement holds the lot.
    for (auto const* table : { "companies", "foods", "units_of_measure", "lots" })
        EXPECT_EQ(failure(std::string("DELETE FROM ") + table), "FOREIGN KEY constraint failed") << table;
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM lots"), 1);
}

TEST_F(SchemaTest, ChildRowsGoWithTheirParent)
{
    insert_lot();
    auto const user = std::to_string(m_user);
    // The company that insert_lot made as a supplier serves as the customer here.
    auto const sale = insert("INSERT INTO sales (customer_id, sale_date) VALUES (" + std::to_string(m_company)
                             + ", '2025-03-14')");
    insert("INSERT INTO sale_items (sale_id, lot_id, quantity) VALUES (" + std::to_string(sale) + ", "
           + std::to_string(m_lot) + ", 2)");
    // An issue needs a type and a type needs a category, so this chain is built from the top down
    // before the log gets its issue.
    auto const category = insert("INSERT INTO issue_categories (code, name, created_by) VALUES ('IG', 'Igiene', " + user
                                 + ")");
    auto const type = insert("INSERT INTO issue_types (issue_category_id, code, name, created_by) VALUES ("
                             + std::to_string(category) + ", 'SP', 'Sporco residuo', " + user + ")");
    auto const log = insert("INSERT INTO sanitization_logs (area, sanitization_type, performed_by, performed_at) "
                            "VALUES ('Laboratorio', 'daily', "
                            + user + ", '2025-03-14')");
    insert("INSERT INTO sanitization_issues (sanitization_log_id, issue_type_id, description) VALUES ("
           + std::to_string(log) + ", " + std::to_string(type) + ", 'Piano sporco')");

    db().exec("DELETE FROM sales WHERE id = " + std::to_string(sale));
    db().exec("DELETE FROM sanitization_logs WHERE id = " + std::to_string(log));

    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM sale_items"), 0);
    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM sanitization_issues"), 0);
}

TEST_F(SchemaTest, ADeliveryWithoutCarrierStoresZero)
{
    insert_lot();
    // Foreign keys are enforced on this connection, and an insert that broke one would throw here.
    // Carrier 0 is thus accepted although the test makes no company with that id.
    auto const delivery = insert(
        "INSERT INTO delivery_documents (document_number, document_date, sender_id, carrier_id, received_date) "
        "VALUES ('DDT 7', '2025-03-14', "
        + std::to_string(m_company) + ", 0, '2025-03-14')");

    EXPECT_EQ(scalar(db(), "SELECT carrier_id FROM delivery_documents WHERE id = " + std::to_string(delivery)), 0);
}

TEST_F(SchemaTest, ALotIsLinkedToARecallOnce)
{
    insert_lot();
    // Recall type 1 is a row the start provides.
    auto const recall = insert(
        "INSERT INTO recalls (recall_code, recall_type, opened_at, reason) VALUES ('RCL-1', 1, 'now', 'test')");
    // OR IGNORE skips a row that breaks a uniqueness rule. The second run is therefore dropped
    // quietly if the pair of recall and lot is unique; without such a rule it would add a row and
    // the count would be 2.
    auto const link = "INSERT OR IGNORE INTO recall_lots (recall_id, lot_id) VALUES (" + std::to_string(recall) + ", "
        + std::to_string(m_lot) + ")";
    db().exec(link);
    db().exec(link);

    EXPECT_EQ(scalar(db(), "SELECT count(*) FROM recall_lots"), 1);
}

// The repositories' own statements, so that a statement changed without its
// index is caught here.
TEST_F(SchemaTest, BalanceAndTraceStatementsUseThePlannedIndexes)
{
    using dashboard_repository::MonthlySeries;
    // Each text in indexes has to occur somewhere in the statement's plan, in any order.
    struct Case {
        std::string sql;
        std::vector<char const*> indexes;
    };
    // How much a text demands depends on its length. One with "(lot_id=? AND movement_type=? ...)"
    // requires a search on those columns and not just a mention of the index, "COVERING INDEX"
    // requires that the table's rows are not read, and a name cut short such as "idx_lot_groups_"
    // accepts any index that begins so.
    std::vector<Case> const cases {
        { inventory_repository::lot_balance_statement(), { "lot_movement_totals USING PRIMARY KEY (lot_id=?)" } },
        { inventory_repository::kDeleteMovements,
          { "idx_inventory_movements_lot (lot_id=? AND movement_type=? AND origin_id=? AND origin_kind=?)" } },
        { inventory_repository::kDeleteSaleMovements,
          { "idx_inventory_movements_origin (origin_id=? AND movement_type=?)" } },
        { lot_lineage_repository::kChildrenOf,
          { "idx_production_batch_ingredients_source", "idx_lot_components_component" } },
        { lot_lineage_repository::kParentsOf,
          { "idx_production_batches_output", "idx_production_batch_ingredients_batch", "idx_lot_components_parent" } },
        { traceability_repository::kLotSales, { "idx_sale_items_lot" } },
        { dashboard_repository::monthly_statement(MonthlySeries::Sales), { "idx_sales_date" } },
        // The dashboard's stock reads only the lots in stock; the lots needing
        // action come from the status index, which must not draw the lots of
        // one food away from the food's index.
        { dashboard_repository::kStockTotals, { "COVERING INDEX idx_lot_stock_held" } },
        { dashboard_repository::kLotsAwaitingStorage, { "COVERING INDEX idx_lot_placement_totals_short" } },
        { dashboard_repository::kActiveLotsExpiring,
          { "idx_lots_expiring (expiration_date>? AND expiration_date<?)" } },
        { dashboard_repository::kLotsNeedingAction, { "idx_lots_status (status_id=?)" } },
        // Either index of the lots by food serves a food's lots.
        { lot_repository::available_lots_statement(), { "SEARCH l USING INDEX idx_lots_food" } },
        // The storage list's windows and counts read the kept lot groups from
        // their partial indexes alone, not the rows.
        { lot_repository::lot_group_window_statement(false), { "COVERING INDEX idx_lot_groups_listed" } },
        { lot_repository::lot_group_window_statement(true), { "COVERING INDEX idx_lot_groups_awaiting" } },
        // Their counts need no order: any of the partial indexes will do.
        { lot_repository::lot_group_count_statement(false), { "SCAN g USING COVERING INDEX idx_lot_groups_" } },
        { lot_repository::lot_group_count_statement(true), { "SCAN g USING COVERING INDEX idx_lot_groups_" } },
        // A date stored as sent that is no date is read from the few such rows.
        { "SELECT 1 WHERE 1 IN (" + db::rows_with_shown_date("SELECT e.id FROM lots e", "e.expiration_date") + ")",
          { "idx_lots_expiry_undated" } },
        { "SELECT 1 WHERE 1 IN (" + db::rows_with_shown_date("SELECT d.id FROM delivery_documents d", "d.document_date")
              + ")",
          { "idx_delivery_documents_date_undated" } },
        { "SELECT 1 WHERE 1 IN ("
              + db::rows_with_shown_date("SELECT c.id FROM delivery_controls c", "c.inspection_date") + ")",
          { "idx_delivery_controls_date_undated" } },
        { "SELECT 1 WHERE 1 IN (" + db::rows_with_shown_date("SELECT c.id FROM sales c", "c.sale_date") + ")",
          { "idx_sales_date_undated" } },
        { "SELECT " + db::holds_undated_text("lots", "expiration_date"), { "idx_lots_expiry_undated" } },
        { "SELECT " + db::holds_undated_text("production_batches", "production_date"),
          { "idx_production_batches_date_undated" } },
        // A movement of a bought lot copies its one total.
        { "SELECT * FROM warehouse_lot_totals_by_rows WHERE lot_id = ? AND movement_type = ?",
          { "SEARCH t USING PRIMARY KEY (lot_id=? AND movement_type=?)",
            "SEARCH l USING INTEGER PRIMARY KEY (rowid=?)" } },
        // A change of a food's lot rows sums that food's range alone.
        { "SELECT * FROM warehouse_food_totals_by_rows WHERE food_id = ?",
          { "SEARCH warehouse_lot_totals USING PRIMARY KEY (food_id=?)" } },
    };
    for (auto const& [sql, indexes] : cases) {
        auto const detail = plan(sql);
        // EXPECT lets the loop go on, so one run reports each index that is missing, together with
        // the statement and its full plan.
        for (auto const* index : indexes)
            EXPECT_NE(detail.find(index), std::string::npos) << index << " not used by:\n"
                                                             << sql << "\nplan:\n"
                                                             << detail;
    }
}

} // namespace
} // namespace quorbel
