#include "repositories/traceability_repository.hpp"

#include "db/row_reading.hpp"
#include "db/search_functions.hpp"
#include "db/window_count.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace quorbel::traceability_repository {

namespace {

constexpr char const* kTraceLotColumns = "l.id AS lot_id, l.number AS lot_number, f.name AS food_name, "
                                         "l.production_date, l.expiration_date ";

// Suggestions: ?1 the number's pattern (NULL for every lot), ?2 the typed
// text, ?3 the pattern of numbers that begin with it, ?4 and ?5 the window.
std::string const kSuggestedLots = std::string("SELECT ") + kTraceLotColumns
    + "FROM lots l JOIN foods f ON f.id = l.food_id "
      "WHERE (?1 IS NULL OR l.number LIKE ?1 ESCAPE '\\') ";

std::string suggestion_order(ListWindow const& window)
{
    if (window.search.empty())
        return "ORDER BY l.id DESC LIMIT ?4 OFFSET ?5";
    return "ORDER BY CASE WHEN l.number = ?2 THEN 0 WHEN l.number LIKE ?3 ESCAPE '\\' THEN 1 ELSE 2 END, l.id DESC "
           "LIMIT ?4 OFFSET ?5";
}

template <class... Args>
Result<std::vector<TraceLot>> suggested_lots(db::Connection& connection, std::string_view filter,
                                             ListWindow const& window, Args const&... args)
{
    return connection.query<TraceLot>(kSuggestedLots + std::string(filter) + suggestion_order(window),
                                      db::read<TraceLot>, window.search_pattern(), window.search,
                                      starts_with_pattern(window.search), window.limit, window.offset, args...);
}

} // namespace

Result<std::vector<TracedLotRow>> get_traced_lots(db::Connection& connection, std::string const& lot_ids)
{
    return connection.query<TracedLotRow>(
        "SELECT l.id AS lot_id, l.number AS lot_number, f.name AS food_name, c.legal_name AS supplier_name, "
        "l.production_date, l.expiration_date, ls.code AS status_code "
        "FROM json_each(?) ids JOIN lots l ON l.id = ids.value "
        "LEFT JOIN foods f ON f.id = l.food_id "
        "LEFT JOIN companies c ON c.id = l.supplier_id "
        "LEFT JOIN lot_status ls ON ls.id = l.status_id",
        db::read<TracedLotRow>, lot_ids);
}

Result<std::vector<LotSaleRow>> get_lot_sales(db::Connection& connection, std::string const& lot_ids)
{
    return connection.query<LotSaleRow>(kLotSales, db::read<LotSaleRow>, lot_ids);
}

Result<std::vector<SupplierOption>> get_traceable_suppliers(db::Connection& connection)
{
    return connection.query<SupplierOption>(
        "SELECT DISTINCT c.id AS id, c.legal_name AS name FROM lots l "
        "JOIN companies c ON c.id = l.supplier_id WHERE l.lot_type = 'incoming' ORDER BY c.legal_name",
        db::read<SupplierOption>);
}

Result<std::vector<TraceLot>> get_supplier_lots(db::Connection& connection, std::int64_t supplier_id)
{
    return connection.query<TraceLot>(std::string("SELECT ") + kTraceLotColumns
                                          + "FROM lots l JOIN foods f ON f.id = l.food_id "
                                            "WHERE l.supplier_id = ? AND l.lot_type = 'incoming' ORDER BY l.number",
                                      db::read<TraceLot>, supplier_id);
}

namespace {

constexpr char const* kInternalLots = "FROM production_batches pb JOIN lots l ON l.id = pb.output_lot_id "
                                      "JOIN foods f ON f.id = l.food_id ";

} // namespace

Result<void> for_each_internal_lot(db::Connection& connection, records::RowVisitor<TraceLot> const& visit)
{
    static std::string const sql = std::string("SELECT DISTINCT ") + kTraceLotColumns + kInternalLots
        + "ORDER BY l.number";
    return connection.for_each_row(sql, [&](db::Row const& row) { visit(db::read<TraceLot>(row)); });
}

Result<std::vector<TraceLot>> get_internal_lots_of(db::Connection& connection, std::vector<std::int64_t> const& lot_ids)
{
    static std::string const sql = std::string("SELECT DISTINCT ") + kTraceLotColumns + kInternalLots
        + "WHERE l.id IN (SELECT value FROM json_each(?))";
    return connection.query<TraceLot>(sql, db::read<TraceLot>, db::id_array(lot_ids));
}

