/*
 * Tests the audit journal from both ends: how changes write its rows, and how get_audit_logs
 * lists, filters and searches them. Audit rows are written in the same transaction as the change
 * they describe, so a refusal takes both away. Reading has two shapes: without a limit the whole
 * journal as an array, oldest first, and with one an object holding a window of rows, latest
 * first, and the total of the matches. The search test compares the command with a plain SQL query
 * over the same rows, and the last tests run the audited_write functions on small tables of their
 * own.
 */
#include "db/changed_rows.hpp"
#include "db/pool.hpp"
#include "db/row_reading.hpp"
#include "records/list_window.hpp"
#include "repositories/audit_log_repository.hpp"
#include "services/audited_write.hpp"
#include "support/test_database.hpp"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using commands::Json;
using testing::CoreTest;

TEST_F(CoreTest, AuditRowsAreWrittenInsideTheChangeAndListedInOrder)
{
    start();
    EXPECT_EQ(call("get_audit_logs"), Json::array());

    // Each TRY leaves the lambda at the first error, so one failed insert fails the whole write
    // instead of leaving a shorter journal to be listed.
    auto const written = db::with_write_transaction(pool(), [](db::WriteTransaction& transaction) -> Result<void> {
        TRY(audit_log_repository::insert(transaction, "departments", 7, audit_log_repository::kInsert, 1));
        TRY(audit_log_repository::insert(transaction, "departments", 7, audit_log_repository::kDelete, 1));
        TRY(audit_log_repository::insert(transaction, "temperature_incidents", 7, audit_log_repository::kInsert, 1));
        return {};
    });
    ASSERT_TRUE(written);

    auto const listed = call("get_audit_logs");
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 3U);
    auto const& first = (*listed)[0];
    EXPECT_EQ(first["table_name"], Json("departments"));
    // The id was given as the number 7 but is listed as text, unlike user_id below, which comes
    // back as a number.
    EXPECT_EQ(first["record_id"], Json("7"));
    EXPECT_EQ(first["operation"], Json("INSERT"));
    EXPECT_TRUE(first["old_values"].is_null());
    EXPECT_TRUE(first["new_values"].is_null());
    EXPECT_EQ(first["user_id"], Json(1));
    EXPECT_EQ((*listed)[1]["operation"], Json("DELETE"));

    // Removing one record's rows leaves other tables' rows with the same id.
    auto const removed = db::with_write_transaction(pool(), [](db::WriteTransaction& transaction) {
        return audit_log_repository::delete_for_record(transaction, "departments", 7);
    });
    ASSERT_TRUE(removed);
    auto const left = call("get_audit_logs");
    // Both departments rows go, the INSERT and the DELETE, so one of the three remains.
    ASSERT_EQ(left->size(), 1U);
    EXPECT_EQ((*left)[0]["table_name"], Json("temperature_incidents"));
}

