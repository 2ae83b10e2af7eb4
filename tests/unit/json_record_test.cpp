/*
 * Pins down how records turn into JSON text and back, including the exact wording of refusals that
 * clients see. Small sample records and enums are read with read_json and written with json_text
 * or append_json, and the written text is compared with nlohmann's own dump. Further tests write
 * long lists in pieces, from a stream of rows, from windows read one after another, or from keys
 * read first; the joined pieces must equal the text written in one go. A sink that returns false
 * ends the writing without an error, while a failed read leaves the list unclosed. The last group
 * covers the text parser with its duplicate keys, limits and syntax errors.
 */
#include "records/json_record.hpp"
#include "records/row_stream.hpp"
#include "records/windowed_rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace quorbel::records {
namespace {

using Json = nlohmann::ordered_json;

// The three sample enums have three, one and two names, because the message for an unknown name
// words its list differently for each of these counts.
enum class Outcome { accepted, partially_accepted, rejected };
BOOST_DESCRIBE_ENUM(Outcome, accepted, partially_accepted, rejected)

enum class Lone { only };
BOOST_DESCRIBE_ENUM(Lone, only)

enum class Side { left, right };
BOOST_DESCRIBE_ENUM(Side, left, right)

struct Line {
    std::string item;
    std::int32_t quantity;
    bool operator==(Line const&) const = default;
};
QUORBEL_RECORD(Line, (item, quantity))

struct Tagged {
    std::string name;
    // The initializer is there to be overruled: a missing key must leave the optional empty, not
    // at 7.
    std::optional<std::int32_t> rank = 7;
};
QUORBEL_RECORD(Tagged, (name, rank))

struct Single {
    // One field is enough to check the singular "1 element" in the length message.
    bool on;
};
QUORBEL_RECORD(Single, (on))

struct Listed {
    std::string name;
    // The wrapper lets the key be absent in the object form and then holds an empty list. Null and
    // a short array are still refused.
    DefaultWhenMissing<std::vector<std::int32_t>> ids;
};
QUORBEL_RECORD(Listed, (name, ids))

struct Probe {
    // One field for each kind of value the reader handles, with integers of three widths so that
    // each range is checked on its own.
    std::int64_t big;
    std::int32_t count;
    std::uint16_t port;
    double amount;
    bool flag;
    std::string text;
    std::vector<std::int32_t> list;
    Line line;
    Outcome outcome;
    std::optional<std::int32_t> maybe;
    Json extra;
    bool operator==(Probe const&) const = default;
};
// The order given here matters: it decides which missing field is reported first, and the order of
// keys in the written text.
QUORBEL_RECORD(Probe, (big, count, port, amount, flag, text, list, line, outcome, maybe, extra))

Json valid_probe()
{
    // Every field is present and acceptable. The refusal tests replace a single value, so the
    // error can come from that value alone.
    return Json::parse(R"({"big": 1, "count": 2, "port": 3, "amount": 4.5, "flag": true, "text": "t",
        "list": [1], "line": {"item": "a", "quantity": 1}, "outcome": "accepted", "maybe": null, "extra": {}})");
}

