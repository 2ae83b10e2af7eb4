#include "repositories/delivery_repository.hpp"

#include "db/list_window_read.hpp"
#include "db/row_reading.hpp"

#include <array>

namespace quorbel::delivery_repository {

namespace {

// One row per delivered line: the delivery's first control and the line's
// first control result are picked by id rather than joined, so that extra
// control or result rows never repeat a line. The stock a line shows is what
// this delivery brought in for its lot, not the lot's incoming total over
// every delivery, so that a client sending a listed delivery back unchanged
// leaves every balance as it was.
constexpr char const* kDeliveryColumns
    = "SELECT dd.id AS delivery_id, dd.document_number, dd.document_date, dd.sender_id, "
      "COALESCE(dd.carrier_id, 0) AS carrier_id, "
      "dd.received_date, dd.notes AS delivery_notes, "
      "ddi.quantity AS received_quantity, "
      "l.id AS lot_id, l.supplier_id, l.number AS lot_number, l.production_date, l.expiration_date, "
      "l.unit_of_measure_id, l.temp_detected, l.temp_expected_min, l.temp_expected_max, l.notes AS lot_notes, "
      "f.id, f.gtin, f.name, f.default_unit_of_measure_id, f.category_id, f.producer_id, f.country, "
      "f.description, f.shelf_life_days, f.storage_min_temp, f.storage_max_temp, NULL AS purchase_price, "
      "dc.id AS delivery_control_id, dc.protocol_number, dc.inspector_user_id, dc.inspection_date, "
      "dc.notes AS delivery_control_notes, "
      "COALESCE(dci.controlled_quantity, 0.0) AS controlled_quantity, "
      "COALESCE(dci.outcome, 'accepted') AS outcome, "
      "(SELECT SUM(im.quantity) FROM inventory_movements im WHERE im.lot_id = l.id "
      "AND im.movement_type = 'incoming' AND im.origin_id = dd.id AND im.origin_kind = 'delivery_document') "
      "AS inventory_quantity, "
      "ls.code AS status_code ";

constexpr char const* kDeliveryJoins
    = "JOIN delivery_document_items ddi ON ddi.delivery_document_id = dd.id "
      "JOIN lots l ON l.id = ddi.lot_id "
      "LEFT JOIN lot_status ls ON ls.id = l.status_id "
      "JOIN foods f ON f.id = l.food_id "
      "JOIN delivery_controls dc ON dc.id = "
      "(SELECT MIN(c.id) FROM delivery_controls c WHERE c.delivery_document_id = dd.id) "
      "LEFT JOIN delivery_control_issues dci ON dci.id = "
      "(SELECT MIN(i.id) FROM delivery_control_issues i WHERE i.delivery_control_id = dc.id AND i.lot_id = l.id) ";

constexpr char const* kDeliveryOrder = "ORDER BY dd.received_date DESC, dd.id DESC, ddi.id ASC";

std::string const kDeliveryRows = std::string(kDeliveryColumns) + "FROM delivery_documents dd " + kDeliveryJoins
    + kDeliveryOrder;

// The deliveries either list shows: those with a control and a line with
// its lot, whose food the foreign keys guarantee. The control is the
// delivery's first.
constexpr char const* kListedDeliveries
    = "FROM delivery_documents dd "
      "JOIN delivery_controls dc ON dc.id = "
      "(SELECT MIN(c.id) FROM delivery_controls c WHERE c.delivery_document_id = dd.id)";

// What one delivery brought of the line's lot (l) into stock: the line's
// accepted quantity.
constexpr char const* kLineStock
    = "(SELECT SUM(im.quantity) FROM inventory_movements im WHERE im.lot_id = l.id "
      "AND im.movement_type = 'incoming' AND im.origin_id = dd.id AND im.origin_kind = 'delivery_document')";

// Whether the delivery is not compliant: a line's lot whose first issue in
// the delivery's first control (dc) was not accepted whole.
constexpr char const* kNotCompliant
    = "EXISTS (SELECT 1 FROM delivery_control_issues x WHERE x.delivery_control_id = dc.id "
      "AND x.outcome IN ('partially_accepted', 'rejected') "
      "AND x.id = (SELECT MIN(y.id) FROM delivery_control_issues y "
      "WHERE y.delivery_control_id = dc.id AND y.lot_id = x.lot_id) "
      "AND EXISTS (SELECT 1 FROM delivery_document_items i WHERE i.delivery_document_id = dd.id "
      "AND i.lot_id = x.lot_id))";

// The deliveries either list shows have a line with its lot.
constexpr char const* kHasLotLine = "EXISTS (SELECT 1 FROM delivery_document_items i "
                                    "WHERE i.delivery_document_id = dd.id AND i.lot_id IS NOT NULL)";

// What the lists' filters and order read of a delivery, kept beside its
// texts: its received date, its control's day, whether it is not compliant
// and whether it brought stock in.
constexpr std::array kDeliveryFacts {
    db::KeptFact { .name = "received", .source = "dd.received_date" },
    db::KeptFact { .name = "inspected", .source = "substr(dc.inspection_date, 1, 10)" },
    db::KeptFact { .name = "not_compliant", .source = kNotCompliant },
    db::KeptFact { .name = "brought_stock",
                   .source = "EXISTS (SELECT 1 FROM inventory_movements im WHERE im.origin_id = dd.id "
                             "AND im.movement_type = 'incoming' AND im.origin_kind = 'delivery_document' "
                             "AND im.quantity <> 0)" },
};

// The filters (?2 .. ?5): the control's date range, its outcome and whether
// the delivery brought stock in.
constexpr char const* kDeliveryFilters
    = "(?2 IS NULL OR {inspected} >= ?2) AND (?3 IS NULL OR {inspected} <= ?3) "
      "AND (?4 IS NULL OR ?4 NOT IN ('compliant', 'not_compliant') OR (?4 = 'not_compliant') = {not_compliant}) "
      "AND (?5 IS NULL OR ?5 = 0 OR {brought_stock})";

constexpr char const* kListedOrder = "ORDER BY {received} DESC, {id} DESC";

// The inspector's first and last name as the lists write them, empty for a
// user who is not there.
constexpr char const* kInspectorName
    = "(SELECT trim(ifnull(u.first_name, '') || ' ' || ifnull(u.last_name, '')) FROM users u "
      "WHERE u.id = dc.inspector_user_id)";
std::string const kOperator = std::string("coalesce(nullif(") + kInspectorName + ", ''), dc.inspector_user_id)";

constexpr char const* kLotUnit = "(SELECT um.symbol FROM units_of_measure um WHERE um.id = l.unit_of_measure_id)";

// The delivery list: the control's date and inspector and the document's
// date and number, spanning the rows of its lines that brought stock in,
// each with its lot, expiry, food, received and accepted quantities with the
// lot's unit, producer and supplier.
constexpr std::array kDeliveryListColumns {
    db::ListColumn {
        .heading = "lotin-list-check-date-th", .kind = db::CellKind::date, .source = "dc.inspection_date" },
    db::ListColumn { .heading = "lotin-list-operator-th", .kind = db::CellKind::composite, .source = kInspectorName },
    db::ListColumn { .heading = "lotin-list-ddt-date-th", .kind = db::CellKind::date, .source = "dd.document_date" },
    db::ListColumn {
        .heading = "lotin-list-ddt-number-th", .kind = db::CellKind::text, .source = "dd.document_number" },
};
std::string const kShownLines = std::string("FROM delivery_document_items i JOIN lots l ON l.id = i.lot_id "
                                            "JOIN foods f ON f.id = l.food_id "
                                            "WHERE i.delivery_document_id = dd.id AND ifnull(")
    + kLineStock + ", 0) <> 0";
constexpr std::array kDeliveryLineColumns {
    db::ListColumn { .heading = "checks-list-lot-num-th", .kind = db::CellKind::text, .source = "l.number" },
    db::ListColumn {
        .heading = "checks-check-food-expir-th", .kind = db::CellKind::date, .source = "l.expiration_date" },
    db::ListColumn { .heading = "checks-check-food-th", .kind = db::CellKind::text, .source = "f.name" },
    db::ListColumn { .heading = "lotin-list-received-qt-th",
                     .kind = db::CellKind::quantity_with_unit,
                     .source = "i.quantity",
                     .unit = kLotUnit },
    db::ListColumn { .heading = "lotin-list-accepted-qt-th",
                     .kind = db::CellKind::quantity_with_unit,
                     .source = kLineStock,
                     .unit = kLotUnit },
    db::ListColumn {
        .heading = "lotin-food-list-producer-th", .kind = db::CellKind::company, .source = "f.producer_id" },
    db::ListColumn { .heading = "checks-list-supplier-th", .kind = db::CellKind::company, .source = "l.supplier_id" },
};

// The register of controls: the fields its search names, the protocol, the
// control's date, the operator, the document's sender and number, and every
// line's lot, food and GTIN.
std::array const kRegisterColumns {
    db::ListColumn { .heading = "protocollo", .kind = db::CellKind::text, .source = "dc.protocol_number" },
    db::ListColumn { .heading = "checks-list-date-th", .kind = db::CellKind::date, .source = "dc.inspection_date" },
    db::ListColumn { .heading = "operatore", .kind = db::CellKind::composite, .source = kOperator },
    db::ListColumn { .heading = "checks-check-supplier-th", .kind = db::CellKind::company, .source = "dd.sender_id" },
    db::ListColumn {
        .heading = "documents-ref-delivery-documents", .kind = db::CellKind::text, .source = "dd.document_number" },
};
constexpr char const* kEveryLine = "FROM delivery_document_items i JOIN lots l ON l.id = i.lot_id "
                                   "JOIN foods f ON f.id = l.food_id WHERE i.delivery_document_id = dd.id";
constexpr std::array kRegisterLineColumns {
    db::ListColumn { .heading = "checks-check-lot-th", .kind = db::CellKind::text, .source = "l.number" },
    db::ListColumn { .heading = "checks-check-food-th", .kind = db::CellKind::text, .source = "f.name" },
    db::ListColumn { .heading = "gtin", .kind = db::CellKind::text, .source = "f.gtin" },
};

// The writes that change what a delivery shows or its register names: its
// document, control and lines, and the lots, foods, companies, users, units
// and incoming stock they show; and its control's outcomes, which its
// filters read.
constexpr std::array kDeliverySources {
    db::KeptSource { .table = "delivery_documents", .rows = "SELECT {row}.id" },
    db::KeptSource { .table = "delivery_controls", .rows = "SELECT {row}.delivery_document_id" },
    db::KeptSource { .table = "delivery_document_items", .rows = "SELECT {row}.delivery_document_id" },
    db::KeptSource {
        .table = "delivery_control_issues",
        .rows = "SELECT delivery_document_id FROM delivery_controls WHERE id = {row}.delivery_control_id" },
    db::KeptSource { .table = "lots",
                     .rows = "SELECT delivery_document_id FROM delivery_document_items WHERE lot_id = {row}.id" },
    db::KeptSource { .table = "foods",
                     .rows = "SELECT i.delivery_document_id FROM delivery_document_items i JOIN lots l "
                             "ON l.id = i.lot_id WHERE l.food_id = {row}.id" },
    db::KeptSource { .table = "companies",
                     .rows = "SELECT id FROM delivery_documents WHERE sender_id = {row}.id "
                             "UNION SELECT i.delivery_document_id FROM delivery_document_items i JOIN lots l "
                             "ON l.id = i.lot_id WHERE l.supplier_id = {row}.id "
                             "UNION SELECT i.delivery_document_id FROM delivery_document_items i JOIN lots l "
                             "ON l.id = i.lot_id JOIN foods f ON f.id = l.food_id WHERE f.producer_id = {row}.id" },
    db::KeptSource { .table = "users",
                     .rows = "SELECT delivery_document_id FROM delivery_controls WHERE inspector_user_id = {row}.id" },
    db::KeptSource { .table = "units_of_measure",
                     .rows = "SELECT i.delivery_document_id FROM delivery_document_items i JOIN lots l "
                             "ON l.id = i.lot_id WHERE l.unit_of_measure_id = {row}.id" },
    db::KeptSource { .table = "inventory_movements",
                     .rows = "SELECT {row}.origin_id WHERE {row}.origin_kind = 'delivery_document' "
                             "AND {row}.movement_type = 'incoming'" },
};

// The lines of a window of deliveries (the statement of their ids), in the
// order of get_delivery_rows.
std::string delivery_window_sql(std::string const& deliveries)
{
    return "WITH window_deliveries AS (" + deliveries + ") " + kDeliveryColumns
        + "FROM window_deliveries w JOIN delivery_documents dd ON dd.id = w.id " + kDeliveryJoins + kDeliveryOrder;
}

// How many deliveries the lines of a window hold: a delivery's lines come
// together.
std::size_t deliveries_in(std::vector<DeliveryRow> const& rows)
{
    std::size_t deliveries = 0;
    for (std::size_t index = 0; index < rows.size(); ++index)
        if (index == 0 || rows[index].delivery_id != rows[index - 1].delivery_id)
            ++deliveries;
    return deliveries;
}

// The deliveries and the register list the same deliveries, in one order
// and through the same filters; they show other cells and lines, and keep
// their searched texts apart.
db::ListDescription listed_deliveries(std::span<db::ListColumn const> columns, db::ListLines lines,
                                      std::string_view kept_texts)
{
    return {
        .record = "dd.id",
        .from = kListedDeliveries,
        .columns = columns,
        .filters = kDeliveryFilters,
        .order = kListedOrder,
        .next_parameter = 6,
        .fixed_filters = kHasLotLine,
        .lines = lines,
        .index = { .name = kept_texts,
                   .id = "dd.id",
                   .sources = kDeliverySources,
                   .facts = kDeliveryFacts,
                   .first_day = "dd.received_date",
                   .latest_first = true },
    };
}

} // namespace

db::ListDescription const delivery_list = listed_deliveries(
    kDeliveryListColumns, { .from = kShownLines, .columns = kDeliveryLineColumns }, "list_search_deliveries");

db::ListDescription const controls_register = listed_deliveries(
    kRegisterColumns, { .from = kEveryLine, .columns = kRegisterLineColumns }, "list_search_register");

Result<std::vector<DeliveryRow>> get_delivery_rows(db::Connection& connection)
{
    return connection.query<DeliveryRow>(kDeliveryRows, db::read<DeliveryRow>);
}

namespace {

// Whether the query's filters keep every delivery the list shows: no
// dates, no outcome of the two, and not only those with stock left.
bool keeps_every_delivery(DeliveryListQuery const& query)
{
    auto const outcome = query.compliance.value_or("");
    return !query.dateFrom && !query.dateTo && outcome != "compliant" && outcome != "not_compliant"
        && !query.inStock.value_or(false);
}

} // namespace

Result<DeliveryWindowRows> get_delivery_window(db::Connection& connection, DeliveryListQuery const& query,
                                               ListWindow const& window)
{
    static db::IndexedStatements const list_statements(delivery_list, delivery_window_sql);
    static db::IndexedStatements const register_statements(controls_register, delivery_window_sql);
    auto const in_register = query.controlsRegister.value_or(false);
    // Unfiltered, a window is counted in the kept texts alone.
    return db::read_window<std::vector<DeliveryRow>>(
        connection, in_register ? controls_register : delivery_list,
        in_register ? register_statements : list_statements,
        { .window = window, .keeps_every_row = keeps_every_delivery(query) },
        [&](std::string const& sql, auto const&... parameters) {
            return connection.query<DeliveryRow>(sql, db::read<DeliveryRow>, parameters...);
        },
        deliveries_in, query.dateFrom, query.dateTo, query.compliance, query.inStock);
}

namespace {

constexpr char const* kAllergenRows = "SELECT fa.food_id, a.id, a.name, a.category, a.note FROM food_allergens fa "
                                      "JOIN allergens a ON a.id = fa.allergen_id ";

constexpr char const* kControlIssueRows
    = "SELECT dci.delivery_control_id, dci.lot_id, dci.id, dci.issue_type_id, "
      "COALESCE(dci.description, '') AS description, dci.rejected_quantity AS affected_quantity, "
      "dci.corrective_action FROM delivery_control_issues dci "
      "WHERE dci.issue_type_id IS NOT NULL AND dci.lot_id IS NOT NULL ";

} // namespace

Result<std::vector<AllergenRow>> get_food_allergens_of(db::Connection& connection,
                                                       std::vector<std::int64_t> const& food_ids)
{
    return connection.query<AllergenRow>(std::string(kAllergenRows)
                                             + "WHERE fa.food_id IN (SELECT value FROM json_each(?))",
                                         db::read<AllergenRow>, db::id_array(food_ids));
}

Result<std::vector<ControlIssueRow>> get_control_issues_of(db::Connection& connection,
                                                           std::vector<std::int64_t> const& control_ids)
{
    return connection.query<ControlIssueRow>(std::string(kControlIssueRows)
                                                 + "AND dci.delivery_control_id IN (SELECT value FROM json_each(?))",
                                             db::read<ControlIssueRow>, db::id_array(control_ids));
}

Result<std::vector<AllergenRow>> get_food_allergens(db::Connection& connection)
{
    return connection.query<AllergenRow>(kAllergenRows, db::read<AllergenRow>);
}

Result<std::vector<ControlIssueRow>> get_control_issues(db::Connection& connection)
{
    return connection.query<ControlIssueRow>(kControlIssueRows, db::read<ControlIssueRow>);
}

namespace {

// The lines of the deliveries (?3 of them) that follow the one the key names
// (?1 its received date, ?2 its id) in the whole list's order, as
// get_delivery_rows lists them; the first window has no key (?1 and ?2 are
// bound but unused).
std::string deliveries_after_sql(bool keyed)
{
    return std::string("WITH window_deliveries AS (SELECT dd.id ") + kListedDeliveries + " WHERE " + kHasLotLine
        + (keyed ? " AND dd.received_date <= ?1 AND (dd.received_date < ?1 OR dd.id < ?2) " : "")
        + "ORDER BY dd.received_date DESC, dd.id DESC LIMIT ?3) " + kDeliveryColumns
        + "FROM window_deliveries w JOIN delivery_documents dd ON dd.id = w.id " + kDeliveryJoins + kDeliveryOrder;
}

} // namespace

Result<std::vector<DeliveryRow>> get_delivery_rows_after(db::Connection& connection,
                                                         std::optional<DeliveryListKey> const& after,
                                                         std::int64_t deliveries)
{
    static std::string const first = deliveries_after_sql(false);
    static std::string const following = deliveries_after_sql(true);
    auto const received_date = after ? std::optional(after->received_date) : std::nullopt;
    auto const id = after ? std::optional(after->id) : std::nullopt;
    return connection.query<DeliveryRow>(after ? following : first, db::read<DeliveryRow>, received_date, id,
                                         deliveries);
}

} // namespace quorbel::delivery_repository