// The five rows get the ids 1 to 5 in the order they are inserted, and the cases name them by
// these ids.
TEST_F(CoreTest, TheJournalComesInWindowsLatestFirstFilteredAndSearchedInTheDatabase)
{
    start();
    // Rows 3 and 4 were written in the same millisecond.
    execute_sql("INSERT INTO audit_logs (table_name, record_id, operation, user_id, created_at) VALUES"
                " ('sales', '7', 'INSERT', 1, '2026-01-01 10:00:00.000'),"
                " ('sales', '7', 'UPDATE', 2, '2026-01-02 10:00:00.000'),"
                " ('documents', '7', 'INSERT', 1, '2026-01-03 10:00:00.000'),"
                " ('sales', '17', 'DELETE', 1, '2026-01-03 10:00:00.000'),"
                " ('maintenance_logs', '100', 'INSERT', 2, '2026-01-04 10:00:00.000')");
    using Ids = std::vector<std::int64_t>;
    auto const ids = [](Json const& rows) {
        Ids listed;
        for (auto const& row : rows)
            listed.push_back(row["id"].get<std::int64_t>());
        return listed;
    };
    // The total counts the rows that match the filters, before limit and offset cut out the
    // window.
    struct Case {
        Json arguments;
        Ids expected;
        std::int64_t total;
    };
    // On equal times the higher id comes first, so 4 precedes 3 even when a window ends between
    // them. The filter recordId 7 matches exactly and leaves out 17, while a search for 17 finds
    // row 4. In a search _ and % are plain characters, so s_l doesn't find sales; letter case is
    // ignored and spaces around the text are trimmed. The last case matches three sales rows but
    // returns only row 4, as its limit is 1.
    Case const cases[] = {
        { { { "limit", 2 } }, { 5, 4 }, 5 },
        { { { "limit", 2 }, { "offset", 2 } }, { 3, 2 }, 5 },
        { { { "limit", 2 }, { "offset", 4 } }, { 1 }, 5 },
        { { { "limit", 50 }, { "tableName", "sales" } }, { 4, 2, 1 }, 3 },
        { { { "limit", 50 }, { "tableName", "sales" }, { "recordId", 7 } }, { 2, 1 }, 2 },
        { { { "limit", 50 }, { "recordId", 7 } }, { 3, 2, 1 }, 3 },
        { { { "limit", 50 }, { "operation", "INSERT" }, { "userId", 1 } }, { 3, 1 }, 2 },
        { { { "limit", 50 }, { "userId", 2 } }, { 5, 2 }, 2 },
        { { { "limit", 50 }, { "search", "maintenance_" } }, { 5 }, 1 },
        { { { "limit", 50 }, { "search", "s_l" } }, {}, 0 },
        { { { "limit", 50 }, { "search", "%" } }, {}, 0 },
        { { { "limit", 50 }, { "search", "17" } }, { 4 }, 1 },
        { { { "limit", 50 }, { "search", "2026-01-02" } }, { 2 }, 1 },
        { { { "limit", 50 }, { "search", "delete" } }, { 4 }, 1 },
        { { { "limit", 1 }, { "search", " 10:00 " }, { "tableName", "sales" } }, { 4 }, 3 },
    };
    for (auto const& c : cases) {
        auto const answer = call("get_audit_logs", c.arguments);
        ASSERT_TRUE(answer) << c.arguments.dump();
        EXPECT_EQ(ids((*answer)["rows"]), c.expected) << c.arguments.dump();
        EXPECT_EQ((*answer)["total"], c.total) << c.arguments.dump();
    }

    auto const whole = call("get_audit_logs");
    ASSERT_TRUE(whole && whole->is_array()) << "without a limit, the whole journal as it always was";
    EXPECT_EQ(ids(*whole), (Ids { 1, 2, 3, 4, 5 }));
    // Offset 2 from the latest and index 2 from the oldest both meet at row 3, the middle of five.
    EXPECT_EQ((*call("get_audit_logs", { { "limit", 1 }, { "offset", 2 } }))["rows"][0], (*whole)[2])
        << "a window lists each row as the whole journal does";
    EXPECT_EQ(call("get_audit_logs", { { "limit", "tutte" } }).error().type(), Json::value_t::string)
        << "refused in the plain shape";
}