TEST(JsonRecordTest, ReadsEveryFieldKind)
{
    auto json = valid_probe();
    // Keys the record does not know are ignored, whatever they hold.
    json["unknown"] = Json::parse(R"({"anything": [null, "goes"]})");
    // An enum may also come as an object with the name as its one key and null as the value.
    json["outcome"] = Json::parse(R"({"partially_accepted": null})");
    json["big"] = std::numeric_limits<std::int64_t>::min();
    json["port"] = 65535;
    // A whole number is accepted for a double, although a double such as 2.0 is refused for an
    // integer.
    json["amount"] = 4;
    json["extra"] = Json::parse(R"([1, {"k": "v"}])");

    auto const probe = read_json<Probe>(json);

    ASSERT_TRUE(probe.has_value()) << probe.error();
    EXPECT_EQ(probe->big, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(probe->port, 65535);
    EXPECT_EQ(probe->amount, 4.0);
    EXPECT_EQ(probe->line, (Line { "a", 1 }));
    EXPECT_EQ(probe->outcome, Outcome::partially_accepted);
    EXPECT_FALSE(probe->maybe.has_value());
    // The raw JSON field takes any value unchanged, here an array where the valid sample has an
    // object.
    EXPECT_EQ(probe->extra, json["extra"]);
}

// One replaced field: its key in the probe, the JSON text of the new value and the complete
// message expected.
struct RefusalCase {
    char const* key;
    char const* value;
    char const* message;
};

class JsonRecordRefusalTest : public testing::TestWithParam<RefusalCase> { };

TEST_P(JsonRecordRefusalTest, RefusesWithTheExactMessage)
{
    auto json = valid_probe();
    // The key exists already, so the assignment replaces its value and leaves the rest of the
    // valid probe as it was.
    json[GetParam().key] = Json::parse(GetParam().value);

    auto const probe = read_json<Probe>(json);

    ASSERT_FALSE(probe.has_value());
    EXPECT_EQ(probe.error(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    FieldKinds, JsonRecordRefusalTest,
    testing::Values(
        RefusalCase { "big", R"("abc")", R"(invalid type: string "abc", expected i64)" },
        RefusalCase { "big", "1.5", "invalid type: floating point `1.5`, expected i64" },
        RefusalCase { "big", "2.0", "invalid type: floating point `2.0`, expected i64" },
        RefusalCase { "big", "9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64" },
        RefusalCase { "big", "18446744073709551616",
                      "invalid type: floating point `1.8446744073709552e19`, expected i64" },
        RefusalCase { "count", "2147483648", "invalid value: integer `2147483648`, expected i32" },
        RefusalCase { "count", "-2147483649", "invalid value: integer `-2147483649`, expected i32" },
        RefusalCase { "count", "true", "invalid type: boolean `true`, expected i32" },
        RefusalCase { "count", "null", "invalid type: null, expected i32" },
        RefusalCase { "count", "[1]", "invalid type: sequence, expected i32" },
        RefusalCase { "count", "{}", "invalid type: map, expected i32" },
        RefusalCase { "count", R"("q\"b\\c\n\u0001é")", R"(invalid type: string "q\"b\\c\n\u{1}é", expected i32)" },
        RefusalCase { "port", "65536", "invalid value: integer `65536`, expected u16" },
        RefusalCase { "port", "-1", "invalid value: integer `-1`, expected u16" },
        RefusalCase { "amount", R"("1")", R"(invalid type: string "1", expected f64)" },
        RefusalCase { "flag", "1", "invalid type: integer `1`, expected a boolean" },
        RefusalCase { "text", "5", "invalid type: integer `5`, expected a string" },
        RefusalCase { "list", "{}", "invalid type: map, expected a sequence" },
        RefusalCase { "list", R"([1, "x"])", R"(invalid type: string "x", expected i32)" },
        RefusalCase { "line", R"("x")", R"(invalid type: string "x", expected struct Line)" },
        RefusalCase { "line", R"({"item": "a", "quantity": "q"})", R"(invalid type: string "q", expected i32)" },
        RefusalCase { "line", R"({"item": "a"})", "missing field `quantity`" },
        RefusalCase { "line", R"(["a"])", "invalid length 1, expected struct Line with 2 elements" },
        RefusalCase { "line", R"(["a", 1, 2])", "invalid length 3, expected fewer elements in array" },
        RefusalCase { "outcome", R"("maybe")",
                      "unknown variant `maybe`, expected one of `accepted`, `partially_accepted`, `rejected`" },
        RefusalCase { "outcome", R"({"maybe": null})",
                      "unknown variant `maybe`, expected one of `accepted`, `partially_accepted`, `rejected`" },
        RefusalCase { "outcome", "3", "invalid type: integer `3`, expected variant identifier" },
        RefusalCase { "outcome", R"({"accepted": 1})", "invalid type: integer `1`, expected unit" },
        RefusalCase { "outcome", R"({"accepted": null, "rejected": null})",
                      "invalid value: map, expected map with a single key" },
        RefusalCase { "maybe", R"("x")", R"(invalid type: string "x", expected i32)" }));

TEST(JsonRecordTest, PrintsRefusedFloatsAsClientsExpect)
{
    struct Case {
        double value;
        char const* printed;
    };
    // The cases sit on both sides of the switch to exponents: 1e15 is written out in full with
    // ".0", 1e16 is not, and 0.0001 stays plain while 1.5e-7 does not. Negative zero keeps its
    // sign.
    for (auto const& [value, printed] :
         { Case { 1.5, "1.5" }, Case { -0.5, "-0.5" }, Case { 2.0, "2.0" }, Case { 1e15, "1000000000000000.0" },
           Case { 1e16, "1e16" }, Case { 1.25e20, "1.25e20" }, Case { 0.0001, "0.0001" }, Case { 1.5e-7, "1.5e-7" },
           Case { -0.0, "-0.0" }, Case { 123456.789, "123456.789" } }) {
        // Reading a double as an integer is refused even for whole numbers, so each value ends up
        // printed in an error message.
        EXPECT_EQ(read_json<std::int32_t>(Json(value)).error(),
                  std::string { "invalid type: floating point `" } + printed + "`, expected i32");
    }
}

TEST(JsonRecordTest, MissingFieldIsTheFirstInFieldOrderAfterPresentValuesAreRead)
{
    EXPECT_EQ(read_json<Probe>(Json::object()).error(), "missing field `big`");
    // The input order plays no part: "extra" comes first here, yet "big" is reported because it is
    // the first field of the record.
    EXPECT_EQ(read_json<Probe>(Json { { "extra", 1 }, { "count", 1 } }).error(), "missing field `big`");
    // A wrongly typed value wins over a field that is missing earlier in field order.
    EXPECT_EQ(read_json<Probe>(Json { { "maybe", "x" } }).error(), R"(invalid type: string "x", expected i32)");
}

TEST(JsonRecordTest, OptionalAbsentOrNullHoldsNoValue)
{
    // Three ways to give no rank: key absent, key null, and null in the array form. All three must
    // leave the optional empty.
    for (auto const& json :
         { Json { { "name", "n" } }, Json { { "name", "n" }, { "rank", nullptr } }, Json { "n", nullptr } }) {
        auto const tagged = read_json<Tagged>(json);
        ASSERT_TRUE(tagged.has_value()) << tagged.error();
        EXPECT_FALSE(tagged->rank.has_value()) << json.dump();
    }
    EXPECT_EQ(read_json<Tagged>(Json { { "name", "n" }, { "rank", 3 } })->rank, 3);
}

TEST(JsonRecordTest, DefaultWhenMissingTakesTheDefaultButRefusesNull)
{
    // An absent key is no error here, and the wrapped list starts out empty.
    auto const missing = read_json<Listed>(Json { { "name", "n" } });
    ASSERT_TRUE(missing.has_value()) << missing.error();
    EXPECT_TRUE(missing->ids.value.empty());
    EXPECT_EQ(read_json<Listed>(Json { { "name", "n" }, { "ids", { 4, 5 } } })->ids.value,
              (std::vector<std::int32_t> { 4, 5 }));
    // Here the wrapper differs from an optional, for which null would mean no value.
    EXPECT_EQ(read_json<Listed>(Json { { "name", "n" }, { "ids", nullptr } }).error(),
              "invalid type: null, expected a sequence");
    // The default applies to objects only. In an array the position has to be filled.
    EXPECT_EQ(read_json<Listed>(Json::parse(R"(["n"])")).error(),
              "invalid length 1, expected struct Listed with 2 elements");
    // The wrapper leaves no trace in the output: the list is written directly under its key.
    EXPECT_EQ(json_text(*missing), R"({"name":"n","ids":[]})");
}

TEST(JsonRecordTest, ArrayFormNeedsEveryField)
{
    // Even the optional rank has to be there in the array form, where a missing element cannot be
    // told by name.
    EXPECT_EQ(read_json<Tagged>(Json::parse(R"(["n"])")).error(),
              "invalid length 1, expected struct Tagged with 2 elements");
    EXPECT_EQ(read_json<Single>(Json::array()).error(), "invalid length 0, expected struct Single with 1 element");
    EXPECT_EQ(read_json<Single>(Json::parse("[true, 1]")).error(),
              "invalid length 2, expected fewer elements in array");
    EXPECT_TRUE(read_json<Single>(Json::parse("[true]"))->on);
}

TEST(JsonRecordTest, UnknownVariantListsTheNames)
{
    EXPECT_EQ(read_json<Lone>(Json("x")).error(), "unknown variant `x`, expected `only`");
    EXPECT_EQ(read_json<Side>(Json("x")).error(), "unknown variant `x`, expected `left` or `right`");
    // Both spellings of an enum value, the plain name and the object with null, can be mixed in
    // one list.
    EXPECT_EQ(read_json<std::vector<Side>>(Json::parse(R"(["right", {"left": null}])")),
              (std::vector { Side::right, Side::left }));
}

TEST(JsonRecordTest, WritesAllFieldsInFieldOrder)
{
    // The extra object has "z" before "a" to show that its keys are written as inserted, not
    // sorted.
    Probe const probe { .big = -1,
                        .count = 2,
                        .port = 3,
                        .amount = 0.25,
                        .flag = false,
                        .text = "t",
                        .list = { 1, 2 },
                        .line = { "a", 1 },
                        .outcome = Outcome::partially_accepted,
                        .maybe = std::nullopt,
                        .extra = Json { { "z", 1 }, { "a", 2 } } };

    auto const text = json_text(probe);

    EXPECT_EQ(text,
              R"({"big":-1,"count":2,"port":3,"amount":0.25,"flag":false,"text":"t","list":[1,2],)"
              R"("line":{"item":"a","quantity":1},"outcome":"partially_accepted","maybe":null,)"
              R"("extra":{"z":1,"a":2}})");
    // Reading the text back gives an equal record, so nothing is lost on the way out, the empty
    // optional included.
    EXPECT_EQ(read_json<Probe>(Json::parse(text)), probe);
}

TEST(JsonRecordTest, WritesNonFiniteDoublesAsNull)
{
    // JSON has no notation for NaN or infinity, so null stands in, also inside a list.
    for (double const value : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity() }) {
        EXPECT_EQ(json_text(value), "null");
        EXPECT_EQ(json_text(std::vector { value }), "[null]");
    }
}

// The reference for the text writer: no indentation, non-ASCII characters kept as they are, and
// invalid UTF-8 replaced. With nlohmann's default handler an invalid byte would throw instead.
std::string document_text(Json const& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The document of a probe built field by field through nlohmann's own
// conversions: what the text writer must match byte for byte.
Json document_of(Probe const& probe)
{
    // A value outside the enum has no name. Its number is written then, so the writer must have an
    // answer for such values too.
    auto const outcome = enumerator_name(probe.outcome);
    return Json { { "big", probe.big },
                  { "count", probe.count },
                  { "port", probe.port },
                  { "amount", probe.amount },
                  { "flag", probe.flag },
                  { "text", probe.text },
                  { "list", probe.list },
                  { "line", { { "item", probe.line.item }, { "quantity", probe.line.quantity } } },
                  { "outcome", outcome ? Json(*outcome) : Json(static_cast<int>(probe.outcome)) },
                  { "maybe", probe.maybe ? Json(*probe.maybe) : Json() },
                  { "extra", probe.extra } };
}

template <class T>
std::string appended_text(T const& value)
{
    // Starts from an empty string, since append_json adds to whatever the text already holds.
    std::string text;
    append_json(text, value);
    return text;
}

TEST(JsonRecordTest, AppendedTextIsByteForByteTheDocumentsDump)
{
    // Covers each kind of escape and then broken UTF-8: a cut sequence, a lone continuation byte,
    // an overlong form, a surrogate and bytes beyond the Unicode range. The zero byte is appended
    // separately because building a string from a literal stops at the first one.
    std::vector<std::string> const texts { "",
                                           "plain",
                                           "quote \" back \\ slash / solidus",
                                           std::string { "controls \b\f\n\r\t \x01 \x1f \x7f end" }
                                               + std::string(1, '\0'),
                                           "caff\xc3\xa8 \xe2\x82\xac \xf0\x9f\x8d\x95",
                                           "cut \xc3",
                                           "lone \x80 continuation",
                                           "overlong \xc0\xaf and surrogate \xed\xa0\x80",
                                           "beyond \xf4\x90\x80\x80 and \xff" };
    // Chosen for their printed form: signed zero, whole numbers, values with and without an
    // exponent, the smallest subnormal 5e-324 and the largest double. NaN comes out as null.
    std::vector<double> const numbers { 0.0,
                                        -0.0,
                                        1.0,
                                        0.1,
                                        0.25,
                                        12.5,
                                        1e16,
                                        1e20,
                                        1.5e-7,
                                        123456789.123,
                                        5e-324,
                                        std::numeric_limits<double>::max(),
                                        std::numeric_limits<double>::quiet_NaN() };
    for (auto const& text : texts) {
        EXPECT_EQ(appended_text(text), document_text(Json(text))) << text;
    }
    for (double const number : numbers) {
        EXPECT_EQ(appended_text(number), document_text(Json(number))) << number;
        // nlohmann stores a float as a double, so the writer must print the widened value: 0.1F
        // becomes 0.10000000149011612, not 0.1.
        EXPECT_EQ(appended_text(static_cast<float>(number)), document_text(Json(static_cast<float>(number))));
    }
    for (std::int64_t const number : { std::numeric_limits<std::int64_t>::min(), std::int64_t { -1 },
                                       std::int64_t { 0 }, std::numeric_limits<std::int64_t>::max() }) {
        EXPECT_EQ(appended_text(number), document_text(Json(number)));
    }
    // Too large for a signed 64-bit integer, so a writer that went through one would print -1.
    EXPECT_EQ(appended_text(std::numeric_limits<std::uint64_t>::max()),
              document_text(Json(std::numeric_limits<std::uint64_t>::max())));

    std::vector<Probe> probes;
    // One probe for each text. The line item takes the texts from the other end, so with nine
    // texts probe 0 pairs the first with the last. Index 0 also carries an outcome that has no
    // name and a null extra, while the other probes have a named outcome and an object with the
    // text nested in it.
    for (std::size_t index = 0; index < texts.size(); ++index) {
        probes.push_back(
            Probe { .big = -1,
                    .count = static_cast<std::int32_t>(index),
                    .port = 65535,
                    .amount = numbers[index % numbers.size()],
                    .flag = index % 2 == 0,
                    .text = texts[index],
                    .list = {},
                    .line = { texts[texts.size() - 1 - index], -7 },
                    .outcome = index == 0 ? static_cast<Outcome>(9) : Outcome::rejected,
                    .maybe = index % 2 == 0 ? std::optional<std::int32_t> {} : std::optional { 3 },
                    .extra = index == 0 ? Json() : Json { { "z", texts[index] }, { "a", { 1.5, nullptr } } } });
    }
    // The same list built as one document, so that the commas and brackets between records are
    // compared as well as the records.
    auto probe_documents = Json::array();
    for (auto const& probe : probes) {
        probe_documents.push_back(document_of(probe));
    }
    EXPECT_EQ(appended_text(probes), document_text(probe_documents));
    // An empty list is a case of its own, as no row is there to bring the opening bracket.
    EXPECT_EQ(appended_text(std::vector<Probe> {}), "[]");
    EXPECT_EQ(json_text(probes), document_text(probe_documents));
    EXPECT_EQ(json_text(std::vector<Probe> {}), "[]");
    EXPECT_EQ(json_text(probes.front()), document_text(document_of(probes.front())));
    EXPECT_EQ(appended_text(std::optional<Line> {}), "null");
    // A nested wrapper is written as its bare list when appended too, not just through json_text.
    EXPECT_EQ(appended_text(Listed { "n", { { 4, 5 } } }), R"({"name":"n","ids":[4,5]})");
}

// A long list is written a row at a time, each row freed once written: the
// pieces make up the list's whole text.
TEST(JsonRecordTest, RowsAreWrittenOneByOneAndGivenBack)
{
    std::vector<Line> const rows { { "a \" \xc3", 1 }, { "", -2 }, { "caff\xc3\xa8", 3 } };
    // Runs through lists of zero to three rows, so that the first row, the last row and the empty
    // list are each met at the ends.
    for (std::size_t count = 0; count <= rows.size(); ++count) {
        std::vector<Line> const listed(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count));
        JsonRowsWriter<Line> writer(listed);
        std::vector<std::string> pieces(1);
        // The return value says whether more is to come. For three rows it is true, true, false,
        // so a new piece is opened just when another row will fill it.
        while (writer.append_next(pieces.back())) {
            pieces.emplace_back();
        }
        // The brackets travel with the first and last rows, so three rows give three pieces. An
        // empty list still gives one piece, "[]".
        EXPECT_EQ(pieces.size(), std::max<std::size_t>(count, 1));
        std::string whole;
        for (auto const& piece : pieces) {
            whole += piece;
        }
        EXPECT_EQ(whole, json_text(listed));
    }
}

// A list read row by row is written as its rows come, in pieces cut between
// rows: together they are the list's whole text, each at least the piece
// size but the last.
TEST(JsonRecordTest, StreamedRowsAreHandedOnInPiecesCutBetweenRows)
{
    std::vector<Line> const rows { { "a \" \xc3", 1 }, { "", -2 }, { "caff\xc3\xa8", 3 } };
    for (std::size_t count = 0; count <= rows.size(); ++count) {
        std::vector<Line> const listed(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count));
        auto const expected = json_text(listed);
        // Size 1 asks for a cut at each chance, 12 is shorter than any row here, and the maximum
        // is never reached, which leaves the whole list in one piece.
        for (std::size_t const piece_size :
             { std::size_t { 1 }, std::size_t { 12 }, std::numeric_limits<std::size_t>::max() }) {
            std::vector<std::string> pieces;
            ASSERT_TRUE(write_json_pieces(rows_of(listed), piece_size, [&](std::string piece) {
                pieces.push_back(std::move(piece));
                // True asks for the next piece; false would end the writing.
                return true;
            }));
            std::string whole;
            for (std::size_t index = 0; index < pieces.size(); ++index) {
                // The last piece holds whatever is left and may be shorter than the piece size.
                if (index + 1 < pieces.size()) {
                    EXPECT_GE(pieces[index].size(), piece_size) << count << " rows, piece " << index;
                }
                // A piece may end after the opening bracket, after a complete row or after the
                // closing bracket. Any other ending would mean a row was split.
                EXPECT_TRUE(pieces[index].ends_with('[') || pieces[index].ends_with('}')
                            || pieces[index].ends_with(']'))
                    << "cut inside a row: " << pieces[index];
                whole += pieces[index];
            }
            EXPECT_EQ(whole, expected) << count << " rows in pieces of " << piece_size;
        }
        // Written without a sink, the stream must give the same text as the plain list.
        EXPECT_EQ(json_text(rows_of(listed)), expected);
    }
}

// A stream that fails half-way hands on no closing piece: what was handed
// on is never a whole list.
TEST(JsonRecordTest, AStreamThatFailsLeavesTheListUnfinished)
{
    // The stream pushes its rows into the visitor and reports failure through its result, after
    // two rows have already been taken.
    RowStream<Line> const failing { [](RowVisitor<Line> const& visit) -> Result<void> {
        visit(Line { "a", 1 });
        visit(Line { "b", 2 });
        return std::unexpected(AppError::from_db_error({ .description = "disk I/O error", .debug = "", .code = 10 }));
    } };
    std::string handed;
    auto const written = write_json_pieces(failing, 1, [&](std::string piece) {
        handed += piece;
        return true;
    });
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().description(), "Database error");
    // Row "b" was visited but was still held back when the error came, so it does not appear. The
    // bracket stays open, which tells a client that the list is incomplete.
    EXPECT_EQ(handed, R"([{"item":"a","quantity":1})");
    // Asked for the whole text, the writer gives the error rather than the part written so far.
    EXPECT_FALSE(json_text(failing));
}

