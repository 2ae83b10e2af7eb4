#include "repositories/delivery_repository.hpp"

#include "db/search_functions.hpp"
#include "repositories/food_repository.hpp"

#include "db/row_reading.hpp"
#include "db/window_count.hpp"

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

// The deliveries the list shows: those with a control and a line with its
// lot, whose food the foreign keys guarantee.
constexpr char const* kListedDeliveries
    = "FROM delivery_documents dd "
      "JOIN delivery_controls dc ON dc.id = "
      "(SELECT MIN(c.id) FROM delivery_controls c WHERE c.delivery_document_id = dd.id) "
      "WHERE EXISTS (SELECT 1 FROM delivery_document_items i "
      "WHERE i.delivery_document_id = dd.id AND i.lot_id IS NOT NULL) ";

// The companies and the inspectors whose name contains the search (?1).
constexpr char const* kCompaniesFound
    = "SELECT company.id FROM companies company WHERE company.legal_name LIKE ?1 ESCAPE '\\'";
constexpr char const* kInspectorsFound
    = "SELECT u.id FROM users u WHERE (u.first_name || ' ' || u.last_name) LIKE ?1 ESCAPE '\\'";

// The foods whose name, GTIN or producer contains the search (?1).
std::string const kFoodsFound = food_repository::foods_found_sql(false) + " OR f.producer_id IN (" + kCompaniesFound
    + ")";

// The lots whose supplier or food is found: those either list finds.
std::string const kLotsOfFound = std::string("SELECT s.id FROM lots s WHERE s.supplier_id IN (") + kCompaniesFound
    + ") UNION ALL SELECT fl.id FROM lots fl WHERE fl.food_id IN (" + kFoodsFound + ")";

// What a delivery's search looks at. The delivery list: what its rows show,
// the document's date and number, the control's date and inspector, and
// every line's lot, expiry, food, producer, supplier, and received and
// accepted quantities with their unit ("7,65 kg", "kg" alone). The register
// of controls: the fields it names, the protocol, the control's date, the
// inspector, the document's sender and number, and every line's lot, food
// and GTIN.
enum Fields { kListFields, kRegisterFields };
constexpr std::array kEveryFields { kListFields, kRegisterFields };

// A delivery matches the search (?1) when a field its list looks at
// contains it. Tested on every row a window or a count walks, so the
// likeliest and cheapest tests come first: companies and inspectors are
// looked up once, as a set, and so are the foods a search with index
// trigrams finds (`indexed`) through the foods' text index (one probe a
// line, where testing each line's food costs its texts' tests; a shorter
// search may be on most foods, whose set would cost more than the lines a
// window tests), dates are tested only for a search a date may hold (texts
// that are no date only while the table holds one) and quantities only for
// one that some number or unit may hold, with the unit of the line's lot
// after a space (`kLotUnitShown`).
constexpr char const* kLotUnitShown
    = "' ' || ifnull((SELECT um.symbol FROM units_of_measure um WHERE um.id = l.unit_of_measure_id), '')";
constexpr char const* kQuantityMayHold
    = "(?1 GLOB '*[0-9,.-]*' OR EXISTS (SELECT 1 FROM units_of_measure s WHERE ' ' || s.symbol LIKE ?1 ESCAPE '\\'))";