// A search finds its window by walking the journal latest first when its text
// is frequent among the latest rows, else by one pass that also counts: both
// answer what testing every row gives.
TEST_F(CoreTest, TheJournalSearchAmongManyRowsAnswersAsTestingEveryRow)
{
    start();
    // 3,000 rows, two an hour from 2023-01-01: three tables, 97 record ids,
    // three INSERT to each UPDATE and DELETE, two users. Before them 60 rows
    // of 2022 (record ids 12001 to 12060), and after them the latest row, of
    // record 52022: a year that begins old times only, whose record ids are
    // found through their text search index.
    execute_sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO audit_logs (table_name, record_id, operation, user_id, created_at) SELECT "
                "CASE i % 3 WHEN 0 THEN 'sales' WHEN 1 THEN 'lots' ELSE 'delivery_documents' END, i % 97, "
                "CASE i % 5 WHEN 3 THEN 'UPDATE' WHEN 4 THEN 'DELETE' ELSE 'INSERT' END, 1 + i % 2, "
                "strftime('%Y-%m-%d %H:%M:%f', '2023-01-01', '+' || (i / 2) || ' hours') FROM n; "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
                "INSERT INTO audit_logs (table_name, record_id, operation, user_id, created_at) SELECT 'lots', "
                "12000 + i, 'INSERT', 1, strftime('%Y-%m-%d %H:%M:%f', '2022-06-01', '+' || i || ' hours') FROM n; "
                "INSERT INTO audit_logs (table_name, record_id, operation, user_id, created_at) "
                "VALUES ('sales', 52022, 'UPDATE', 2, '2023-06-01 10:00:00.000')");
    // Makes an SQL text literal and doubles each apostrophe, so that one inside the text doesn't
    // end the literal.
    auto const quoted = [](std::string const& text) {
        std::string sql = "'";
        for (char const character : text)
            sql += character == '\'' ? std::string("''") : std::string(1, character);
        return sql + "'";
    };
    // The empty defaults let a search name only the filter it uses. The same values feed both the
    // command and the comparison query.
    struct Filters {
        std::optional<std::string> table_name {};
        std::optional<std::int64_t> record_id {};
        std::optional<std::string> operation {};
        std::optional<std::int64_t> user_id {};
    };
    // Tests the rows with LIKE on four columns and writes the result as ids and count, such as
    // "4,2 of 3", so that one comparison of strings covers rows, order and total. Its ORDER BY
    // must stay the same as the command's: latest first, then the higher id.
    auto const expected = [&](std::string const& text, Filters const& filters, int offset, int limit) {
        // Wildcards within the text must count as plain characters here too, which is why the
        // conditions below name the backslash as their escape character.
        auto const pattern = quoted(contains_pattern(text));
        std::string where = " WHERE (table_name LIKE " + pattern + " ESCAPE '\\' OR record_id LIKE " + pattern
            + " ESCAPE '\\' OR operation LIKE " + pattern + " ESCAPE '\\' OR created_at LIKE " + pattern
            + " ESCAPE '\\')";
        if (filters.table_name)
            where += " AND table_name = " + quoted(*filters.table_name);
        if (filters.record_id)
            where += " AND record_id = " + std::to_string(*filters.record_id);
        if (filters.operation)
            where += " AND operation = " + quoted(*filters.operation);
        if (filters.user_id)
            where += " AND user_id = " + std::to_string(*filters.user_id);
        // Over no rows group_concat gives NULL, which COALESCE turns into an empty text. A search
        // without matches thus reads " of 0" on both sides.
        return query_text("SELECT COALESCE(group_concat(id, ','), '') FROM (SELECT id FROM audit_logs" + where
                          + " ORDER BY created_at DESC, id DESC LIMIT " + std::to_string(limit) + " OFFSET "
                          + std::to_string(offset) + ")")
            + " of " + query_text("SELECT COUNT(*) FROM audit_logs" + where);
    };
    // Writes the command's answer in the same form as expected() does, with commas between the ids
    // and none before the first.
    auto const answered = [](Json const& answer) {
        std::string ids;
        for (auto const& row : answer["rows"])
            ids += (ids.empty() ? "" : ",") + std::to_string(row["id"].get<std::int64_t>());
        return ids + " of " + std::to_string(answer["total"].get<std::int64_t>());
    };
    // The text 2022 should match 61 rows: the 60 old ones by their time and the latest one by its
    // record id 52022. Limited to sales it should match that last one only, as the old rows belong
    // to lots.
    std::pair<std::string, Filters> const searches[] = {
        { "sales", {} },
        { "UPD", {} },
        { "_", {} },
        { "2023-01-0", {} },
        { "2023-02-14", {} },
        { "17", {} },
        { "zzz", {} },
        { "%", {} },
        { "\\", {} },
        { "delete", {} },
        { "3:00:00", {} },
        { "2023-01-0", { .table_name = "lots" } },
        { "2023", { .record_id = 17 } },
        { "sales", { .operation = "DELETE" } },
        { "UPD", { .user_id = 2 } },
        // Texts a column may hold only in part: a time past its date, a
        // record id within a longer one, a piece of a date further in, a
        // table's name within its word.
        { "2023-02-14 13:0", {} },
        { "2023-02-14t13", {} },
        { "2023-1", {} },
        { "9", {} },
        { "96", {} },
        { "3-01", {} },
        { "0:0", {} },
        { "ales", {} },
        // Record ids of three digits or more, in rows of every year: a year
        // on old times and the latest row's record, a piece of a date and of
        // record ids, the ids of one table.
        { "2022", {} },
        { "2022", { .table_name = "sales" } },
        { "120", {} },
        { "1203", {} },
        { "5202", {} },
        { "2023-06", {} },
    };
    // The text 0:0 stands in the times of all 3,061 rows, so the window at 2990 takes 50 of the
    // last 71. The window at 5000 lies past the end and must still come with the right total.
    std::pair<int, int> const windows[] = { { 0, 50 }, { 50, 50 }, { 400, 200 }, { 2990, 50 }, { 5000, 50 } };
    // A failed ASSERT_TRUE leaves only this lambda, so the remaining windows of that text are
    // skipped and the next text is still tried.
    auto const expect_as_every_row = [&](std::string const& text, Filters const& filters) {
        for (auto const& [offset, limit] : windows) {
            Json arguments { { "search", text }, { "offset", offset }, { "limit", limit } };
            if (filters.table_name)
                arguments["tableName"] = *filters.table_name;
            if (filters.record_id)
                arguments["recordId"] = *filters.record_id;
            if (filters.operation)
                arguments["operation"] = *filters.operation;
            if (filters.user_id)
                arguments["userId"] = *filters.user_id;
            auto const answer = call("get_audit_logs", arguments);
            ASSERT_TRUE(answer) << arguments.dump();
            EXPECT_EQ(answered(*answer), expected(text, filters, offset, limit)) << arguments.dump();
        }
    };
    // While the rows written beside the program are marked, and once a write
    // of the program has written their texts again.
    for (auto const& [text, filters] : searches)
        expect_as_every_row(text, filters);
    // The change itself is empty, as any write of the program should do. The next line makes sure
    // that no marks remain; without it the second round could repeat the conditions of the first
    // unnoticed.
    ASSERT_TRUE(db::with_write_transaction(pool(), [](db::WriteTransaction&) -> Result<void> { return {}; }));
    ASSERT_EQ(query_text("SELECT COUNT(*) FROM list_search_changed"), "0");
    for (auto const& [text, filters] : searches)
        expect_as_every_row(text, filters);
    // A record id changed, and rows deleted, after the index was made.
    execute_sql("UPDATE audit_logs SET record_id = '99202' WHERE record_id = '12022'; "
                "DELETE FROM audit_logs WHERE record_id IN ('52022', '12030')");
    // The text 2022 now has 59 matches: 52022 and 12030 are gone, while the row renamed to 99202
    // still has its time in 2022. The text 9920 finds that renamed row, and 1203 finds the nine
    // ids from 12031 to 12039.
    for (std::string const text : { "2022", "9920", "1203" })
        expect_as_every_row(text, {});
}