// Once the reader wants no more, nothing more is written for it, not even
// the list's end.
TEST(JsonRecordTest, AReaderThatWantsNoMoreGetsNoMorePieces)
{
    std::vector<Line> const rows { { "a", 1 }, { "b", 2 }, { "c", 3 } };
    std::vector<std::string> pieces;
    // Stopping at the reader's wish counts as success, so the result is true although the list was
    // not finished.
    ASSERT_TRUE(write_json_pieces(rows_of(rows), 1, [&](std::string piece) {
        pieces.push_back(std::move(piece));
        return false;
    }));
    // With a piece size of 1 the opening bracket goes out alone, and refusing it ends the writing
    // there.
    EXPECT_EQ(pieces, std::vector<std::string> { "[" });
}

// A list of numbered lines read a window at a time, each window after the
// line whose quantity numbers it; it notes how many rows each window asked
// for and how many it read.
struct NumberedLines {
    // Each line's quantity equals its position in this list; the window reader relies on that to
    // find where to go on.
    std::vector<Line> lines;
    std::vector<std::size_t> windows_asked;
    std::vector<std::size_t> windows_read;

    WindowedRows<Line> windowed()
    {
        // Captures this, so the NumberedLines object has to stay alive and in place while the
        // windows are read.
        return { [this](Line const* after, std::size_t rows) -> Result<std::vector<Line>> {
            // A null pointer asks for the first window. Otherwise reading resumes after the given
            // line: quantity 9 means the next window starts at position 10.
            auto const from = after ? static_cast<std::size_t>(after->quantity) + 1 : 0;
            // Near the end the window comes out short. With 12 lines, a start at 10 and 5 rows
            // asked for, it ends at 12 and holds 2 rows.
            auto const to = std::min(lines.size(), from + rows);
            windows_asked.push_back(rows);
            windows_read.push_back(to - from);
            return std::vector<Line>(lines.begin() + static_cast<std::ptrdiff_t>(from),
                                     lines.begin() + static_cast<std::ptrdiff_t>(to));
        } };
    }
};

