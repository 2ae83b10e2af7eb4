/*
 * Checks how CommandArgs reads typed values out of a command's JSON arguments, and the exact text
 * it answers with when a value is missing or wrong.
 */
#include "commands/command_args.hpp"
#include "records/json_record.hpp"

#include <gtest/gtest.h>

namespace quorbel::commands {
namespace {

using Json = nlohmann::ordered_json;

// A record with two required fields, read either from an object by name or from an array by
// position.
struct Range {
    std::int32_t from;
    std::int32_t to;
};
QUORBEL_RECORD(Range, (from, to))

TEST(CommandArgsTest, RequiredKeyMissingFromAnyArgumentShape)
{
    // Null, an array and an empty object all count as having no keys. The last shape shows that
    // names must match exactly: sale_id does not stand in for saleId.
    for (auto const& arguments : { Json::object(), Json(nullptr), Json::array(), Json { { "sale_id", 5 } } }) {
        CommandArgs const args { "delete_sale", arguments };
        EXPECT_EQ(args.required<std::int64_t>("saleId").error(),
                  "invalid args `saleId` for command `delete_sale`: command delete_sale missing required key saleId")
            << arguments.dump();
    }
}

TEST(CommandArgsTest, WrongValuesCarryTheReaderMessage)
{
    // Three different faults: a string is not converted to a number, 70000 is above the u16
    // maximum of 65535, and the range has no to. port is read as optional, which excuses an absent
    // value but not a wrong one.
    CommandArgs const args { "delete_sale", Json::parse(R"({"saleId": "5", "port": 70000, "range": {"from": 1}})") };

    EXPECT_EQ(args.required<std::int64_t>("saleId").error(),
              R"(invalid args `saleId` for command `delete_sale`: invalid type: string "5", expected i64)");
    EXPECT_EQ(args.optional<std::uint16_t>("port").error(),
              "invalid args `port` for command `delete_sale`: invalid value: integer `70000`, expected u16");
    EXPECT_EQ(args.required<Range>("range").error(),
              "invalid args `range` for command `delete_sale`: missing field `to`");
}

TEST(CommandArgsTest, ReadsGivenValuesAndIgnoresOtherKeys)
{
    CommandArgs const args { "list_sales",
                             Json::parse(R"({"saleId": 5, "note": null, "range": [1, 2], "ignored": {"x": []}})") };

    EXPECT_EQ(args.command_name(), "list_sales");
    EXPECT_EQ(args.required<std::int64_t>("saleId").value(), 5);
    EXPECT_EQ(args.optional<std::int64_t>("saleId").value(), 5);
    // For an optional value a null and an absent key give the same result, an empty optional and
    // no error.
    EXPECT_EQ(args.optional<std::string>("note").value(), std::nullopt);
    EXPECT_EQ(args.optional<std::string>("absent").value(), std::nullopt);
    auto const range = args.required<Range>("range");
    ASSERT_TRUE(range.has_value()) << range.error();
    // The range came as [1, 2], so the second element has landed in to.
    EXPECT_EQ(range->to, 2);
}

TEST(CommandArgsTest, RequiredNullIsAWrongValueNotAMissingKey)
{
    // The null that optional reads as no value is an error here, and the text speaks of the type,
    // not of a missing key.
    CommandArgs const args { "delete_sale", Json { { "saleId", nullptr } } };

    EXPECT_EQ(args.required<std::int64_t>("saleId").error(),
              "invalid args `saleId` for command `delete_sale`: invalid type: null, expected i64");
}

} // namespace
} // namespace quorbel::commands
