#include "repositories/document_reference_repository.hpp"

#include "db/closest_first.hpp"
#include "db/list_description.hpp"
#include "db/list_search_index.hpp"
#include "db/row_reading.hpp"
#include "db/search_functions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace quorbel::document_reference_repository {

namespace {

// One kind of record a document may refer to: where its records are read
// (`source`, a FROM clause), those the choice offers (`offer`, a condition)
// and how each is labelled; its search reads the labels kept in `index`,
// which the writes to `label_sources` change.
struct ReferenceKind {
    std::string_view table;
    std::string_view id;
    std::string_view label;
    // What a user types in full to name one record.
    std::string_view key;
    std::string_view source;
    // Where it differs, the same of the records the choice may offer, whose
    // labels alone are kept: most lines of a control name no issue type and
    // are never offered.
    std::string_view offered_source;
    std::string_view offer;
    std::string_view whole_order;
    std::string_view newest_first;
    std::string_view index;
    std::span<db::KeptSource const> label_sources;
};

constexpr std::string_view kNonConformities = "delivery_control_issues";
constexpr std::string_view kLots = "lots";
constexpr std::string_view kIncidents = "temperature_incidents";

// What each kind's label is made from: the offer's own condition is tested
// as a window is read, so the status of a lot or an issue's type changes no
// kept label.
constexpr std::array kNonConformityLabels {
    db::KeptSource { .table = "delivery_control_issues", .rows = "SELECT {row}.id" },
    db::KeptSource { .table = "delivery_controls",
                     .rows = "SELECT id FROM delivery_control_issues WHERE delivery_control_id = {row}.id" },
};
constexpr std::array kLotLabels {
    db::KeptSource { .table = "lots", .rows = "SELECT {row}.id" },
    db::KeptSource { .table = "foods", .rows = "SELECT id FROM lots WHERE food_id = {row}.id" },
};
constexpr std::array kIncidentLabels {
    db::KeptSource { .table = "temperature_incidents", .rows = "SELECT {row}.id" },
};

// A NULL text is labelled as an empty one.
constexpr std::array<ReferenceKind, 3> kKinds { {
    {
        .table = kNonConformities,
        .id = "dci.id",
        .label = "'[' || COALESCE(dc.protocol_number, '') || '] ' || COALESCE(dci.description, '')",
        .key = "dc.protocol_number",
        .source = "FROM delivery_control_issues dci INNER JOIN delivery_controls dc ON dc.id = dci.delivery_control_id",
        .offered_source = "FROM delivery_control_issues dci INNER JOIN delivery_controls dc "
                          "ON dc.id = dci.delivery_control_id AND dci.issue_type_id IS NOT NULL",
        .offer = "dci.issue_type_id IS NOT NULL",
        .whole_order = "dc.protocol_number, dci.id",
        .newest_first = "dci.id DESC",
        .index = "list_search_reference_ncs",
        .label_sources = kNonConformityLabels,
    },
    {
        .table = kLots,
        .id = "l.id",
        .label = "COALESCE(f.name, '') || ' - ' || COALESCE(l.number, '')",
        .key = "l.number",
        .source = "FROM lots l INNER JOIN foods f ON f.id = l.food_id INNER JOIN lot_status ls ON ls.id = l.status_id",
        .offer = "ls.code = 'active'",
        .whole_order = "l.number",
        .newest_first = "l.id DESC",
        .index = "list_search_reference_lots",
        .label_sources = kLotLabels,
    },
    {
        .table = kIncidents,
        .id = "ti.id",
        .label = "COALESCE(ti.description, '')",
        .key = "ti.description",
        .source = "FROM temperature_incidents ti",
        .offer = "(ti.resolved_at IS NULL OR ti.resolved_at = '')",
        .whole_order = "ti.detected_at DESC",
        .newest_first = "ti.detected_at DESC, ti.id DESC",
        .index = "list_search_reference_incidents",
        .label_sources = kIncidentLabels,
    },
} };

// Records that only a LAN client can name; the archive still shows them by
// name rather than by table and id.
struct NamedRecord {
    std::string_view table;
    std::string_view label;
    std::string_view source;
    std::string_view id;
};

constexpr std::array<NamedRecord, 3> kOtherNamedRecords { {
    { .table = "companies", .label = "c.legal_name", .source = "FROM companies c", .id = "c.id" },
    { .table = "delivery_documents",
      .label = "dd.document_number",
      .source = "FROM delivery_documents dd",
      .id = "dd.id" },
    { .table = "foods", .label = "f.name", .source = "FROM foods f", .id = "f.id" },
} };

std::string labelled_case(std::string_view table, std::string_view label, std::string_view source, std::string_view id,
                          std::string_view id_column)
{
    return " WHEN '" + std::string(table) + "' THEN (SELECT " + std::string(label) + " " + std::string(source)
        + " WHERE " + std::string(id) + " = " + std::string(id_column) + ")";
}

ReferenceKind const* kind_of(std::string_view table)
{
    auto const found = std::ranges::find(kKinds, table, &ReferenceKind::table);
    return found == kKinds.end() ? nullptr : &*found;
}

// How well a record's label or key (lot number, protocol number) meets the
// typed text, in any case: 0 when one is the text (?2, that pattern), 1 when
// one begins with it (?3, that pattern), 2 otherwise.
std::string closeness_sql(ReferenceKind const& kind)
{
    return fmt::format("CASE WHEN {0} LIKE ?2 ESCAPE '\\' OR {1} LIKE ?2 ESCAPE '\\' THEN 0 WHEN {0} LIKE ?3 ESCAPE "
                       "'\\' OR {1} LIKE ?3 ESCAPE '\\' THEN 1 ELSE 2 END",
                       kind.label, kind.key);
}

// The orders a kind's records come in: the whole list's, and the
// suggestions' (the closest first to a typed text, then the newest, which
// alone order them before anything is typed).
enum class Order { whole, closest };
constexpr std::array kOrders { Order::whole, Order::closest };

std::string order_by(ReferenceKind const& kind, Order order)
{
    switch (order) {
    case Order::whole:
        return fmt::format("ORDER BY {}", kind.whole_order);
    case Order::closest:
        return fmt::format("ORDER BY {}, {}", closeness_sql(kind), kind.newest_first);
    }
    std::unreachable();
}

// A kind's offered records as the choice shows them, in one order: by their
// label alone (and the key it holds), which is all its search looks at, read
// through the kept labels for a search of a trigram or more, or shorter. The
// plain statement of the closest first reads ?2 and ?3, the patterns of the
// typed text and of texts that begin with it.
struct ReferenceList {
    ReferenceList(ReferenceKind const& kind, Order order)
        : record(fmt::format("{} AS id, '{}' AS reference_table, {} AS label", kind.id, kind.table, kind.label))
        , sorted(order_by(kind, order))
        , label { db::ListColumn { .heading = "record", .kind = db::CellKind::composite, .source = kind.label },
                  db::ListColumn { .heading = "key", .kind = db::CellKind::composite, .source = kind.key } }
        , description { .record = record,
                        .from = kind.offered_source.empty() ? kind.source : kind.offered_source,
                        .columns = label,
                        .filters = kind.offer,
                        .order = sorted,
                        .next_parameter = 4,
                        .index
                        = { .name = kind.index, .id = kind.id, .sources = kind.label_sources, .lines_marked = true } }
        , rows(db::rows_sql(description))
        , suggestions(description, kind.newest_first)
    {
    }
    ReferenceList(ReferenceList const&) = delete;
    ReferenceList& operator=(ReferenceList const&) = delete;

