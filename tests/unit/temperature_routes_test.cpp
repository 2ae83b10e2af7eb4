/*
 * Exercises temperature readings and incidents through the LAN's HTTPS routes, from the token
 * check through saving, listing, searching and correcting to deletion. One test sends a single
 * ordered list of requests that share one database, so a reply depends on the requests before it.
 * The other writes rows straight into the tables and runs each search twice, as a desktop command
 * and as a GET request, and demands the same counts from both.
 */
#include "support/lan_route_test.hpp"

#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quorbel {
namespace {

using Verb = testing::http::verb;

class TemperatureRoutesTest : public testing::LanRouteTest {
protected:
    // How many rows, and how many counted, a window of the list holds for
    // the search at the desktop, and the same over the LAN.
    std::pair<std::string, std::string> found(std::string const& command, std::string const& route,
                                              std::string const& search)
    {
        // The limit of 50 exceeds the rows inserted here, so every match falls into the first
        // window.
        auto const desktop = call(command, { { "limit", 50 }, { "search", search } });
        EXPECT_TRUE(desktop) << command << " " << search;
        // Searches carry spaces, brackets, question marks and non-ASCII letters. Everything
        // outside the unreserved set is percent-encoded, so that the server gets the text back
        // whole.
        auto const reply = testing::HttpsClient(m_port).get(
            route + "?limit=50&search=" + boost::urls::encode(search, boost::urls::unreserved_chars), m_token);
        EXPECT_TRUE(reply && reply->status == 200) << route << " " << search;
        // Missing keys fall back to no rows and a total of -1, giving "0 of -1", which cannot be
        // mistaken for a real empty answer, "0 of 0".
        auto const seen = [](commands::Json const& answer) {
            return std::to_string(answer.value("rows", commands::Json::array()).size()) + " of "
                + answer.value("total", commands::Json(-1)).dump();
        };
        // A door that gave no answer yields an empty string, which matches no expected count, so
        // the caller's comparison fails as well.
        return { desktop ? seen(*desktop) : "", reply ? seen(commands::Json::parse(reply->body)) : "" };
    }
};

TEST_F(TemperatureRoutesTest, ReadingsAndIncidents)
{
    // The replies below spell out unit 1 and code FR1, so this must be the first unit in the
    // database.
    auto const unit = std::to_string(add_fridge());
    // The closing brace is left off so that a request can either close the object or first append
    // a second temperature key, which must be refused with 422 as a duplicate.
    auto const reading = R"({"id":0,"storage_unit_id":)" + unit
        + R"(,"recorded_by_user_id":1,"recorded_at":"2026-03-02T08:00","temperature":-18.5)";
    auto const incident = R"({"reporting_type":0,"date":"2026-03-02T09:00","operator_id":1,"origin_storage_id":)" + unit
        + R"(,"detected_temperature":9,"corrective_actions":"other_action",)" + R"("transfers":[],"wastes":[]})";
    // The order matters: the POST creates reading 1, the lists then find it, the first DELETE
    // removes it and the second gets "Record not found". The incident goes through similar steps.
    // An expected text may be just the start of a reply, as in the lists that break off in
    // mid-object. The encoded searches read "frigo uno [min" and "02/03/2026, 09".
    expect_replies({
        { Verb::get, "/api/temperatures", {}, 401, "Accesso non autorizzato", false },
        { Verb::get, "/api/temperatures", {}, 200, "[]" },
        { Verb::post, "/api/temperatures", reading + "}", 200, "Dati salvati correttamente" },
        { Verb::post, "/api/temperatures", reading + R"(,"temperature":4})", 422, "" },
        { Verb::post, "/api/temperatures",
          R"({"id":0,"storage_unit_id":1,"recorded_by_user_id":2,"recorded_at":"2026-03-02T08:00","temperature":4})",
          500, "Unauthorized" },
        { Verb::get, "/api/temperatures", {}, 200, R"([{"id":1,"storage_unit_id":1,"storage_code":"FR1",)" },
        { Verb::get,
          "/api/temperatures?offset=0&limit=1&search=frigo%20uno%20%5Bmin",
          {},
          200,
          R"({"rows":[{"id":1,"storage_unit_id":1,"storage_code":"FR1",)" },
        { Verb::get, "/api/temperatures?limit=1&search=nothing", {}, 200, R"({"rows":[],"total":0})" },
        { Verb::delete_, "/api/temperatures/1", {}, 200, "Dati eliminati correttamente" },
        { Verb::delete_, "/api/temperatures/1", {}, 500, "Record not found" },
        { Verb::delete_, "/api/temperatures/x", {}, 400, "Invalid URL: " },
        { Verb::get, "/api/temperature-incidents", {}, 200, "[]" },
        { Verb::post, "/api/temperature-incidents", incident, 200, "Dati inseriti correttamente" },
        { Verb::post, "/api/temperature-incidents", R"({"reporting_type":0})", 422, "" },
        { Verb::get,
          "/api/temperature-incidents",
          {},
          200,
          R"([{"id":1,"detected_at":"2026-03-02T09:00","resolved_at":")" },
        { Verb::get,
          "/api/temperature-incidents?limit=5&search=02%2F03%2F2026%2C%2009",
          {},
          200,
          R"({"rows":[{"id":1,"detected_at":"2026-03-02T09:00","resolved_at":")" },
        { Verb::get,
          "/api/temperature-incidents?limit=many",
          {},
          400,
          "Failed to deserialize query string: invalid digit found in string" },
        { Verb::put, "/api/temperature-incidents",
          R"({"id":1,"detected_temperature":8,"corrective_action":"transfer_food_action"})", 500,
          "Validation error: Non puoi impostare 'Trasferisci o elimina gli alimenti'" },
        { Verb::put, "/api/temperature-incidents", R"({"id":1,"detected_temperature":8,"corrective_action":"x"})", 200,
          "Anomalia aggiornata correttamente (id 1)" },
        { Verb::delete_, "/api/temperature-incidents/1", {}, 200, "Anomalia eliminata e inventario ripristinato" },
        { Verb::delete_, "/api/temperature-incidents/1", {}, 500, "Record not found" },
    });
    // The one entry is the deletion, as action, record id and user id; saving and correcting the
    // incident leave no audit row under this table name.
    EXPECT_EQ(audit("temperature_incidents"), (std::vector<std::string> { "DELETE 1 1" }));
}

// Each cell of a reading's or an incident's row is searched as the row shows
// it, text spanning its parts included, and nothing the row does not show
// (the stored time, the unit's code beside a reading, notes, descriptions,
// actions), at both doors. The second reading's unit and recorder no longer
// exist: its row shows "?" for both.
TEST_F(TemperatureRoutesTest, ListsAreSearchedByWhatTheirRowsShow)
{
    // The second reading points at unit 99 and user 42, which have no rows. The words in the notes
    // and the description occur in no displayed cell, so a hit on them would show that a hidden
    // column is searched.
    sql("UPDATE users SET first_name = 'Àngela', last_name = 'Verdi' WHERE id = 1;"
        "INSERT INTO storage_units (id, code, name, min_temperature, max_temperature, created_by) "
        "VALUES (50, 'CX1', 'Cella Prova', 0, 4, 1);"
        "INSERT INTO temperature_logs (storage_unit_id, recorded_by_user_id, recorded_at, temperature, notes) "
        "VALUES (50, 1, '2026-12-17T08:30', 4.5, 'porta aperta'), (99, 42, '2026-12-18T09:00', -18.25, NULL);"
        "INSERT INTO temperature_incidents (storage_unit_id, detected_at, detected_temperature, description, "
        "corrective_action, responsible_user_id) "
        "VALUES (50, '2026-11-05 10:15:00', 7.25, 'Porta aperta', 'other_action', 1)");
    struct Case {
        std::string command;
        std::string route;
        std::string search;
        std::string rows;
    };
    // "°C]" finds both readings because the limits are displayed even when the unit is gone, with
    // the numbers left empty. "a prova [min: 0°C - max: 4°C]" starts inside the unit's name and
    // runs on into its limits. The two spellings of Àngela check that case is ignored beyond ASCII
    // too.
    std::vector<Case> const cases {
        { "get_temperatures", "/api/temperatures", "17/12/2026, 08:30", "1 of 1" },
        { "get_temperatures", "/api/temperatures", "2026-12-17", "0 of 0" },
        { "get_temperatures", "/api/temperatures", "T08", "0 of 0" },
        { "get_temperatures", "/api/temperatures", "4.5 °C", "1 of 1" },
        { "get_temperatures", "/api/temperatures", "-18.25 °C", "1 of 1" },
        { "get_temperatures", "/api/temperatures", "a prova [min: 0°C - max: 4°C]", "1 of 1" },
        { "get_temperatures", "/api/temperatures", "°C]", "2 of 2" },
        { "get_temperatures", "/api/temperatures", "? [min: °C - max: °C]", "1 of 1" },
        { "get_temperatures", "/api/temperatures", "?", "1 of 1" },
        { "get_temperatures", "/api/temperatures", "àngela verdi", "1 of 1" },
        { "get_temperatures", "/api/temperatures", "CX1", "0 of 0" },
        { "get_temperatures", "/api/temperatures", "porta", "0 of 0" },
        { "get_temperature_incidents", "/api/temperature-incidents", "05/11/2026, 10:15", "1 of 1" },
        { "get_temperature_incidents", "/api/temperature-incidents", "2026-11-05", "0 of 0" },
        { "get_temperature_incidents", "/api/temperature-incidents", "10:15:00", "0 of 0" },
        { "get_temperature_incidents", "/api/temperature-incidents", "7.25 °C", "1 of 1" },
        { "get_temperature_incidents", "/api/temperature-incidents", "cella prova [cx1]", "1 of 1" },
        { "get_temperature_incidents", "/api/temperature-incidents", "a [c", "1 of 1" },
        { "get_temperature_incidents", "/api/temperature-incidents", "ÀNGELA VERDI", "1 of 1" },
        { "get_temperature_incidents", "/api/temperature-incidents", "porta", "0 of 0" },
        { "get_temperature_incidents", "/api/temperature-incidents", "other", "0 of 0" },
    };
    // The same expected text stands on both sides of the pair, so a case passes only when desktop
    // and LAN both give it.
    for (auto const& [command, route, search, rows] : cases)
        EXPECT_EQ(found(command, route, search), std::make_pair(rows, rows)) << command << " \"" << search << "\"";
}

} // namespace
} // namespace quorbel