std::string line_food_found(bool indexed, Fields fields)
{
    auto const texts = fields == kRegisterFields ? food_repository::FoodTexts::kNameAndGtin
                                                 : food_repository::FoodTexts::kName;
    if (indexed) {
        auto const by_producer = fields == kRegisterFields
            ? std::string()
            : " UNION ALL SELECT p.id FROM " + db::gated(std::string("EXISTS (") + kCompaniesFound + ")", "foods p")
                + " WHERE p.producer_id IN (" + kCompaniesFound + ")";
        return "l.food_id IN (" + food_repository::foods_found_sql(true, texts) + by_producer + ")";
    }
    auto const other = fields == kRegisterFields ? std::string("f.gtin LIKE ?1 ESCAPE '\\'")
                                                 : std::string("f.producer_id IN (") + kCompaniesFound + ")";
    return "EXISTS (SELECT 1 FROM foods f WHERE f.id = l.food_id AND (f.name LIKE ?1 ESCAPE '\\' OR " + other + "))";
}
std::string shown_line_texts(Fields fields)
{
    if (fields == kRegisterFields)
        return "";
    return std::string(" OR l.supplier_id IN (") + kCompaniesFound + ") OR "
        + db::shown_date_test_of("lots", "l.expiration_date") + " OR (" + kQuantityMayHold
        + " AND (shown_number_like(?1, i.quantity, " + kLotUnitShown
        + ") "
          "OR shown_number_like(?1, (SELECT SUM(im.quantity) FROM inventory_movements im "
          "WHERE im.lot_id = l.id AND im.movement_type = 'incoming' AND im.origin_id = dd.id "
          "AND im.origin_kind = 'delivery_document'), "
        + kLotUnitShown + ")))";
}
std::string delivery_lines_search(bool indexed, Fields fields)
{
    return "EXISTS (SELECT 1 FROM delivery_document_items i JOIN lots l ON l.id = i.lot_id "
           "WHERE i.delivery_document_id = dd.id AND ("
        + line_food_found(indexed, fields) + " OR l.number LIKE ?1 ESCAPE '\\'" + shown_line_texts(fields) + "))";
}
std::string delivery_search(bool indexed, Fields fields)
{
    auto const own = fields == kRegisterFields
        ? std::string("dc.protocol_number LIKE ?1 ESCAPE '\\' OR dd.sender_id IN (") + kCompaniesFound + ") OR "
        : db::shown_date_test_of("delivery_documents", "dd.document_date") + " OR ";
    return "(dd.document_number LIKE ?1 ESCAPE '\\' OR " + own + "dc.inspector_user_id IN (" + kInspectorsFound
        + ") OR " + db::shown_date_test_of("delivery_controls", "dc.inspection_date") + " OR "
        + delivery_lines_search(indexed, fields) + ") ";
}

// The units whose symbol, after the blank a quantity shows before it,
// contains the search; and whether a search without a digit is such a unit
// alone.
constexpr char const* kUnitsFound = "SELECT s.id FROM units_of_measure s WHERE ' ' || s.symbol LIKE ?1 ESCAPE '\\'";
std::string const kUnitAloneFound = std::string("NOT ?1 GLOB '*[0-9]*' AND EXISTS (") + kUnitsFound + ")";

// Every delivery the search may match, found from the few rows whose own
// text contains it instead of by testing each delivery: a document, a
// control, a line whose lot, food, producer or supplier contains it, or
// whose received or accepted quantity as shown does (what one delivery
// brought of one lot, read in the movements' index order), or whose lot's
// unit alone does. Made for the fields of either list. The search
// itself then picks among these. Document, protocol and lot numbers come
// from their text search index when the search has one (`indexed`); a scan
// the search cannot match (of dates, senders, inspectors) is skipped whole.
std::string delivery_search_candidates(bool indexed)
{
    return "dd.id IN (" + db::rows_with_text(indexed, "delivery_number_search", "delivery_documents", "document_number")
        + " UNION " + db::rows_with_shown_date("SELECT d.id FROM delivery_documents d", "d.document_date")
        + " UNION SELECT d.id FROM "
        + db::gated(std::string("EXISTS (") + kCompaniesFound + ")", "delivery_documents d") + " WHERE d.sender_id IN ("
        + kCompaniesFound
        + ") "
          "UNION SELECT c.delivery_document_id FROM delivery_controls c WHERE c.id IN ("
        + db::rows_with_text(indexed, "delivery_protocol_search", "delivery_controls", "protocol_number") + ") UNION "
        + db::rows_with_shown_date("SELECT c.delivery_document_id FROM delivery_controls c", "c.inspection_date")
        + " UNION SELECT c.delivery_document_id FROM "
        + db::gated(std::string("EXISTS (") + kInspectorsFound + ")", "delivery_controls c")
        + " WHERE c.inspector_user_id IN (" + kInspectorsFound
        + ") "
          "UNION SELECT i.delivery_document_id FROM delivery_document_items i WHERE i.lot_id IN ("
        + db::rows_with_text(indexed, "lot_number_search", "lots", "number") + " UNION ALL "
        + db::rows_with_shown_date("SELECT e.id FROM lots e", "e.expiration_date") + " UNION ALL " + kLotsOfFound
        + ") "
          "UNION SELECT q.delivery_document_id FROM "
        + db::gated(db::shown_quantity_possible(" "), "delivery_document_items q") + " WHERE q.lot_id IS NOT NULL AND "
        + db::shown_quantity_test("q.quantity", "q.unit_of_measure_id", " ") + " UNION SELECT a.origin_id FROM "
        + db::gated(db::shown_quantity_possible(" "), "inventory_movements a")
        + " WHERE a.movement_type = 'incoming' AND a.origin_kind = 'delivery_document' "
          "GROUP BY a.lot_id, a.origin_id HAVING "
        + db::shown_quantity_test("TOTAL(a.quantity)",
                                  "(SELECT u.unit_of_measure_id FROM lots u WHERE u.id = a.lot_id)", " ")
        + " UNION SELECT w.delivery_document_id FROM " + db::gated(kUnitAloneFound, "delivery_document_items w")
        + " JOIN lots wl ON wl.id = w.lot_id WHERE wl.unit_of_measure_id IN (" + kUnitsFound + ")) ";
}