// The frames of the journalled writes, on a table of the test's own: a note
// with its lines.
class AuditedWriteTest : public CoreTest {
protected:
    // Names the table the audit rows are filed under and the user they are written for, which
    // journal() shows as "by 1".
    static constexpr audit_log_repository::Journal kJournal { "notes", 1 };

    void SetUp() override
    {
        start();
        // Note 1 is the one record present at the start, and the tests use 9 as an id without a
        // row. The table note_lines stands for whatever else a change writes beside its record.
        execute_sql("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT NOT NULL);"
                    "CREATE TABLE note_lines (note_id INTEGER NOT NULL, text TEXT NOT NULL);"
                    "INSERT INTO notes (id, text) VALUES (1, 'kept')");
    }

    std::string journal() const
    {
        // Gives, for example, "DELETE 1 by 1, INSERT 3 by 1". The inner query puts the rows in the
        // order of their ids before they are joined, and the tests see a journal without rows as
        // an empty text.
        return query_text("SELECT group_concat(operation || ' ' || record_id || ' by ' || user_id, ', ') FROM "
                          "(SELECT * FROM audit_logs WHERE table_name = 'notes' ORDER BY id)");
    }

    std::string count(std::string const& table) const { return query_text("SELECT count(*) FROM " + table); }

    // Changes the note's text and, only when the note is there, writes one
    // line beside it.
    Result<void> rewrite(std::int64_t id)
    {
        return audited_write::update(pool(), kJournal, id, [id](db::WriteTransaction& transaction) {
            // For id 9 the UPDATE matches no row, so the inner function is skipped and update()
            // answers that the record was not found.
            return db::if_changed(
                transaction.execute("UPDATE notes SET text = 'changed' WHERE id = ?", id), [&]() -> Result<void> {
                    TRY(transaction.execute("INSERT INTO note_lines (note_id, text) VALUES (?, 'line')", id));
                    return {};
                });
        });
    }

    Result<void> remove(std::int64_t id, audited_write::WhenAbsent when_absent)
    {
        // The result of the DELETE goes back to audited_write::remove, and when_absent settles
        // whether an id without a row is an error or a success.
        return audited_write::remove(
            pool(), kJournal, id,
            [id](db::WriteTransaction& transaction) {
                return transaction.execute("DELETE FROM notes WHERE id = ?", id);
            },
            when_absent);
    }
};

