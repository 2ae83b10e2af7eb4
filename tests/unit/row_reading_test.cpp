/*
 * Checks how db::read turns an SQLite row into a record, a record with a base or a held record, or
 * a single value. The fixture writes a samples table with two rows to a temporary database and
 * opens a connection on it. Tests select from that table through read_all, and failure_of reduces
 * a failed read to its debug text. The queries rename columns or replace their values to produce
 * mismatches, so one table serves both the successful and the failing reads.
 */
#include "db/row_reading.hpp"
#include "support/test_database.hpp"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <limits>

namespace quorbel {
namespace {

// Covers the required and optional field kinds under the column names of the samples table, so a
// select of its own column list fits it exactly.
struct Sample {
    std::int64_t id {};
    std::int32_t quantity {};
    bool enabled {};
    double weight {};
    std::string name;
    std::optional<std::string> note;
    std::optional<std::int64_t> parent_id;
    std::optional<double> temperature;
    std::optional<bool> checked;
};
QUORBEL_RECORD(Sample, (id, quantity, enabled, weight, name, note, parent_id, temperature, checked))

struct Named {
    std::int64_t id {};
    std::string name;
};
QUORBEL_RECORD(Named, (id, name))

struct NamedRow : Named {
    std::int64_t created_by {};
};
// The base's fields come first in the column list, followed by the record's own.
QUORBEL_RECORD_EXTENDING(NamedRow, (Named), (created_by))

struct NamedHolder {
    Named named;
    std::optional<std::int64_t> parent_id;
};
// The held record has no column called named: its id and name columns stand in its place, so this
// record spans three columns.
QUORBEL_RECORD(NamedHolder, (named, parent_id))

class RowReadingTest : public ::testing::Test {
protected:
    RowReadingTest()
    {
        auto const path = m_temp.path() / "rows.db";
        // The writing database is a temporary that closes at the end of this statement, so the
        // table is complete before the connection below opens the file.
        SQLite::Database(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
            .exec("CREATE TABLE samples (id INTEGER PRIMARY KEY, quantity INTEGER, enabled INTEGER, weight REAL, "
                  "name TEXT, note TEXT, parent_id INTEGER, temperature REAL, checked INTEGER);"
                  "INSERT INTO samples VALUES (1, 12, 1, 2.5, 'flour', 'dry', 7, -18.5, 0);"
                  "INSERT INTO samples VALUES (2, -3, 0, 4, 'milk', NULL, NULL, NULL, NULL);");
        m_connection = std::move(*db::Connection::open(path));
    }

    template <class T>
    Result<std::vector<T>> read_all(std::string const& sql)
    {
        return m_connection->query<T>(sql, db::read<T>);
    }

    // The decoding failure a read of `sql` into T ends with.
    template <class T>
    std::string failure_of(std::string const& sql)
    {
        // Quotes appear escaped in the debug text, so the expected strings in the tests spell a
        // backslash before each quote.
        auto const rows = read_all<T>(sql);
        if (rows)
            return "no failure";
        return rows.error().debug();
    }

    // Declared before the connection because members are destroyed in reverse order: the
    // connection goes first, while the directory that holds its file still exists.
    testing::TempDir m_temp;
    std::unique_ptr<db::Connection> m_connection;
};

TEST_F(RowReadingTest, ReadsEveryFieldFromTheColumnOfItsName)
{
    auto const rows = read_all<Sample>("SELECT " + db::columns_of<Sample>() + " FROM samples ORDER BY id");
    ASSERT_TRUE(rows) << rows.error().debug();
    ASSERT_EQ(rows->size(), 2U);

    auto const& full = rows->at(0);
    EXPECT_EQ(full.id, 1);
    EXPECT_EQ(full.quantity, 12);
    EXPECT_TRUE(full.enabled);
    EXPECT_DOUBLE_EQ(full.weight, 2.5);
    EXPECT_EQ(full.name, "flour");
    EXPECT_EQ(full.note, "dry");
    EXPECT_EQ(full.parent_id, 7);
    EXPECT_EQ(full.temperature, -18.5);
    // The stored 0 gives an optional that holds false, distinct from the empty optional that NULL
    // gives in row 2.
    EXPECT_EQ(full.checked, false);

    // NULL leaves an optional empty; a stored integer is read as a real.
    auto const sparse = rows->at(1);
    EXPECT_EQ(sparse.quantity, -3);
    EXPECT_FALSE(sparse.enabled);
    EXPECT_DOUBLE_EQ(sparse.weight, 4.0);
    EXPECT_EQ(sparse.note, std::nullopt);
    EXPECT_EQ(sparse.parent_id, std::nullopt);
    EXPECT_EQ(sparse.temperature, std::nullopt);
    EXPECT_EQ(sparse.checked, std::nullopt);
}

TEST_F(RowReadingTest, ColumnsAreMatchedByNameNotByPosition)
{
    // The select reverses the record's field order; reading by position would try to put "milk"
    // into id.
    auto const rows = read_all<Named>("SELECT name, id FROM samples WHERE id = 2");
    ASSERT_TRUE(rows) << rows.error().debug();
    EXPECT_EQ(rows->at(0).id, 2);
    EXPECT_EQ(rows->at(0).name, "milk");
}

TEST_F(RowReadingTest, ABaseOrHeldRecordReadsFlatFromTheSameRow)
{
    EXPECT_EQ(db::columns_of<Named>(), "id, name");
    EXPECT_EQ(db::columns_of<NamedRow>("s"), "s.id AS id, s.name AS name, s.created_by AS created_by");
    EXPECT_EQ(db::columns_of<NamedHolder>(), "id, name, parent_id");

    // The samples table has no created_by column, so parent_id is renamed to fill it, and row 1
    // supplies 7.
    auto const extended = read_all<NamedRow>("SELECT " + db::columns_of<Named>("s")
                                             + ", s.parent_id AS created_by FROM samples s WHERE s.id = 1");
    ASSERT_TRUE(extended) << extended.error().debug();
    EXPECT_EQ(extended->at(0).id, 1);
    EXPECT_EQ(extended->at(0).name, "flour");
    EXPECT_EQ(extended->at(0).created_by, 7);

    auto const held = read_all<NamedHolder>("SELECT " + db::columns_of<NamedHolder>() + " FROM samples WHERE id = 1");
    ASSERT_TRUE(held) << held.error().debug();
    EXPECT_EQ(held->at(0).named.id, 1);
    EXPECT_EQ(held->at(0).named.name, "flour");
    EXPECT_EQ(held->at(0).parent_id, 7);
    // The expected count of 3 is the held record's two columns plus parent_id.
    EXPECT_NE(failure_of<NamedHolder>("SELECT id, name FROM samples").find("where NamedHolder reads 3"),
              std::string::npos);
}

TEST_F(RowReadingTest, ColumnsOutOfStepWithTheRecordFailTheRead)
{
    struct Case {
        char const* what;
        std::string sql;
        char const* failure;
    };
    // The column count is checked before the names: selecting only id also lacks name, yet the
    // failure reports 1 column against 2. The third case has the right count, so it gets as far as
    // the search for name. A surplus column such as note is an error and is not ignored.
    std::vector<Case> const cases {
        { "a column too many", "SELECT id, name, note FROM samples",
          "the statement answers 3 columns where Named reads 2" },
        { "a column too few", "SELECT id FROM samples", "the statement answers 1 columns where Named reads 2" },
        { "a column under another name", "SELECT id, note AS label FROM samples",
          "the statement answers no column named \\\"name\\\"" },
    };
    for (auto const& [what, sql, failure] : cases)
        EXPECT_NE(failure_of<Named>(sql).find(failure), std::string::npos) << what << ": " << failure_of<Named>(sql);
}

TEST_F(RowReadingTest, AValueOfTheWrongKindFailsTheRead)
{
    struct Case {
        char const* what;
        std::string sql;
        char const* failure;
    };
    // The aliases keep the column count and names right, so only the kind of value can fail. Row 2
    // is chosen for its NULL note. A weight of 2.5 is refused for an integer field and not cut to
    // 2.
    std::vector<Case> const cases {
        { "text in an integer field", "SELECT name AS id, name FROM samples",
          "decoding column \\\"id\\\": mismatched types; expected INTEGER, found TEXT" },
        { "NULL in a required field", "SELECT id, note AS name FROM samples WHERE id = 2",
          "decoding column \\\"name\\\": mismatched types; expected TEXT, found NULL" },
        { "a real in an integer field", "SELECT weight AS id, name FROM samples",
          "decoding column \\\"id\\\": mismatched types; expected INTEGER, found REAL" },
    };
    for (auto const& [what, sql, failure] : cases)
        EXPECT_NE(failure_of<Named>(sql).find(failure), std::string::npos) << what << ": " << failure_of<Named>(sql);
}

TEST_F(RowReadingTest, AnIntegerBeyondANarrowFieldFailsTheRead)
{
    // The maximum is widened to 64 bits before 1 is added, which gives 2147483648 without
    // overflowing the 32-bit type.
    auto const too_large = std::to_string(std::int64_t { std::numeric_limits<std::int32_t>::max() } + 1);
    // The literal takes the place of quantity and the other eight columns stay as stored, so the
    // range of that one value is what fails.
    auto const sql = "SELECT id, " + too_large
        + " AS quantity, enabled, weight, name, note, parent_id, temperature, checked FROM samples";
    EXPECT_NE(failure_of<Sample>(sql).find("decoding column \\\"quantity\\\": out of range integral type"),
              std::string::npos)
        << failure_of<Sample>(sql);
}

TEST_F(RowReadingTest, APlainValueIsReadFromTheOnlyColumn)
{
    auto const ids = read_all<std::int64_t>("SELECT id FROM samples ORDER BY id");
    ASSERT_TRUE(ids) << ids.error().debug();
    EXPECT_EQ(*ids, (std::vector<std::int64_t> { 1, 2 }));

    auto const notes = read_all<std::optional<std::string>>("SELECT note FROM samples ORDER BY id");
    ASSERT_TRUE(notes) << notes.error().debug();
    EXPECT_EQ(*notes, (std::vector<std::optional<std::string>> { "dry", std::nullopt }));

    // A single value needs no particular column name, but the column count and the kind of value
    // are still checked.
    EXPECT_NE(failure_of<std::int64_t>("SELECT id, name FROM samples")
                  .find("the statement answers 2 columns where a single value reads 1"),
              std::string::npos);
    EXPECT_NE(failure_of<std::int64_t>("SELECT name FROM samples").find("expected INTEGER, found TEXT"),
              std::string::npos);
}

} // namespace
} // namespace quorbel