// The controls (c) whose date may fall in the range (?2 .. ?3), as a range
// of the controls' date index: a date whose first ten characters lie in
// the range is no less than ?2 and, whatever follows them, less than ?3
// followed by the byte 0xFF, which no UTF-8 text holds.
constexpr char const* kControlsInDates
    = "c.inspection_date >= coalesce(?2, '') "
      "AND c.inspection_date < coalesce(?3 || CAST(x'FF' AS TEXT), CAST(x'FF' AS TEXT)) ";

// The deliveries whose controls fall in the date range: a superset of those
// whose first control does, read from that range alone instead of by
// testing each delivery or control.
std::string const kDeliveryDateCandidates
    = std::string("dd.id IN (SELECT c.delivery_document_id FROM delivery_controls c WHERE ") + kControlsInDates + ") ";

// Whether the control c has a line that was not accepted whole, read from
// the few issues an index keeps.
constexpr char const* kNotAcceptedLine = "x.outcome IN ('partially_accepted', 'rejected')";

// The deliveries whose first control (dc) has such a line: a superset of
// those not compliant.
std::string const kNotCompliantCandidates
    = std::string("dc.id IN (SELECT x.delivery_control_id FROM delivery_control_issues x WHERE ") + kNotAcceptedLine
    + ") ";

// Both at once: the controls in the range that have such a line, so that a
// window of both filters costs what the range's controls cost, whatever the
// years before and after it hold.
std::string const kNotCompliantDateCandidates
    = std::string("dd.id IN (SELECT c.delivery_document_id FROM delivery_controls c WHERE ") + kControlsInDates
    + "AND EXISTS (SELECT 1 FROM delivery_control_issues x WHERE x.delivery_control_id = c.id AND " + kNotAcceptedLine
    + ")) ";

// Whether the delivery brought stock in (one probe of an index that holds
// only the stock deliveries brought).
constexpr char const* kBroughtStock
    = "EXISTS (SELECT 1 FROM inventory_movements im WHERE im.origin_id = dd.id "
      "AND im.movement_type = 'incoming' AND im.origin_kind = 'delivery_document' AND im.quantity <> 0)";
// The filter ?5: only the deliveries that brought stock in.
std::string const kStockFilter = std::string("(?5 IS NULL OR ?5 = 0 OR ") + kBroughtStock + ") ";

