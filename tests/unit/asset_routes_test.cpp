/*
 * Plays long scripts of HTTP requests against the routes for the asset records, each row giving a
 * verb, path, body, expected status and expected reply text. The rows of a script depend on each
 * other: a record created early gets the id that later rows change, link to and delete, so adding
 * or moving a request can shift what follows. Some expected texts are only the opening of the
 * reply, such as an object cut off after its id. After a script the tests compare the audit rows
 * of the tables with the changes that succeeded, which shows that refused requests left none.
 */
#include "support/lan_route_test.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorbel {
namespace {

using testing::Headers;
using testing::HttpsClient;
using Verb = testing::http::verb;
using Field = testing::http::field;

// The REST routes of storage, equipment, maintenance and sanitization.
class AssetRoutesTest : public testing::LanRouteTest { };

// Follows one storage type and two units. The type can't be deleted while a unit names it: the
// first delete of type 1 is refused, and the same request succeeds once units 2 and 1 are gone.
TEST_F(AssetRoutesTest, StorageTypesAndUnits)
{
    // Left open after its last comma, so that a request adds its own remaining fields and the
    // closing brace. The limits 0 and 4 come back from the list as 0.0 and 4.0.
    std::string const fr1 = R"({"code":"FR1","name":"Frigo uno","min_temperature":0,"max_temperature":4,)";
    // Names are trimmed before they are stored: " Frigo " becomes "Frigo", so posting "Frigo"
    // again is refused as a duplicate. Well-formed JSON that lacks a field answers 422 and broken
    // JSON 400, while a broken rule or an unknown id answers 500. A PUT of a unit with id 0
    // creates one, here unit 2, whereas id 77 is not found.
    expect_replies({
        { Verb::get, "/api/storage-units", {}, 401, "Accesso non autorizzato", false },
        { Verb::get, "/api/storage-types", {}, 200, "[]" },
        { Verb::post, "/api/storage-types", R"({"name":" Frigo ","extra":1})", 200, R"({"id":1,"name":"Frigo"})" },
        { Verb::post, "/api/storage-types", R"({"name":"Frigo"})", 500,
          "Validation error: Tipologia già esistente. Scegli un nome diverso." },
        { Verb::post, "/api/storage-types", R"({})", 422, "Failed to deserialize the JSON body into the target type" },
        { Verb::post, "/api/storage-types", R"({"name":)", 400, "Failed to parse the request body as JSON" },
        { Verb::put, "/api/storage-types/1", R"({"name":"Frigorifero"})", 200, R"({"id":1,"name":"Frigorifero"})" },
        { Verb::put, "/api/storage-types/99", R"({"name":"Altro"})", 500, "Record not found" },
        { Verb::post, "/api/storage-units", R"({"code":"FR1","name":"Frigo uno"})", 500,
          "Validation error: Seleziona almeno una tipologia di storage" },
        { Verb::post, "/api/storage-units", fr1 + R"("storage_types":[1]})", 200,
          "Dispositivo inserito correttamente" },
        { Verb::put, "/api/storage-units/1", fr1 + R"("room_location":"Cucina","storage_types":[1]})", 200,
          "Dispositivo aggiornato correttamente" },
        { Verb::put, "/api/storage-units/0", R"({"code":"FR2","name":"Vetrina","storage_types":[1]})", 200,
          "Dispositivo inserito correttamente" },
        { Verb::put, "/api/storage-units/77", R"({"code":"FR7","name":"Fantasma","storage_types":[1]})", 500,
          "Record not found" },
        { Verb::get,
          "/api/storage-units",
          {},
          200,
          R"([{"id":1,"code":"FR1","name":"Frigo uno","room_location":"Cucina","min_temperature":0.0,)"
          R"("max_temperature":4.0,"storage_types":[{"id":1,"name":"Frigorifero"}],"created_by":1},)" },
        { Verb::delete_,
          "/api/storage-types/1",
          {},
          500,
          "Validation error: Impossibile eliminare: la tipologia è associata a uno o più dispositivi di "
          "conservazione." },
        { Verb::delete_, "/api/storage-units/2", {}, 200, "Dispositivo eliminato correttamente" },
        { Verb::delete_, "/api/storage-units/abc", {}, 400, "Invalid URL: " },
        { Verb::delete_, "/api/storage-units/1", {}, 200, "Dispositivo eliminato correttamente" },
        { Verb::delete_, "/api/storage-types/1", {}, 200, "Tipologia eliminata" },
        { Verb::delete_, "/api/storage-types/1", {}, 500, "Record not found" },
    });
    // The middle number is the unit's id. The PUT to id 0 is journalled as INSERT 2, while the
    // refused POST, the PUT to 77 and the delete of abc add nothing.
    EXPECT_EQ(audit("storage_units"),
              (std::vector<std::string> { "INSERT 1 1", "UPDATE 1 1", "INSERT 2 1", "DELETE 2 1", "DELETE 1 1" }));
}

// Takes one oven through creation, change and deletion, then attaches maintenance plans and log
// entries to it. These are posted after equipment 1 was deleted and still show its code F1 and
// name Forno, so a deletion must leave that data readable.
TEST_F(AssetRoutesTest, EquipmentAndMaintenance)
{
    // Bare fields without braces, so the same text serves a creation, wrapped in braces, and an
    // update, placed after the id.
    std::string const oven = R"("code":"F1","name":"Forno","equipment_type":"oven")";
    // The interval is left out because the requests vary it: 0 breaks a rule and answers 500, its
    // absence fails the decoding with 422, and 30 is accepted.
    std::string const plan = R"("equipment_id":1,"maintenance_type":"preventive")";
    // The spaces around Guarnizione are there to be trimmed: the reply to the POST shows the
    // description without them.
    std::string const entry = R"("equipment_id":1,"maintenance_type":"corrective","description":" Guarnizione ",)"
                              R"("performed_at":"2026-03-01")";
    // Authorization comes before the reading of the path's id: the first request answers 401
    // although abc is no number. The field active must be a number, so true answers 422, and
    // text/plain answers 415 although the same JSON was accepted just above. Deleting plan 1 twice
    // succeeds both times and the list still opens with it, while a log entry deleted twice is not
    // found the second time.
    expect_replies({
        { Verb::delete_, "/api/equipment/abc", {}, 401, "Accesso non autorizzato", false },
        { Verb::get, "/api/equipment", {}, 200, "[]" },
        { Verb::post, "/api/equipment", "{" + oven + "}", 200,
          R"({"id":1,"code":"F1","name":"Forno","equipment_type":"oven",)" },
        { Verb::post, "/api/equipment", R"({"code":"F","name":"Forno","equipment_type":"oven"})", 500,
          "Validation error: Il codice dell'attrezzatura deve essere di almeno 2 caratteri" },
        // The row changed is the body's id, whatever the path says.
        { Verb::put, "/api/equipment/999", R"({"id":1,)" + oven + R"(,"active":0})", 200, R"({"id":1,)" },
        { Verb::put, "/api/equipment/abc", R"({"id":1,)" + oven + R"(,"active":1})", 200, R"({"id":1,)" },
        { Verb::put, "/api/equipment/1", R"({"id":1,)" + oven + R"(,"active":true})", 422,
          "Failed to deserialize the JSON body into the target type" },
        { Verb::put, "/api/equipment/1", R"({"id":1,)" + oven + R"(,"active":1})", 415,
          "Expected request with `Content-Type: application/json`", true, "text/plain" },
        { Verb::delete_, "/api/equipment/1", {}, 200, "Attrezzatura eliminata" },
        { Verb::delete_, "/api/equipment/9", {}, 500, "Record not found" },

        { Verb::post, "/api/maintenance-plans", "{" + plan + R"(,"interval_days":0})", 500,
          "Validation error: L'intervallo in giorni deve essere maggiore di zero" },
        { Verb::post, "/api/maintenance-plans", "{" + plan + "}", 422, "Failed to deserialize the JSON body" },
        { Verb::post, "/api/maintenance-plans", "{" + plan + R"(,"interval_days":30})", 200,
          R"({"id":1,"equipment_id":1,"equipment_code":"F1","equipment_name":"Forno",)" },
        { Verb::put, "/api/maintenance-plans/3", R"({"id":1,)" + plan + R"(,"interval_days":60,"active":1})", 200,
          R"({"id":1,)" },
        { Verb::put, "/api/maintenance-plans/1", R"({"id":7,)" + plan + R"(,"interval_days":60,"active":1})", 500,
          "Record not found" },
        { Verb::delete_, "/api/maintenance-plans/1", {}, 200, "Piano eliminato" },
        { Verb::delete_, "/api/maintenance-plans/1", {}, 200, "Piano eliminato" },
        { Verb::delete_, "/api/maintenance-plans/x", {}, 400, "Invalid URL: " },
        { Verb::get, "/api/maintenance-plans", {}, 200, R"([{"id":1,)" },

        { Verb::get, "/api/maintenance-logs", {}, 200, "[]" },
        { Verb::post, "/api/maintenance-logs",
          R"({"maintenance_type":"corrective","description":"x","performed_at":"2026-03-01"})", 500,
          "Validation error: La manutenzione deve riferirsi a un'attrezzatura o a un'unità di conservazione" },
        { Verb::post, "/api/maintenance-logs", "{" + entry + R"(,"next_due_date":"2026-09-01"})", 200,
          R"({"id":1,"equipment_id":1,"equipment_code":"F1","equipment_name":"Forno","storage_unit_id":null,)"
          R"("storage_name":null,"maintenance_type":"corrective","description":"Guarnizione",)" },
        { Verb::put, "/api/maintenance-logs/5", R"({"id":1,)" + entry + "}", 200, R"({"id":1,)" },
        { Verb::delete_, "/api/maintenance-logs/1", {}, 200, "Voce eliminata" },
        { Verb::delete_, "/api/maintenance-logs/1", {}, 500, "Record not found" },
    });
    // The two UPDATE rows stand for the PUTs to 999 and abc, both of which changed row 1.
    EXPECT_EQ(audit("equipment"),
              (std::vector<std::string> { "INSERT 1 1", "UPDATE 1 1", "UPDATE 1 1", "DELETE 1 1" }));
    // One insert, one update and two deletions make four, since the repeated delete that answered
    // 200 is journalled as well.
    EXPECT_EQ(audit("maintenance_plans").size(), 4U);
    // The second delete answered that the record was not found, so a single DELETE stands here.
    EXPECT_EQ(audit("maintenance_logs"), (std::vector<std::string> { "INSERT 1 1", "UPDATE 1 1", "DELETE 1 1" }));
}

// In these routes an id of 0 in the body creates a record, a known id changes it, and an unknown
// one such as 9 or 12 is refused.
TEST_F(AssetRoutesTest, SanitizationPlansAndLogs)
{
    std::string const plan = R"("name":"Forno","equipment_id":1,"sanitization_type":"daily","active":1)";
    // Leaves out verified_by and the issues, so that requests can combine it with them. A
    // verified_by without an outcome is refused with 500.
    std::string const entry = R"("equipment_id":1,"sanitization_type":"weekly","performed_by":1,)"
                              R"("performed_at":"2026-03-01")";
    // Issue type 1 is the one inserted by the SQL below.
    std::string const issues = R"("issues":[{"issue_type_id":1,"description":"Residui","resolved":0}])";
    sql("INSERT INTO issue_categories (code, name, created_by) VALUES ('IG', 'Igiene', 1)");
    // Refers to category 1, inserted just above, so the two statements must stay in this order and
    // ahead of the requests.
    sql("INSERT INTO issue_types (issue_category_id, code, name, created_by) VALUES (1, 'RS', 'Residui', 1)");
    // The equipment comes first because the plans and entries name equipment 1. A repeated id
    // field is refused rather than one of the two values being taken. Entry 1 is created with one
    // issue, changed through the path of 5 and deleted; entry 2 comes from a PUT with id 0 and an
    // empty list of issues, so the final list opens with it.
    expect_replies({
        { Verb::post, "/api/equipment", R"({"code":"F1","name":"Forno","equipment_type":"oven"})", 200, R"({"id":1,)" },
        { Verb::get, "/api/sanitization-plans", {}, 401, "Accesso non autorizzato", false },
        { Verb::get, "/api/sanitization-plans", {}, 200, "[]" },
        { Verb::post, "/api/sanitization-plans", R"({"id":0,)" + plan + R"(,"interval_days":0})", 500,
          "Validation error: L'intervallo in giorni deve essere maggiore di zero" },
        { Verb::post, "/api/sanitization-plans", R"({"id":0,)" + plan + "}", 422,
          "Failed to deserialize the JSON body" },
        { Verb::post, "/api/sanitization-plans", R"({"id":0,"id":0,)" + plan + R"(,"interval_days":1})", 422,
          "Failed to deserialize the JSON body into the target type: duplicate field `id`" },
        { Verb::post, "/api/sanitization-plans", R"({"id":0,)" + plan + R"(,"interval_days":1})", 200,
          R"({"id":1,"name":"Forno","storage_unit_id":null,"storage_name":null,"equipment_id":1,)"
          R"("equipment_name":"Forno","area":null,"sanitization_type":"daily","interval_days":1,)" },
        // The body's id chooses, whatever the method and the path say.
        { Verb::post, "/api/sanitization-plans", R"({"id":1,)" + plan + R"(,"interval_days":7})", 200, R"({"id":1,)" },
        { Verb::put, "/api/sanitization-plans/1", R"({"id":0,)" + plan + R"(,"interval_days":2})", 200, R"({"id":2,)" },
        { Verb::put, "/api/sanitization-plans/1", R"({"id":9,)" + plan + R"(,"interval_days":2})", 500,
          "Record not found" },
        { Verb::delete_, "/api/sanitization-plans/2", {}, 200, "Piano eliminato" },
        { Verb::delete_, "/api/sanitization-plans/x", {}, 400, "Invalid URL: " },
        { Verb::get, "/api/sanitization-plans", {}, 200, R"([{"id":1,)" },

        { Verb::get, "/api/sanitization-logs", {}, 200, "[]" },
        { Verb::post, "/api/sanitization-logs", R"({"id":0,)" + entry + R"(,"verified_by":1,)" + issues + "}", 500,
          "Validation error: Se la sanificazione è stata verificata indica anche l'esito (conforme/non conforme)." },
        { Verb::post, "/api/sanitization-logs", "{" + entry + "," + issues + "}", 422,
          "Failed to deserialize the JSON body" },
        { Verb::post, "/api/sanitization-logs", R"({"id":0,)" + entry + "," + issues + "}", 200,
          R"({"id":1,"sanitization_plan_id":null,"plan_name":null,"storage_unit_id":null,"storage_name":null,)"
          R"("equipment_id":1,"equipment_name":"Forno","area":null,"sanitization_type":"weekly",)" },
        { Verb::put, "/api/sanitization-logs/5", R"({"id":1,)" + entry + "," + issues + "}", 200, R"({"id":1,)" },
        { Verb::post, "/api/sanitization-logs", R"({"id":12,)" + entry + "," + issues + "}", 500, "Record not found" },
        { Verb::put, "/api/sanitization-logs/1", R"({"id":0,)" + entry + R"(,"issues":[]})", 200, R"({"id":2,)" },
        { Verb::delete_, "/api/sanitization-logs/1", {}, 200, "Voce eliminata" },
        { Verb::delete_, "/api/sanitization-logs/1", {}, 500, "Record not found" },
        { Verb::get, "/api/sanitization-logs", {}, 200, R"([{"id":2,)" },
    });
    // INSERT 2 comes from a PUT with id 0 and UPDATE 1 from a POST with id 1: the journal follows
    // what was done, not the HTTP method.
    EXPECT_EQ(audit("sanitization_plans"),
              (std::vector<std::string> { "INSERT 1 1", "UPDATE 1 1", "INSERT 2 1", "DELETE 2 1" }));
    EXPECT_EQ(audit("sanitization_logs"),
              (std::vector<std::string> { "INSERT 1 1", "UPDATE 1 1", "INSERT 2 1", "DELETE 1 1" }));
    // Entry 1 carried the only stored issue and entry 2 has none, so zero shows that deleting an
    // entry takes its issues with it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sanitization_issues"), 0);
}

} // namespace
} // namespace quorbel