    std::string record;
    std::string sorted;
    // The label and the key, which the label holds: both searched, so that
    // a key's line tells where it begins.
    std::array<db::ListColumn, 2> label;
    db::ListDescription description;
    std::string rows;
    db::ClosestFirst suggestions;
};

ReferenceList const& reference_list(ReferenceKind const& kind, Order order)
{
    static auto const lists = [] {
        std::vector<std::unique_ptr<ReferenceList const>> made;
        for (auto const& each : kKinds)
            for (auto const way : kOrders)
                made.push_back(std::make_unique<ReferenceList const>(each, way));
        return made;
    }();
    auto const index = static_cast<std::size_t>(&kind - kKinds.data()) * kOrders.size()
        + static_cast<std::size_t>(order);
    return *lists.at(index);
}

Result<std::vector<ReferenceOption>> list_whole(db::Connection& connection, std::string_view table)
{
    return connection.query<ReferenceOption>(reference_list(*kind_of(table), Order::whole).rows,
                                             db::read<ReferenceOption>, nullptr);
}

} // namespace

Result<std::vector<ReferenceOption>> list_non_conformities(db::Connection& connection)
{
    return list_whole(connection, kNonConformities);
}

Result<std::vector<ReferenceOption>> list_active_lots(db::Connection& connection)
{
    return list_whole(connection, kLots);
}

Result<std::vector<ReferenceOption>> list_open_temperature_incidents(db::Connection& connection)
{
    return list_whole(connection, kIncidents);
}

Result<std::vector<ReferenceOption>> find_options(db::Connection& connection, std::string_view reference_table,
                                                  ListWindow const& window)
{
    auto const* kind = kind_of(reference_table);
    if (!kind)
        return std::vector<ReferenceOption> {};
    return db::read_suggestions<ReferenceOption>(connection, reference_list(*kind, Order::closest).suggestions, window);
}

std::array<db::ListDescription const*, 3> kept_labels()
{
    std::array<db::ListDescription const*, 3> lists {};
    for (std::size_t at = 0; at < kKinds.size(); ++at)
        lists.at(at) = &reference_list(kKinds.at(at), Order::whole).description;
    return lists;
}

std::string label_sql(std::string_view table_column, std::string_view id_column)
{
    std::string sql = "CASE " + std::string(table_column);
    for (auto const& kind : kKinds)
        sql += labelled_case(kind.table, kind.label, kind.source, kind.id, id_column);
    for (auto const& record : kOtherNamedRecords)
        sql += labelled_case(record.table, record.label, record.source, record.id, id_column);
    return sql + " END";
}

} // namespace quorbel::document_reference_repository
