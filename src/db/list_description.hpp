#pragma once

#include <span>
#include <string>
#include <string_view>

// A list told once: the cells its rows show, each with the SQL it comes from
// and how it is shown, and which of them its search looks at. The search
// test, the window's statement and its count all follow from it, so that a
// row is found by the text it shows and by nothing else, and a column is
// added to the list by one line of its description. The shown forms are
// those of db/search_functions.hpp, which the pages' formats are held to by
// tables of cases (tests/support/shown_numbers.json, shown_cells.json).
namespace quorbel::db {

enum class CellKind {
    // The stored text as it is.
    text,
    // A stored date ("YYYY-MM-DD", a time after it or not) shown as the
    // desktop language writes a date alone; any other text as it is.
    date,
    // The same, with the time after the date.
    date_time,
    // A number with two decimals, then the unit's symbol after a blank
    // ("7,65 kg").
    quantity_with_unit,
    // The same with the symbol right after the number ("7,65kg").
    quantity_with_joined_unit,
    // A number with two decimals alone.
    quantity,
    // A number with two decimals and "%".
    percentage,
    // The legal name of the company whose id the source holds.
    company,
    // The word the pages show for the locale key the source gives
    // (db/shown_language.hpp).
    badge,
    // A text the source composes from several parts, as the cell shows it.
    composite,
    // One of two fixed words: `when_true` where the source (a condition)
    // holds, `when_false` where it does not. The search asks the source only
    // for a text that lies in one word and not in the other, so that a
    // costly source (one that looks at the disk) is asked no more than the
    // search needs.
    two_words,
};

struct ListColumn {
    // The translation key of the column's heading.
    std::string_view heading;
    CellKind kind;
    // The SQL of the stored value, over the list's tables.
    std::string_view source;
    // For a quantity with its unit: the SQL of the unit's symbol.
    std::string_view unit = {};
    // Whether the search looks at the cell: every shown cell where the list
    // filters its rows by their whole text, only the fields it names where it
    // names them.
    bool searched = true;
    // Whether the row shows it: a list may search a field it does not show
    // (the warehouse its foods' producers).
    bool shown = true;
    // For two words: the words, as the program writes them (no quote).
    std::string_view when_true = {};
    std::string_view when_false = {};
    // Whether a kept index of the list's texts (db/list_search_index.hpp)
    // holds the cell: not one that no write to the file changes (whether a
    // file is on the disk), which a search tests as the rows are read.
    bool kept = true;
};

// The lines a row of the list shows beneath its own cells (a delivery's
// lots): the row matches when one of its shown lines does.
struct ListLines {
    // The lines' tables, from "FROM" on, with the condition after "WHERE"
    // that ties a line to its row and keeps the lines the row shows.
    std::string_view from;
    std::span<ListColumn const> columns;
};

// A table whose writes change what some rows of an indexed list show: the
// SQL of those rows' ids, over the written row, named "{row}" (the trigger
// gives it as NEW or OLD).
struct KeptSource {
    std::string_view table;
    std::string_view rows;
    // The table's columns whose updates change those rows' texts ("id,
    // name"); an update of any column when empty.
    std::string_view columns = {};
};

// A value of a kept list's row that its filters or its order read, kept
// beside the row's text (`ListIndex::facts`): its name, as the filters and
// the order name it ("{name}"), and its SQL over the list's tables.
struct KeptFact {
    std::string_view name;
    std::string_view source;
};

// Where an indexed list keeps each row's searched text
// (db/list_search_index.hpp): the kept table's name, the row's id in the
// list's tables, and every table whose writes change that text.
struct ListIndex {
    std::string_view name;
    // The row's id, qualified by its table's name in the list's tables, so
    // that it names the list's row inside a subquery of the kept texts.
    std::string_view id;
    std::span<KeptSource const> sources;
    // Whether an id may come on several rows of the list (a batch once per
    // output movement of its lot): its kept text is then every such row's
    // text, one after another, so that the id is found when one of them is.
    bool several_rows = false;
    // Whether a window walks the list in its order (an index of the list's
    // tables holds it) and keeps the rows whose ids match, rather than
    // sorting every match: a text that most rows hold then costs no more
    // than a walk to the window's end, one that none holds one walk of the
    // list.
    bool walked_in_order = false;
    // Whether each line of a kept text begins with `kKeptStart` and ends
    // with a newline, so that the rows with a cell that is a search, or
    // begins with it, however short, are found through the index
    // (`line_search`).
    bool lines_marked = false;
    // The values its filters and its order read, kept a row each in a narrow
    // table in the list's order, so that a window its filters narrow is read
    // and counted there rather than by testing each of the list's rows. Only
    // for a list whose kept texts are its listed rows', a text a row.
    std::span<KeptFact const> facts = {};
    // The value the list's order puts first, where it is a stored date (a
    // time after it or not), and whether the order puts the latest first:
    // the kept texts are then keyed by its day and the row's id, so that the
    // index gives a search's matches in the list's order, and a window reads
    // of them its own rows and the rest of its last row's day alone. A list
    // of several rows an id, or whose search looks at a cell its texts do
    // not hold, is not keyed so: its index does not hold all its matches.
    std::string_view first_day = {};
    bool latest_first = false;
};

struct ListDescription {
    // What a row reads: the columns of its record.
    std::string_view record;
    // The tables, from "FROM" on.
    std::string_view from;
    std::span<ListColumn const> columns;
    // The list's own filters, an SQL condition over its parameters from ?2
    // on; "1" when it has none. Where `fixed_filters` are given, only those
    // that take parameters. They name a kept fact as "{name}" and the row's
    // id as "{id}".
    std::string_view filters;
    // The list's order, from "ORDER BY" on, naming facts and the id as the
    // filters do.
    std::string_view order;
    // The number of the first parameter after the filters'.
    int next_parameter;
    // Where the filters take parameters: the filters that take none, which
    // every row the list can show passes. The kept texts are then those of
    // such rows alone, and a window whose filters keep every such row is
    // counted in them.
    std::string_view fixed_filters = {};
    // The lines of each row, if it shows any.
    ListLines lines = {};
    // The kept index of its searched texts, if it has one.
    ListIndex index = {};
};

// The list's filters, the fixed ones with them, and its order over its own
// tables: each fact written as its source.
std::string plain_filters(ListDescription const& list);
std::string plain_order(ListDescription const& list);

// The filters that take parameters ("1" where none does) and the order over
// the kept facts, as the table "facts" holds them.
std::string kept_filters(ListDescription const& list);
std::string kept_order(ListDescription const& list);

// The SQL of the text the cell shows in the desktop language, NULL for an
// empty cell.
std::string shown_cell_sql(ListColumn const& column);

// The SQL test that the cell's shown text contains the search bound as ?1
// (a `contains_pattern`): the very text it shows, and nothing else, so that
// the search finds what the row shows.
std::string shown_cell_test(ListColumn const& column);

// Whether any cell the search looks at contains it; true without a search
// (?1 NULL).
std::string search_test(ListDescription const& list);

// Every row that matches the search and the filters, in the list's order.
std::string rows_sql(ListDescription const& list);

// One window of them: so many (the parameter `next_parameter`) from an
// offset (the one after it).
std::string window_sql(ListDescription const& list);

// The statement that counts every row that matches.
std::string count_sql(ListDescription const& list);

} // namespace quorbel::db