// Whether the delivery is not compliant: a line's lot whose first issue in
// the delivery's first control (dc) was not accepted whole. Asked from the
// few such issues the control has, which an index keeps, rather than from
// every line.
std::string const kNotCompliant
    = std::string("EXISTS (SELECT 1 FROM delivery_control_issues x WHERE x.delivery_control_id = dc.id AND ")
    + kNotAcceptedLine
    + " AND x.id = (SELECT MIN(y.id) FROM delivery_control_issues y "
      "WHERE y.delivery_control_id = dc.id AND y.lot_id = x.lot_id) "
      "AND EXISTS (SELECT 1 FROM delivery_document_items i WHERE i.delivery_document_id = dd.id "
      "AND i.lot_id = x.lot_id))";

// The filters (?2 .. ?5): the control's date range, its outcome and whether
// the delivery brought stock in.
std::string const kDeliveryFilters
    = std::string("AND (?2 IS NULL OR substr(dc.inspection_date, 1, 10) >= ?2) "
                  "AND (?3 IS NULL OR substr(dc.inspection_date, 1, 10) <= ?3) "
                  "AND (?4 IS NULL OR ?4 NOT IN ('compliant', 'not_compliant') OR (?4 = 'not_compliant') = ")
    + kNotCompliant + ") AND " + kStockFilter;

// The listed deliveries that match the search (?1, none matching all; with
// index trigrams when `indexed`) in the list's `fields` and the filters;
// `candidates` first narrows them to the few that a search or a date range
// can match.
std::string matching_deliveries_sql(bool indexed, Fields fields, std::string_view candidates = "")
{
    return std::string(kListedDeliveries) + std::string(candidates) + "AND (?1 IS NULL OR "
        + delivery_search(indexed, fields) + ") " + kDeliveryFilters;
}

// The lines of a window (?6 rows from ?7) of the deliveries `matching` picks.
std::string delivery_window_sql(std::string const& matching, std::string_view counted = "")
{
    return std::string("WITH window_deliveries AS (SELECT dd.id") + std::string(counted) + " " + matching
        + "ORDER BY dd.received_date DESC, dd.id DESC LIMIT ?6 OFFSET ?7) " + kDeliveryColumns
        + (counted.empty() ? "" : ", w.matching_rows ")
        + "FROM window_deliveries w JOIN delivery_documents dd ON dd.id = w.id " + kDeliveryJoins + kDeliveryOrder;
}

// How a search narrows the deliveries: not at all (no search), through
// scans of the rows' texts, or through the text search indexes.
enum Narrowing { kNoSearch, kScannedSearch, kIndexedSearch };

// The filters that narrow the deliveries through candidates of their own,
// as bits: a date range, and the outcome "not compliant".
enum NarrowingFilter { kByDates = 1, kByOutcome = 2, kEveryNarrowingFilter = 3 };

std::string narrowing_candidates(Narrowing search, int filters)
{
    std::string candidates;
    if (search != kNoSearch)
        candidates += "AND " + delivery_search_candidates(search == kIndexedSearch);
    if (filters == kEveryNarrowingFilter)
        candidates += "AND " + kNotCompliantDateCandidates;
    else if (filters & kByDates)
        candidates += "AND " + kDeliveryDateCandidates;
    else if (filters & kByOutcome)
        candidates += "AND " + kNotCompliantCandidates;
    return candidates;
}

// The window of the deliveries that a search or the filters pick: they are
// few, found through their candidates, and the window and the count come
// from one match.
std::string narrowed_delivery_window_sql(Narrowing search, int filters, Fields fields)
{
    return delivery_window_sql(
        matching_deliveries_sql(search == kIndexedSearch, fields, narrowing_candidates(search, filters)),
        ", COUNT(*) OVER () AS matching_rows");
}

std::string narrowed_delivery_matches_sql(Narrowing search, int filters, Fields fields)
{
    return "SELECT 1 "
        + matching_deliveries_sql(search == kIndexedSearch, fields, narrowing_candidates(search, filters));
}

