#include "repositories/temperature_log_repository.hpp"

#include "db/row_reading.hpp"
#include "db/search_functions.hpp"
#include "db/window_count.hpp"

#include <fmt/format.h>

namespace quorbel::temperature_log_repository {

namespace {

std::string select_logs() { return "SELECT " + db::columns_of<TemperatureLogRow>() + " FROM temperature_logs"; }

// Whether the time `recorded_at` holds the search (?1) as shown.
std::string time_test(std::string_view recorded_at) { return db::shown_date_time_test(recorded_at); }

// The units whose code or name with its limits ("Cella 1 [min: 0°C - max:
// 4°C]") holds the search, and the active recorders whose name does: a
// reading shows the recorder's name only while the recorder is active.
constexpr char const* kUnitsShowingSearch
    = "SELECT r.id FROM storage_units r WHERE r.code LIKE ?1 ESCAPE '\\' OR r.name || ' [min: ' "
      "|| ifnull(plain_number(r.min_temperature), '') || '°C - max: ' "
      "|| ifnull(plain_number(r.max_temperature), '') || '°C]' LIKE ?1 ESCAPE '\\'";
constexpr char const* kRecordersShowingSearch
    = "SELECT u.id FROM users u WHERE u.active = 1 AND u.first_name || ' ' || u.last_name LIKE ?1 ESCAPE '\\'";

// The readings whose shown texts contain the search (?1; none matches all):
// the time, the reading ("4.5 °C"), the unit, the recorder, the notes.
std::string const kMatchingLogs = "FROM temperature_logs t WHERE (?1 IS NULL OR " + time_test("t.recorded_at")
    + " OR plain_number_like(?1, t.temperature, ' °C') OR t.storage_unit_id IN (" + kUnitsShowingSearch
    + ") OR t.recorded_by_user_id IN (" + kRecordersShowingSearch + ") OR t.notes LIKE ?1 ESCAPE '\\') ";

// Every reading a search that has index trigrams may match, found without
// testing each reading: the times through their index, only the stretches
// of it that the search names (a shown date names one day) or, for a
// search that names none, the whole index; the times stored as sent through
// their partial index; the units' and recorders' readings through theirs;
// the notes through their text search index. Only a search made of what a
// reading is written with ("-18", "4.5 °C", a test the same for every row)
// reads every reading. The search itself then picks among these.
std::string const kSearchCandidates = "SELECT d.id FROM json_each(stored_date_time_ranges(?1)) AS s "
                                      "JOIN temperature_logs d ON d.recorded_at >= (s.value ->> 0) "
                                      "AND d.recorded_at < (s.value ->> 1) "
                                      "UNION ALL SELECT a.id FROM temperature_logs a "
                                      "WHERE stored_date_time_ranges(?1) IS NULL AND "
    + time_test("a.recorded_at") + " UNION ALL SELECT n.id FROM temperature_logs n WHERE "
    + db::undated_text("n.recorded_at") + " AND " + time_test("n.recorded_at")
    + " UNION ALL SELECT v.id FROM temperature_logs v WHERE trim(?1, '%') GLOB '*[0-9]*' "
      "AND NOT trim(?1, '%') GLOB '*[^0-9.° Cc-]*' "
      "UNION ALL SELECT k.id FROM temperature_logs k WHERE k.storage_unit_id IN ("
    + kUnitsShowingSearch + ") UNION ALL SELECT w.id FROM temperature_logs w WHERE w.recorded_by_user_id IN ("
    + kRecordersShowingSearch + ") UNION ALL " + db::rows_found_by("temperature_note_search");

std::string const kMatchingCandidates = kMatchingLogs + "AND t.id IN (" + kSearchCandidates + ") ";

constexpr char const* kLatestFirst = "ORDER BY t.recorded_at DESC, t.id DESC ";

std::string const kFoundAmongLatest = db::found_among_latest_sql(
    kMatchingLogs, "t.id", std::string("SELECT t.id FROM temperature_logs t ") + kLatestFirst);

std::string const kLogColumns
    = "SELECT t.id, t.storage_unit_id, t.recorded_by_user_id, t.recorded_at, t.temperature, t.notes";

// A window read from the candidates, which are few: sorted from those
// readings, not walked in the index's order, which would read every reading
// before the few were found; counted in the same pass.
std::string const kCandidatesWindow = kLogColumns + ", COUNT(*) OVER () AS " + db::kMatchingRowsColumn + " "
    + kMatchingCandidates + "ORDER BY +t.recorded_at DESC, +t.id DESC LIMIT ?2 OFFSET ?3";

// Whether a window is read from the search's candidates rather than by
// testing the readings latest first.
Result<bool> reads_candidates(db::Connection& connection, ListWindow const& window)
{
    return db::reads_candidates_of(connection, window, kSearchCandidates, kFoundAmongLatest, "temperature_logs",
                                   window.search_pattern());
}

} // namespace

Result<std::vector<TemperatureLogRow>> list_temperature_logs(db::Connection& connection)
{
    return connection.query<TemperatureLogRow>(select_logs() + " ORDER BY recorded_at DESC",
                                               db::read<TemperatureLogRow>);
}

Result<TemperatureLogWindowRows> get_window(db::Connection& connection, ListWindow const& window)
{
    auto const pattern = window.search_pattern();
    TemperatureLogWindowRows answer;
    auto const keep = [&](db::Row const& row) { answer.rows.push_back(db::read<TemperatureLogRow>(row)); };
    if (TRY(reads_candidates(connection, window))) {
        answer.count = TRY(
            db::for_each_candidate_row(connection, kCandidatesWindow, "SELECT 1 " + kMatchingCandidates, keep, window));
        return answer;
    }
    TRY(connection.for_each_row(kLogColumns + " " + kMatchingLogs + kLatestFirst + "LIMIT ?2 OFFSET ?3", keep, pattern,
                                window.limit, window.offset));
    answer.count = TRY(db::count_window(connection, "SELECT 1 " + kMatchingLogs, window, answer.rows.size(), pattern));
    return answer;
}

Result<std::int64_t> insert(db::WriteTransaction& transaction, TemperatureLogFromFE const& log)
{
    TRY(transaction.execute("INSERT INTO temperature_logs (storage_unit_id, recorded_by_user_id, recorded_at, "
                            "temperature, notes) VALUES (?, ?, ?, ?, ?)",
                            log.storage_unit_id, log.recorded_by_user_id, log.recorded_at, log.temperature, log.notes));
    return transaction.last_insert_id();
}

Result<int> update(db::WriteTransaction& transaction, TemperatureLogFromFE const& log)
{
    return transaction.execute("UPDATE temperature_logs SET storage_unit_id = ?, recorded_by_user_id = ?, "
                               "recorded_at = ?, temperature = ?, notes = ? WHERE id = ?",
                               log.storage_unit_id, log.recorded_by_user_id, log.recorded_at, log.temperature,
                               log.notes, log.id);
}

Result<int> remove(db::WriteTransaction& transaction, std::int64_t id)
{
    return transaction.execute("DELETE FROM temperature_logs WHERE id = ?", id);
}

} // namespace quorbel::temperature_log_repository
