/*
 * Asks for records with id 99, which no row has, and compares the refusals of the desktop command
 * and, where a case gives a route, of the LAN. The loop makes the desktop call, requires it to
 * fail, compares its error as a whole and only then runs the route.
 */
#include "support/route_test.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorbel {
namespace {

using commands::Json;
using Verb = testing::http::verb;

constexpr char const* kDatabaseText = "Si è verificato un errore di lettura nella base di dati";

// Builds the object form of a refusal. The sale read answers a bare string instead, so its case
// uses Json directly.
Json message(std::string const& text) { return { { "message", text } }; }

using NotFoundTest = testing::RouteTest;

// What each door answers for a record that is not there: a write aimed at
// it and the reads that say so are NotFound, every other read by id fails
// as a database read.
TEST_F(NotFoundTest, EachDoorAnswersAMissingRecordByItsShape)
{
    login_as_owner();
    // An empty `lan` limits the case to the desktop.
    struct Case {
        char const* label;
        char const* command;
        Json arguments;
        Json desktop;
        std::optional<testing::RouteCase> lan;
    };
    // The record is filled in completely, so the id is the thing that fails. The LAN case sends
    // the same record as text.
    Json const missing_menu { { "id", 99 },
                              { "name", "Pranzo" },
                              { "menu_type", "carta" },
                              { "description", nullptr },
                              { "notes", nullptr },
                              { "valid_from", nullptr },
                              { "valid_to", nullptr },
                              { "active", 1 },
                              { "items", Json::array() } };
    // Over the LAN both kinds of failure have status 500 and differ only in the text, "Record not
    // found" or "Database error".
    std::vector<Case> const cases {
        { "sale read by its id",
          "get_sale_by_id",
          { { "saleId", 99 } },
          Json("Record non trovato"),
          testing::RouteCase { Verb::get, "/api/sales/99", "", 500, "Record not found" } },
        { "label of a lot read by its id",
          "get_label_data",
          { { "lotId", 99 } },
          message(kDatabaseText),
          testing::RouteCase { Verb::get, "/api/own-foods/labels/99", "", 500, "Database error" } },
        { "menu read by its id", "get_menu_by_id", { { "menuId", 99 } }, message(kDatabaseText), std::nullopt },
        { "menu update",
          "update_menu",
          { { "menu", missing_menu } },
          message("Record non trovato"),
          testing::RouteCase { Verb::put, "/api/gastronomy/menus", missing_menu.dump(), 500, "Record not found" } },
        { "issue category update",
          "update_issue_category",
          { { "category", { { "id", 99 }, { "code", "ZZ" }, { "name", "Nuova" }, { "active", 1 } } } },
          message("Record non trovato"),
          std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        auto const answer = call(c.command, c.arguments);
        // error() may be read only from a failed call, so an unexpected success ends the test
        // here.
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), c.desktop);
        if (c.lan)
            run({ *c.lan });
    }
}

} // namespace
} // namespace quorbel