// Both statements for every narrowing, with every set of narrowing filters,
// for either list's fields.
template <std::string (*sql_of)(Narrowing, int, Fields)>
std::string const& narrowed_sql(Narrowing search, int filters, Fields fields)
{
    static auto const made = [] {
        std::array<std::array<std::array<std::string, kEveryFields.size()>, kEveryNarrowingFilter + 1>, 3> statements;
        for (auto const narrowing : { kNoSearch, kScannedSearch, kIndexedSearch })
            for (int set = 0; set <= kEveryNarrowingFilter; ++set)
                for (auto const listed : kEveryFields)
                    statements[narrowing][set][listed] = sql_of(narrowing, set, listed);
        return statements;
    }();
    return made[search][filters][fields];
}

// The deliveries of `deliveries` (a table or a query of ids, named dd) that
// the list shows when no search or filter narrows them, as kListedDeliveries
// picks them: whether a delivery has a control is one probe of the
// controls' index, where finding its first control is two.
constexpr char const* kHasControl = "EXISTS (SELECT 1 FROM delivery_controls c WHERE c.delivery_document_id = dd.id) ";
std::string has_lot_line(std::string_view delivery)
{
    return "EXISTS (SELECT 1 FROM delivery_document_items i WHERE i.delivery_document_id = " + std::string(delivery)
        + " AND i.lot_id IS NOT NULL) ";
}
std::string listed_deliveries_of(std::string_view deliveries)
{
    return "FROM " + std::string(deliveries) + " dd WHERE " + kHasControl + "AND " + has_lot_line("dd.id");
}
std::string const kEveryListedDelivery = listed_deliveries_of("delivery_documents");

std::string const kEveryDeliveryWindowRows = delivery_window_sql(kEveryListedDelivery);
// The same, of those that brought stock in.
std::string const kStockDeliveries = std::string(kEveryListedDelivery) + "AND " + kBroughtStock + " ";
std::string const kStockDeliveryWindowRows = delivery_window_sql(kStockDeliveries);

// Every listed delivery (or of those, every one that brought stock in),
// counted from the controls' index: each delivery with a control once, where
// the deliveries' order probes the controls for each.
std::string const kEveryDeliveryCounted
    = "SELECT DISTINCT dd.id FROM (SELECT delivery_document_id AS id FROM delivery_controls) dd WHERE "
    + has_lot_line("dd.id");
std::string const kStockDeliveryCounted = kEveryDeliveryCounted + "AND " + kBroughtStock;

// Whether the outcome filter keeps only some deliveries: any
// other outcome than these two lists both.
bool narrows_by_outcome(DeliveryListQuery const& query)
{
    return query.compliance == "compliant" || query.compliance == "not_compliant";
}

// A search that matches many of the latest deliveries finds its window by
// testing them latest first, as a list without search does; when it matches
// them densely, it is counted that way too, as its candidates would be most
// deliveries, each tested after their union. Fewer are found and counted
// through their candidates. Judged on the latest deliveries and on a sample
// of the first deliveries of the list.
constexpr char const* kLatestDeliveries = "SELECT id FROM delivery_documents ORDER BY received_date DESC, id DESC";

// The statements of a search tested on the deliveries in the list's order,
// with index trigrams or without.
struct InOrderStatements {
    std::string window_rows;
    std::string matches;
    std::string found_among_latest;
    std::string dense_among_latest;
};

InOrderStatements const& in_order(bool indexed, Fields fields)
{
    static auto const made = [] {
        std::array<std::array<InOrderStatements, kEveryFields.size()>, 2> statements;
        for (bool const with_trigrams : { false, true }) {
            for (auto const listed : kEveryFields) {
                auto const matching = matching_deliveries_sql(with_trigrams, listed);
                statements[with_trigrams][listed] = {
                    .window_rows = delivery_window_sql(matching),
                    .matches = "SELECT 1 " + matching,
                    .found_among_latest = db::found_among_latest_sql(matching, "dd.id", kLatestDeliveries),
                    .dense_among_latest = db::matching_share_sql(
                        matching, "dd.id", db::counted_rows_sample(kLatestDeliveries), db::kDenseShare),
                };
            }
        }
        return statements;
    }();
    return made[indexed][fields];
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

// Binds the search and filters in the order matching_deliveries_sql numbers them.
template <class Run>
auto with_delivery_filters(DeliveryListQuery const& query, ListWindow const& window, Run run)
{
    return run(window.search_pattern(), query.dateFrom, query.dateTo, query.compliance, query.inStock);
}

} // namespace