TEST_F(AuditedWriteTest, ACreationKeepsItsRowAndItsAuditRowOrNeither)
{
    // What this returns becomes the result of create(), so the caller below gets the text "new"
    // and not the id.
    auto const read_back = [](db::Connection& transaction, std::int64_t id) {
        return db::query_one<std::string>(transaction, "SELECT text FROM notes WHERE id = ?", db::read<std::string>,
                                          id);
    };
    auto const created = audited_write::create(
        pool(), kJournal,
        [](db::WriteTransaction& transaction) -> Result<std::int64_t> {
            TRY(transaction.execute("INSERT INTO notes (id, text) VALUES (5, 'new')"));
            // Must follow the insert, since the id returned here is the one that is journalled and
            // read back.
            return transaction.last_insert_id();
        },
        read_back);
    ASSERT_TRUE(created) << created.error().debug();
    EXPECT_EQ(*created, "new");
    EXPECT_EQ(journal(), "INSERT 5 by 1");

    // A refusal after the row was written keeps neither the row nor an audit row.
    auto const refusing = [](db::WriteTransaction& transaction) -> Result<std::int64_t> {
        TRY(transaction.execute("INSERT INTO notes (id, text) VALUES (6, 'refused')"));
        return refused("no");
    };
    auto const refused_write = audited_write::create(pool(), kJournal, refusing);
    ASSERT_FALSE(refused_write);
    EXPECT_EQ(refused_write.error().kind(), AppError::Kind::Validation);
    // The two are the note kept from the setup and note 5; the insert of note 6 was undone.
    EXPECT_EQ(count("notes"), "2");
    EXPECT_EQ(journal(), "INSERT 5 by 1");
}

// The change that must fail comes first, while note_lines and the journal are still empty, so a
// single row in either would betray it. The same function then runs on note 1 to show that it does
// write both when the record exists.
TEST_F(AuditedWriteTest, AChangeOfAMissingRecordIsNotFoundAndWritesNothingBesideIt)
{
    auto const missing = rewrite(9);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), AppError::Kind::NotFound);
    EXPECT_EQ(count("note_lines"), "0");
    EXPECT_EQ(journal(), "");

    ASSERT_TRUE(rewrite(1));
    EXPECT_EQ(query_text("SELECT text FROM notes WHERE id = 1"), "changed");
    EXPECT_EQ(count("note_lines"), "1");
    EXPECT_EQ(journal(), "UPDATE 1 by 1");
}

// Both treatments of an absent id are tried before anything is deleted, so one look at the empty
// journal covers the two of them.
TEST_F(AuditedWriteTest, ARemovalOfAMissingRecordIsNotFoundOrASuccessThatJournalsNothing)
{
    using audited_write::WhenAbsent;
    auto const missing = remove(9, WhenAbsent::NotFound);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), AppError::Kind::NotFound);
    EXPECT_TRUE(remove(9, WhenAbsent::Succeed));
    EXPECT_EQ(journal(), "");

    // Succeed matters only for an absent row: one that is there is deleted and journalled as
    // usual.
    ASSERT_TRUE(remove(1, WhenAbsent::Succeed));
    EXPECT_EQ(count("notes"), "0");
    EXPECT_EQ(journal(), "DELETE 1 by 1");
}

// A write aimed at no one record journals each record at the step that
// writes it, in the order of the steps; a refusal after some steps keeps
// neither their rows nor their audit rows.
TEST_F(AuditedWriteTest, StepsJournalTheirRecordsInTheirOrderOrNothing)
{
    // The refusal comes after the last step, when both rows and both audit rows are already
    // written, so there is the most to undo.
    auto const steps = [&](bool refuse_at_the_end) {
        return audited_write::journalled_steps(pool(), [&](db::WriteTransaction& transaction) -> Result<void> {
            TRY(transaction.execute("DELETE FROM notes WHERE id = 1"));
            // No journal is passed to journalled_steps, so each step records itself, in the same
            // transaction as its change. Without this line the note would be deleted with no audit
            // row.
            TRY(kJournal.record(transaction, 1, audit_log_repository::kDelete));
            TRY(transaction.execute("INSERT INTO notes (id, text) VALUES (3, 'added')"));
            TRY(kJournal.record(transaction, 3, audit_log_repository::kInsert));
            if (refuse_at_the_end)
                return refused("no");
            return {};
        });
    };
    // The refused run goes first and must restore the starting state. Had it kept its rows, the
    // second run would find note 1 gone and fail to insert another note with id 3.
    auto const refused_steps = steps(true);
    ASSERT_FALSE(refused_steps);
    EXPECT_EQ(refused_steps.error().kind(), AppError::Kind::Validation);
    EXPECT_EQ(query_text("SELECT group_concat(id) FROM notes"), "1");
    EXPECT_EQ(journal(), "");

    ASSERT_TRUE(steps(false));
    EXPECT_EQ(query_text("SELECT group_concat(id) FROM notes"), "3");
    EXPECT_EQ(journal(), "DELETE 1 by 1, INSERT 3 by 1");
}

} // namespace
} // namespace quorbel