namespace {

constexpr char const* kIsInternalLot = "EXISTS (SELECT 1 FROM production_batches pb WHERE pb.output_lot_id = l.id) ";

// The lots a pick list offers: those named l that pass `test` (bound as
// suggested_lots binds, the list's own arguments from ?6), and a query of the
// newest 200 of them by id (bound with the list's own arguments from ?2), on
// which a search is judged. `candidates` narrows the ids the letters index
// names for a short search (the query `{}`) to offered ones from an index
// alone, before a lot is read; `every` is a query of the ids of them all
// (bound as `newest`), when they may be few enough to walk rather than an
// index's candidates.
struct OfferedLots {
    std::string test;
    std::string newest;
    std::string candidates;
    std::string every;
};

// The internal lots' newest are read from the batches' output index, where
// walking the lots to them would test every newer bought lot too; so are
// the short search's candidates that are internal lots, where reading each
// candidate lot first would read the many bought ones too.
OfferedLots const kOfferedInternalLots {
    kIsInternalLot, "SELECT DISTINCT output_lot_id FROM production_batches ORDER BY output_lot_id DESC LIMIT 200",
    "SELECT pb.output_lot_id FROM production_batches pb WHERE pb.output_lot_id IN ({})", ""
};
// A supplier's, read from the lots' supplier index in the order of their ids.
OfferedLots const kOfferedSupplierLots {
    "l.supplier_id = ?6 AND l.lot_type = 'incoming' ",
    "SELECT id FROM lots WHERE supplier_id = ?2 AND lot_type = 'incoming' ORDER BY id DESC LIMIT 200", "{}",
    "SELECT id FROM lots WHERE supplier_id = ?2 AND lot_type = 'incoming'"
};

// Whether every lot number that begins with the search, as LIKE folds it,
// begins with its very bytes: no letter, so that no other character folds
// to one of its own.
bool begins_only_as_typed(std::string_view search)
{
    return std::ranges::none_of(search, [](char character) {
        auto const byte = static_cast<unsigned char>(character);
        return byte >= 0x80 || std::isalpha(byte) != 0;
    });
}

// A rank of the suggestions: the lots of `source` (named l) that pass
// `test`, newest first, and only as many as the window needs (`wanted`), so
// that a text on many lots stops at the window's last.
std::string rank_sql(int order, std::string_view source, std::string_view test, std::string_view wanted = "?4 + ?5")
{
    return fmt::format("SELECT * FROM (SELECT {} AS rank, l.id FROM {} l WHERE {} ORDER BY l.id DESC LIMIT {})", order,
                       source, test, wanted);
}

// The last rank's lots are wanted only as far as the first two ranks
// (`ahead` in ranked_window_sql) leave the window short: a text that begins
// the window's lots is not looked for further in every candidate.
constexpr char const* kWantedAfterAhead = "max(0, ?4 + ?5 - (SELECT count(*) FROM ahead))";

// Read from the numbers' index as a set of ids, for the same reason as
// kBeginsAsTyped below.
constexpr char const* kExactNumber = "l.id IN (SELECT id FROM lots WHERE number = ?2)";
constexpr char const* kBeginsWithSearch = "l.number <> ?2 AND l.number LIKE ?3 ESCAPE '\\'";
constexpr char const* kHoldsSearchFurtherIn
    = "l.number LIKE ?1 ESCAPE '\\' AND l.number <> ?2 AND NOT l.number LIKE ?3 ESCAPE '\\'";

// The window of the lots the three ranks (exact number, numbers beginning
// with the search, the rest, read with kWantedAfterAhead) find, in the
// order of the suggestions; `with` names what the ranks read besides the
// lots. Bound as suggested_lots binds.
std::string ranked_window_sql(std::string_view with, std::string_view exact, std::string_view beginning,
                              std::string_view further_in)
{
    return fmt::format(
        "WITH {}ahead AS ({} UNION ALL {}), found AS (SELECT * FROM ahead UNION ALL {}) SELECT {} FROM found "
        "JOIN lots l ON l.id = found.id JOIN foods f ON f.id = l.food_id "
        "ORDER BY found.rank, l.id DESC LIMIT ?4 OFFSET ?5",
        with, exact, beginning, further_in, kTraceLotColumns);
}

std::string exact_rank(OfferedLots const& offered)
{
    return rank_sql(0, "lots", fmt::format("{} AND {}", kExactNumber, offered.test));
}

// The offered lots a search finds, each rank read from the lots on its own.
// The lots that may begin with the search are those `beginning` names (or
// all when empty), those that may contain it `containing` names.
std::string ranked_lots_sql(OfferedLots const& offered, std::string_view beginning, std::string_view containing)
{
    auto const offered_test = [&](std::string_view test, std::string_view candidates) {
        return fmt::format("{} AND {} {}", test, offered.test, candidates);
    };
    return ranked_window_sql("", exact_rank(offered), rank_sql(1, "lots", offered_test(kBeginsWithSearch, beginning)),
                             rank_sql(2, "lots", offered_test(kHoldsSearchFurtherIn, containing), kWantedAfterAhead));
}

// Numbers that begin with the search's bytes lie between it and it followed
// by a byte no UTF-8 text holds: read so from the numbers' index, as a set
// of ids, so that a supplier's lots are not walked in their index instead
// to find the few.
constexpr char const* kBeginsAsTyped
    = "AND l.id IN (SELECT id FROM lots WHERE number >= ?2 AND number < ?2 || CAST(x'FF' AS TEXT))";

std::string const kIndexedNumbers = db::rows_with_text(true, "lot_number_search", "lots", "number");

// The same for a search of one or two characters, from the numbers' letters.
constexpr char const* kNumbersWithLetters
    = "SELECT rowid FROM lot_number_letters WHERE lot_number_letters MATCH search_letters(?1)";

// The ids of the lots whose number may hold the search, through the index
// that serves it, if any. One or two digits or marks are on most numbers:
// they are tested newest first, as judging them on the newest lots would
// choose, without the cost of judging.
char const* indexed_numbers(std::string_view search)
{
    if (db::search_trigrams_of(search))
        return kIndexedNumbers.c_str();
    if (!begins_only_as_typed(search) && db::search_letters_of(search))
        return kNumbersWithLetters;
    return nullptr;
}

// The lots named l among the index query `ids`.
std::string among(std::string_view ids) { return fmt::format("AND l.id IN ({})", ids); }

// Whether the offered lots are fewer than the index's candidates (`ids`),
// bound as `every`: their own numbers are then tested, which reads fewer
// lots than the candidates would. The offered lots are counted only as far
// as the candidates go, which an index counts without reading a lot.
std::string fewer_than_candidates_sql(OfferedLots const& offered, std::string_view ids)
{
    return fmt::format("WITH candidates (lots) AS (SELECT COUNT(*) FROM ({})) "
                       "SELECT (SELECT COUNT(*) FROM ({} LIMIT (SELECT lots FROM candidates))) < lots FROM candidates",
                       ids, offered.every);
}

// The offered lots a search of one or two characters finds when it is
// seldom among the newest of them: it is on few of them, so that neither
// rank fills soon, and each lot the letters index names (narrowed to the
// offered ones) is read and tested once, for both ranks.
// (A longer text may begin many older numbers: its beginning rank, read on
// its own, stops at the window's last.)
std::string ranked_short_search_lots_sql(OfferedLots const& offered)
{
    auto const candidates = fmt::format("candidates AS MATERIALIZED (SELECT l.id, l.number FROM lots l "
                                        "WHERE l.number LIKE ?1 ESCAPE '\\' AND {} {}), ",
                                        offered.test,
                                        among(fmt::format(fmt::runtime(offered.candidates), kNumbersWithLetters)));
    return ranked_window_sql(candidates, exact_rank(offered), rank_sql(1, "candidates", kBeginsWithSearch),
                             rank_sql(2, "candidates", kHoldsSearchFurtherIn, kWantedAfterAhead));
}

// Whether the search is in at least a quarter of the newest 200 offered
// lots: then the window fills soon among the newest, and the lots are tested
// newest first rather than gathered from the text search index.
std::string often_among_newest_sql(OfferedLots const& offered)
{
    return db::matching_share_sql("FROM lots l WHERE l.number LIKE ?1 ESCAPE '\\'", "l.id", offered.newest, 25);
}

// The window of the offered lots whose number holds the search, bound with
// the list's own arguments `args`.
template <class... Args>
Result<std::vector<TraceLot>> found_lots(db::Connection& connection, OfferedLots const& offered,
                                         ListWindow const& window, Args const&... args)
{
    auto const pattern = window.search_pattern();
    if (!pattern)
        return suggested_lots(connection, "AND " + offered.test, window, args...);
    // The numbers that may begin with the search: by their index for a search
    // without letters, else through the text search index that serves it,
    // else every offered lot; those that may contain it through that index
    // too unless the search is often among the newest lots.
    // A window past the first reads more of the matches: there, offered lots
    // fewer than the index's candidates are read on their own instead, rank
    // by rank newest first for a search often among the newest, else ranked
    // in one pass over them (the ranks walked on their own would read them
    // twice). The first window, what is typed first, keeps to the index
    // without counting the lots.
    auto const indexed = indexed_numbers(window.search);
    auto const walked = window.offset > 0 && indexed && !offered.every.empty()
        && TRY(db::count_rows(connection, fewer_than_candidates_sql(offered, indexed), pattern, args...)) != 0;
    auto const seldom_among_newest = indexed
        && TRY(db::count_rows(connection, often_among_newest_sql(offered), pattern, args...)) == 0;
    if (walked && seldom_among_newest)
        return suggested_lots(connection, "AND " + offered.test, window, args...);
    auto const beginning = begins_only_as_typed(window.search) ? kBeginsAsTyped
        : indexed && !walked                                   ? among(indexed)
                                                               : "";
    auto const sql = seldom_among_newest && !walked && indexed == kNumbersWithLetters
        ? ranked_short_search_lots_sql(offered)
        : ranked_lots_sql(offered, beginning, seldom_among_newest && !walked ? among(indexed) : "");
    return connection.query<TraceLot>(sql, db::read<TraceLot>, pattern, window.search,
                                      starts_with_pattern(window.search), window.limit, window.offset, args...);
}

} // namespace

Result<std::vector<TraceLot>> find_supplier_lots(db::Connection& connection, std::int64_t supplier_id,
                                                 ListWindow const& window)
{
    return found_lots(connection, kOfferedSupplierLots, window, supplier_id);
}

Result<std::vector<TraceLot>> find_internal_lots(db::Connection& connection, ListWindow const& window)
{
    return found_lots(connection, kOfferedInternalLots, window);
}

} // namespace quorbel::traceability_repository
