#include "support/lan_route_test.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorbel {
namespace {

using Verb = testing::http::verb;

class TemperatureRoutesTest : public testing::LanRouteTest { };

TEST_F(TemperatureRoutesTest, ReadingsAndIncidents)
{
    auto const unit = std::to_string(add_fridge());
    auto const reading = R"({"id":0,"storage_unit_id":)" + unit
        + R"(,"recorded_by_user_id":1,"recorded_at":"2026-03-02T08:00","temperature":-18.5)";
    auto const incident = R"({"reporting_type":0,"date":"2026-03-02T09:00","operator_id":1,"origin_storage_id":)" + unit
        + R"(,"detected_temperature":9,"corrective_actions":"other_action",)" + R"("transfers":[],"wastes":[]})";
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
    EXPECT_EQ(audit("temperature_incidents"), (std::vector<std::string> { "DELETE 1 1" }));
}

} // namespace
} // namespace quorbel