NumberedLines numbered_lines(std::size_t count, std::size_t item_length)
{
    NumberedLines list;
    for (std::size_t row = 0; row < count; ++row) {
        // The letter changes from row to row, so a repeated or skipped row shows in the text.
        // After 26 rows the letters start again and the quantity tells the rows apart.
        list.lines.push_back(
            { std::string(item_length, 'a' + static_cast<char>(row % 26)), static_cast<std::int32_t>(row) });
    }
    return list;
}

// Read a window at a time, a list's text is its whole text, whatever the
// length of its rows and where the windows end; a window holds about a
// piece's rows once a piece was handed on, and the reads end with the list.
TEST(JsonRecordTest, AListReadInWindowsIsItsWholeText)
{
    struct Case {
        std::size_t rows;
        std::size_t item_length;
        std::size_t piece_size;
    };
    // Covers the empty list, a single row, a list that fills the first window exactly and one that
    // is a row longer. The last two are many short rows, where a piece holds plenty, and rows of
    // over 2000 bytes, where a piece of 4096 holds about three.
    for (auto const& [rows, item_length, piece_size] :
         { Case { 0, 1, 64 }, Case { 1, 1, 64 }, Case { WindowSizes::kFirst, 3, 64 },
           Case { WindowSizes::kFirst + 1, 3, 64 }, Case { 5'000, 1, 256 }, Case { 3'000, 2'000, 4096 } }) {
        auto list = numbered_lines(rows, item_length);
        std::string whole;
        std::size_t most_rows_in_a_piece = 0;
        ASSERT_TRUE(write_json_windows(list.windowed(), piece_size, [&](std::string piece) {
            whole += piece;
            // Counting opening braces counts the rows in a piece, which works because the items
            // consist of letters only.
            most_rows_in_a_piece = std::max<std::size_t>(most_rows_in_a_piece, std::ranges::count(piece, '{'));
            return true;
        }));
        EXPECT_EQ(whole, json_text(list.lines)) << rows << " rows";
        std::size_t read = 0;
        for (auto const window : list.windows_read) {
            read += window;
        }
        EXPECT_EQ(read, rows) << "every row read once";
        // A full window cannot show that the list has ended. A list of exactly kFirst rows
        // therefore needs another read, which comes back empty.
        EXPECT_LT(list.windows_read.back(), list.windows_asked.back()) << "the reads end with the short window";
        for (std::size_t index = 2; index < list.windows_read.size(); ++index) {
            // Later windows may hold at most twice the rows of the fullest piece, or kFirst if
            // that is more. This bounds how many rows are in memory at once; the first two windows
            // are exempt.
            EXPECT_LE(list.windows_read[index], std::max(2 * most_rows_in_a_piece, WindowSizes::kFirst))
                << rows << " rows, window " << index;
        }
    }
}

// Once the reader wants no more, no further window is read.
TEST(JsonRecordTest, AReaderThatWantsNoMoreStopsTheWindows)
{
    auto list = numbered_lines(1'000, 10);
    std::vector<std::string> pieces;
    ASSERT_TRUE(write_json_windows(list.windowed(), 1, [&](std::string piece) {
        pieces.push_back(std::move(piece));
        return false;
    }));
    EXPECT_EQ(pieces, std::vector<std::string> { "[" });
    // The first window was read before the sink could refuse anything. Its 1000 rows would have
    // needed further reads, and none took place.
    EXPECT_EQ(list.windows_read, std::vector<std::size_t> { WindowSizes::kFirst });
}

// A window that fails leaves the list unfinished: no closing piece.
TEST(JsonRecordTest, AWindowThatFailsLeavesTheListUnfinished)
{
    std::size_t reads = 0;
    WindowedRows<Line> const failing { [&](Line const*, std::size_t rows) -> Result<std::vector<Line>> {
        // The first read returns as many rows as were asked for, a full window, so the writer has
        // to come back for more. That second read fails.
        if (reads++ > 0) {
            return std::unexpected(
                AppError::from_db_error({ .description = "disk I/O error", .debug = "", .code = 10 }));
        }
        return std::vector<Line>(rows, Line { "a", 1 });
    } };
    std::string handed;
    auto const written = write_json_windows(failing, 1, [&](std::string piece) {
        handed += piece;
        return true;
    });
    ASSERT_FALSE(written);
    // Rows of the first window may have been handed on already, so the test checks the missing
    // bracket rather than an empty text.
    EXPECT_FALSE(handed.ends_with(']'));
}

// A list whose rows are listed in the order of keys read first: each window
// holds its keys' rows in that order, however the rows were read; a row gone
// since its key was read is left out without ending the list early.
TEST(JsonRecordTest, AListReadByItsKeysKeepsTheirOrder)
{
    // More keys than the first windows hold, out of order; every seventh
    // row is gone.
    std::vector<std::int32_t> keys;
    for (std::int32_t i = 0; i < 101; ++i) {
        // 101 is prime, so multiplying by 17 visits each key from 0 to 100 exactly once, out of
        // order: 0, 17, 34, 51, 68, 85, 1 and so on.
        keys.push_back(i * 17 % 101);
    }
    // Takes out 0, 7, 14 up to 98, which is 15 keys and leaves 86 rows. Key 0 comes first, so even
    // the first window is short of a row.
    auto const is_gone = [](std::int32_t key) { return key % 7 == 0; };
    std::vector<Line> expected;
    for (auto const key : keys) {
        if (!is_gone(key)) {
            expected.push_back({ "row " + std::to_string(key), key });
        }
    }
    for (std::size_t const piece_size : { std::size_t { 1 }, std::size_t { 40 }, std::size_t { 1000 } }) {
        std::size_t key_reads = 0;
        // Takes three functions: one reads all the keys, one reads the rows for a run of keys, and
        // one tells a row's key so that the rows can be put back in key order.
        auto const list = windowed_by_keys<Line, std::int32_t>(
            [&]() -> Result<std::vector<std::int32_t>> {
                ++key_reads;
                return keys;
            },
            [&](std::vector<std::int32_t> const& run) -> Result<std::vector<Line>> {
                std::vector<Line> rows;
                // Backwards, with a row of no key asked for.
                for (auto key = run.rbegin(); key != run.rend(); ++key) {
                    if (!is_gone(*key)) {
                        rows.push_back({ "row " + std::to_string(*key), *key });
                    }
                }
                // No key asks for 999, so this row must be dropped and not appear in the text.
                rows.push_back({ "other", 999 });
                return rows;
            },
            [](Line const& row) { return row.quantity; });
        std::string whole;
        ASSERT_TRUE(write_json_windows(list, piece_size, [&](std::string piece) {
            whole += piece;
            return true;
        }));
        EXPECT_EQ(whole, json_text(expected)) << "pieces of " << piece_size;
        // The keys are read once for the whole list, however many windows follow, so that all
        // windows follow one and the same order.
        EXPECT_EQ(key_reads, 1U);
    }
}

TEST(ParseJsonTextTest, RefusesAnyDuplicateKey)
{
    struct Case {
        char const* text;
        char const* message;
        bool malformed;
    };
    // The second case repeats a key after a nested object has closed, so the outer object's keys
    // must be remembered across it. In the third the text breaks off after the duplicate: the
    // message still names the duplicate, but the text also counts as malformed.
    for (auto const& [text, message, malformed] :
         { Case { R"({"a": 1, "a": 2})", "duplicate field `a`", false },
           Case { R"([{"x": {"b": 1, "c": {}, "b": 2}}])", "duplicate field `b`", false },
           Case { R"({"a": 1, "a": 2, )", "duplicate field `a`", true },
           Case { R"({"a": [[1]], "a": 2})", "duplicate field `a`", false } }) {
        auto const parsed = parse_json_text(text);
        ASSERT_FALSE(parsed.has_value()) << text;
        EXPECT_EQ(parsed.error().message, message);
        EXPECT_EQ(parsed.error().malformed, malformed) << text;
    }
}

TEST(ParseJsonTextTest, RefusesTextsBeyondTheLimitsAsMalformed)
{
    // A depth of 3 gives "[[[]]]", so the depth asked for is the number of arrays open at once.
    auto const nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    auto const zeros = [](std::size_t count) {
        // The text starts with one zero, so a count of 3 gives "[0,0,0]", which is four values
        // with the array itself.
        std::string text = "[0";
        for (std::size_t i = 1; i < count; ++i) {
            text += ",0";
        }
        return text + "]";
    };
    // Both limits are inclusive: a text exactly at the limit is still accepted.
    EXPECT_TRUE(parse_json_text(nested(kMostJsonDepth)).has_value());
    EXPECT_TRUE(parse_json_text(zeros(kMostJsonValues - 1)).has_value()) << "the array itself counts as a value";
    struct Case {
        std::string text;
        std::string message;
    };
    std::string const too_deep = "nested deeper than 64 levels";
    // The unclosed run of brackets is refused for its depth, not its syntax, so parsing must stop
    // at the limit. In the third case the object adds a level to the deepest allowed nesting; the
    // duplicate met earlier keeps the message, while the text becomes malformed. The last holds
    // 100000 zeros plus their array, one value too many.
    for (auto const& [text, message] :
         { Case { nested(kMostJsonDepth + 1), too_deep }, Case { std::string(2 * 1024 * 1024, '['), too_deep },
           Case { R"({"a": 1, "a": )" + nested(kMostJsonDepth), "duplicate field `a`" },
           Case { zeros(kMostJsonValues), "more than 100000 values" } }) {
        auto const parsed = parse_json_text(text);
        // Prints the start of the text alone, as one of the cases is two mebibytes long.
        ASSERT_FALSE(parsed.has_value()) << text.substr(0, 40);
        EXPECT_EQ(parsed.error().message, message);
        EXPECT_TRUE(parsed.error().malformed);
    }
}

TEST(ParseJsonTextTest, KeepsKeyOrderAndAllowsTheSameKeyInDifferentObjects)
{
    auto const parsed = parse_json_text(R"({"z": {"a": 1}, "a": [{"a": 2}, {"a": 3}]})");

    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    // "z" stays ahead of "a", and the key "a" appears once in each of four objects without being
    // taken for a duplicate.
    EXPECT_EQ(parsed->dump(), R"({"z":{"a":1},"a":[{"a":2},{"a":3}]})");
}

TEST(ParseJsonTextTest, ReportsSyntaxErrorsWithoutLibraryTags)
{
    // An empty text, one that breaks off, a trailing comma and content after a complete value.
    for (std::string_view const text : { "", "{\"a\": ", "[1,]", "{} x" }) {
        auto const parsed = parse_json_text(text);
        ASSERT_FALSE(parsed.has_value()) << text;
        EXPECT_TRUE(parsed.error().malformed) << text;
        EXPECT_NE(parsed.error().message.find("parse error"), std::string::npos) << parsed.error().message;
        // nlohmann begins its exception texts with a bracketed tag. Clients get the message
        // without it, though the "parse error" wording stays.
        EXPECT_EQ(parsed.error().message.find("[json.exception"), std::string::npos) << parsed.error().message;
    }
}

} // namespace
} // namespace quorbel::records