Result<std::vector<DeliveryRow>> get_delivery_rows(db::Connection& connection)
{
    return connection.query<DeliveryRow>(kDeliveryRows, db::read<DeliveryRow>);
}

Result<DeliveryWindowRows> get_delivery_window(db::Connection& connection, DeliveryListQuery const& query,
                                               ListWindow const& window)
{
    auto const search = window.search.empty()               ? kNoSearch
        : db::search_trigrams_of(window.search).has_value() ? kIndexedSearch
                                                            : kScannedSearch;
    auto const fields = query.controlsRegister.value_or(false) ? kRegisterFields : kListFields;
    auto const narrowed = [fields](Narrowing narrowing, int filters) -> std::string const& {
        return narrowed_sql<narrowed_delivery_window_sql>(narrowing, filters, fields);
    };
    auto const& ordered = in_order(search == kIndexedSearch, fields);
    auto const narrowed_matches = [fields](Narrowing narrowing, int filters) -> std::string const& {
        return narrowed_sql<narrowed_delivery_matches_sql>(narrowing, filters, fields);
    };
    auto const dates = query.dateFrom.has_value() || query.dateTo.has_value();
    auto const filters_narrowing = (dates ? kByDates : 0) | (query.compliance == "not_compliant" ? kByOutcome : 0);
    return with_delivery_filters(query, window, [&](auto const&... filters) -> Result<DeliveryWindowRows> {
        auto const lines_of = [&](std::string const& sql) {
            return connection.query<DeliveryRow>(sql, db::read<DeliveryRow>, filters..., window.limit, window.offset);
        };
        auto const counted = [&](std::vector<DeliveryRow> rows,
                                 std::string const& matches) -> Result<DeliveryWindowRows> {
            auto const count = TRY(db::count_window(connection, matches, window, deliveries_in(rows), filters...));
            return DeliveryWindowRows { .rows = std::move(rows), .count = count };
        };
        if (search == kNoSearch && !dates && !narrows_by_outcome(query)) {
            auto const stock = query.inStock.value_or(false);
            auto rows = TRY(lines_of(stock ? kStockDeliveryWindowRows : kEveryDeliveryWindowRows));
            auto const count = TRY(db::count_window(connection, stock ? kStockDeliveryCounted : kEveryDeliveryCounted,
                                                    window, deliveries_in(rows)));
            return DeliveryWindowRows { .rows = std::move(rows), .count = count };
        }
        auto const often = search != kNoSearch
            && db::fills_soon_in_order(TRY(db::count_rows(connection, ordered.found_among_latest, filters...)), window,
                                       TRY(db::rows_about(connection, "delivery_documents")));
        if (often || (search == kNoSearch && filters_narrowing == 0)) {
            auto rows = TRY(lines_of(ordered.window_rows));
            if (!often || TRY(db::count_rows(connection, ordered.dense_among_latest, filters...)) != 0)
                return counted(std::move(rows), ordered.matches);
            return counted(std::move(rows), narrowed_matches(search, filters_narrowing));
        }
        DeliveryWindowRows answer;
        auto const count_empty = [&](std::size_t none) {
            return db::count_window(connection, narrowed_matches(search, filters_narrowing), window, none, filters...);
        };
        answer.count = TRY(db::for_each_counted_row(
            connection, narrowed(search, filters_narrowing),
            [&](db::Row const& row) { answer.rows.push_back(db::read<DeliveryRow>(row)); }, count_empty, filters...,
            window.limit, window.offset));
        return answer;
    });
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
    return std::string("WITH window_deliveries AS (SELECT dd.id ") + kEveryListedDelivery
        + (keyed ? "AND dd.received_date <= ?1 AND (dd.received_date < ?1 OR dd.id < ?2) " : "")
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
