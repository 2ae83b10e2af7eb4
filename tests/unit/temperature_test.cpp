/*
 * Runs temperature readings and incidents through their commands and checks the effect in the
 * database. A reading is one row that is saved, corrected, listed in windows and deleted, with an
 * audit row for each change. An incident also acts on stock: it closes lot placements, opens new
 * ones in other units or writes waste movements, and deleting it must reverse exactly that. The
 * fixture builds the payloads and dumps the affected tables to text, so a test can compare the
 * state before and after a command. The last class runs on the same fixture with the LAN routes
 * added.
 */
#include "db/pool.hpp"
#include "repositories/inventory_repository.hpp"
#include "support/lan_route_test.hpp"
#include "support/lot_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorbel {
namespace {

using commands::Json;
namespace inventory = inventory_repository;

// It has minute precision and is the default date of an incident, so two incidents saved with it
// share the same minute.
constexpr char const* kDate = "2026-03-02T08:15";

class TemperatureTest : public testing::LotFixture {
protected:
    void SetUp() override
    {
        // The base must be set up first, because the units are created through commands that need
        // what it prepares.
        LotFixture::SetUp();
        m_fridge = add_fridge();
        m_freezer = add_unit("FZ1", "Freezer");
        m_cold_room = add_unit("CR1", "Cella");
    }

    // Creates the unit through the command, where id 0 means a new record, and then looks its id
    // up by code, so the code must be unique among the units. Units made here have the limits -22
    // and -18, which the readings list displays and searches.
    std::int64_t add_unit(std::string const& code, std::string const& name)
    {
        ok("save_storage_unit",
           { { "data",
               { { "id", 0 },
                 { "code", code },
                 { "name", name },
                 { "min_temperature", -22 },
                 { "max_temperature", -18 },
                 { "storage_types", { scalar("SELECT id FROM storage_types") } },
                 { "created_by", 0 } } } });
        return scalar("SELECT id FROM storage_units WHERE code = '" + code + "'");
    }

    // Writes the row directly, so nothing compares the quantity with what the lot holds; one test
    // places 3.5 of a lot of 2 this way. The placement stays open, since no end date is given.
    std::int64_t place(std::int64_t lot, std::int64_t unit, double quantity)
    {
        return insert("INSERT INTO lot_storage (lot_id, storage_unit_id, quantity, start_date) VALUES ("
                      + std::to_string(lot) + ", " + std::to_string(unit) + ", " + std::to_string(quantity)
                      + ", '2026-03-01')");
    }

    // The default record asks for stock to be moved or discarded and starts in the fridge. A test
    // that needs another action, operator or origin overwrites that key in the returned object.
    Json incident(Json transfers, Json wastes, std::string date = kDate) const
    {
        return Json { { "reporting_type", 2 },
                      { "date", std::move(date) },
                      { "operator_id", m_user },
                      { "origin_storage_id", m_fridge },
                      { "detected_temperature", 9.0 },
                      { "corrective_actions", "transfer_food_action" },
                      { "transfers", std::move(transfers) },
                      { "wastes", std::move(wastes) } };
    }

    // One placement may appear in several moves; their quantities must add up to the quantity of
    // the placement.
    static Json move(std::int64_t placement, double quantity, std::int64_t to)
    {
        return Json { { "lot_storage_id", placement }, { "quantity", quantity }, { "to_device", to } };
    }

    // A discard carries no quantity: it takes the whole placement, and the amount wasted is worked
    // out when the incident is saved.
    static Json waste(std::int64_t placement) { return Json { { "lot_storage_id", placement } }; }

    Json save(Json record) { return ok("save_temperature_incident", { { "data", std::move(record) } }); }

    // Returns -1 when the repository gives no balance, a value that no test expects, so that case
    // cannot pass for an empty lot.
    double balance(std::int64_t lot) const
    {
        auto connection = pool().acquire();
        return inventory::get_lot_balance(**connection, lot).value_or(-1);
    }

    // "id:unit:quantity:start>end" of every placement, in id order.
    std::string placements() const
    {
        return query_text("SELECT group_concat(id || ':' || storage_unit_id || ':' || quantity || ':' || start_date "
                          "|| '>' || IFNULL(end_date, 'open'), ' ') FROM (SELECT * FROM lot_storage ORDER BY id)");
    }

    // Every table an incident writes, dumped.
    std::string everything() const
    {
        // Placements and movements are dumped row by row, the other tables as counts. The audit
        // count must stay last: the deletion test cuts it off at the final '|' to compare
        // everything else.
        return placements() + "|"
            + query_text("SELECT group_concat(lot_id || ' ' || movement_type || ' ' || quantity || ' ' || "
                         "origin_kind || ' ' || origin_id, '; ') FROM inventory_movements")
            + "|" + query_text("SELECT COUNT(*) FROM temperature_incidents") + "|"
            + query_text("SELECT COUNT(*) FROM temperature_incident_lots") + "|"
            + query_text("SELECT COUNT(*) FROM temperature_incident_placements") + "|"
            + query_text("SELECT COUNT(*) FROM audit_logs");
    }

    // This is the incident just saved only as long as no other has been added after it, so tests
    // read it right after save().
    std::int64_t last_incident() const { return scalar("SELECT MAX(id) FROM temperature_incidents"); }

    // The fridge comes from add_fridge() and is displayed without limits; the other two units
    // share the limits set in add_unit(). The searches below rely on that difference.
    std::int64_t m_fridge {};
    std::int64_t m_freezer {};
    std::int64_t m_cold_room {};
};

TEST_F(TemperatureTest, ReadingsAreSavedCorrectedListedAndDeletedWithTheirAuditRows)
{
    EXPECT_EQ(ok("get_temperatures"), Json::array());
    // The object is reused through the test: with id 0 it is inserted, and with an existing id the
    // same command updates that row.
    auto reading = Json { { "id", 0 },
                          { "storage_unit_id", m_freezer },
                          { "recorded_by_user_id", m_user },
                          { "recorded_at", "2026-03-02T08:00" },
                          { "temperature", -18.5 } };
    EXPECT_EQ(ok("insert_temperature", { { "data", reading } }), "Dati salvati correttamente");
    auto const id = scalar("SELECT MAX(id) FROM temperature_logs");

    reading["id"] = id;
    reading["temperature"] = 4;
    reading["notes"] = "porta aperta";
    EXPECT_EQ(ok("insert_temperature", { { "data", reading } }), "Dati aggiornati correttamente");
    auto const list = ok("get_temperatures");
    ASSERT_EQ(list.size(), 1U);
    // Name, type and limits are not part of the reading that was sent; the list adds them from the
    // unit.
    EXPECT_EQ(list[0]["storage_name"], "Freezer");
    EXPECT_EQ(list[0]["storage_type"], "Frigo");
    EXPECT_EQ(list[0]["storage_min_temperature"], -22.0);
    EXPECT_EQ(list[0]["temperature"], 4.0);
    EXPECT_EQ(list[0]["notes"], "porta aperta");
    EXPECT_EQ(list[0]["recorded_at"], "2026-03-02T08:00");

    // An unknown id is refused, not turned into an insert.
    reading["id"] = 999;
    EXPECT_EQ(refused("insert_temperature", { { "data", reading } }), "Record non trovato");
    EXPECT_EQ(ok("remove_temperature", { { "id", id } }), "Dati eliminati correttamente");
    EXPECT_EQ(refused("remove_temperature", { { "id", id } }), "Record non trovato");
    // Five writes were tried and two refused, so exactly three audit rows are expected, in the
    // order of the successful writes.
    auto const audited = std::to_string(id) + " " + std::to_string(m_user);
    EXPECT_EQ(audit("temperature_logs"),
              (std::vector<std::string> { "INSERT " + audited, "UPDATE " + audited, "DELETE " + audited }));
}

// The ids listed in a window's rows, in their order.
std::vector<std::int64_t> listed_ids(Json const& answer)
{
    std::vector<std::int64_t> ids;
    // Needs a windowed answer, an object with "rows"; without a limit the command returns a plain
    // array instead.
    for (auto const& row : answer["rows"])
        ids.push_back(row["id"]);
    return ids;
}

using Ids = std::vector<std::int64_t>;

// The row of that id in a whole list; null when it is not there.
Json row_with_id(Json const& list, std::int64_t id)
{
    auto const row = std::find_if(list.begin(), list.end(), [&](Json const& listed) { return listed["id"] == id; });
    // A null result equals no listed row, so a missing id shows up as a failed comparison in the
    // caller.
    return row == list.end() ? Json() : *row;
}

// Newest first with the newer id before an older one of the same time, the
// next window on from the last, and the search over every reading (its
// wildcards taken literally); without a limit the whole list as before.
TEST_F(TemperatureTest, ReadingsComeInWindowsNewestFirstSearchedInTheDatabase)
{
    // The name gives "mario rossi" something to match across first and last name.
    insert("UPDATE users SET first_name = 'Mario', last_name = 'Rossi' WHERE id = " + std::to_string(m_user));
    // The notes go into the SQL as they are, so a text brings its own quotes and NULL stays a bare
    // keyword. Every reading gets temperature 3, which is why "3 °C" below finds all five.
    auto const reading = [&](std::int64_t unit, std::string const& at, std::string const& notes) {
        return insert("INSERT INTO temperature_logs (storage_unit_id, recorded_by_user_id, recorded_at, temperature, "
                      "notes) VALUES ("
                      + std::to_string(unit) + ", " + std::to_string(m_user) + ", '" + at + "', 3, " + notes + ")");
    };
    auto const oldest = reading(m_freezer, "2026-01-01T07:00", "'100% _pieno_'");
    // The two fridge readings of 2026-01-02 differ only in id, so just the id can decide their
    // order.
    auto const same_time_first = reading(m_fridge, "2026-01-02T07:00", "NULL");
    auto const same_time_second = reading(m_fridge, "2026-01-02T07:00", "NULL");
    auto const middle = reading(m_cold_room, "2026-01-03T07:30", "'porta aperta'");
    auto const newest = reading(m_fridge, "2026-01-04T07:00", "NULL");

    // The total counts all five readings, not the two in the window.
    auto const first = ok("get_temperatures", { { "limit", 2 } });
    EXPECT_EQ(listed_ids(first), (Ids { newest, middle }));
    EXPECT_EQ(first["total"], 5);
    // The full order is newest, middle, second and first of the equal pair, oldest. Offset 2
    // therefore starts at the pair, and offset 4 leaves a last window of one row.
    EXPECT_EQ(listed_ids(ok("get_temperatures", { { "offset", 2 }, { "limit", 2 } })),
              (Ids { same_time_second, same_time_first }));
    EXPECT_EQ(listed_ids(ok("get_temperatures", { { "offset", 4 }, { "limit", 2 } })), (Ids { oldest }));

    struct Case {
        Json arguments;
        Ids expected;
    };
    // The freezer and the cold room share the limits -22 and -18, so their text finds both, while
    // the fridge has none and reads "[min: °C". If "_" were a wildcard, "°_" would match the "°C"
    // in every row, and "%" would match everything.
    std::vector<Case> const cases {
        // The unit as the row shows it, its limits included; not its code.
        { { { "search", "fz1" } }, {} },
        { { { "search", "freezer [min: -22" } }, { oldest } },
        { { { "search", "-22°C - max: -18°C]" } }, { middle, oldest } },
        { { { "search", "frigo uno [min: °C" } }, { newest, same_time_second, same_time_first } },
        { { { "search", "Cella" } }, { middle } },
        // The stored form is no text a reading shows.
        { { { "search", "2026-01-03 07:3" } }, {} },
        { { { "search", "2026-01-01T07" } }, {} },
        { { { "search", "03/01/2026, 07:30" } }, { middle } },
        { { { "search", "02/01/2026" } }, { same_time_second, same_time_first } },
        { { { "search", "07:30" } }, { middle } },
        { { { "search", "3 °C" } }, { newest, middle, same_time_second, same_time_first, oldest } },
        { { { "search", "03/01/2026, 07:00" } }, {} },
        { { { "search", "mario rossi" } }, { newest, middle, same_time_second, same_time_first, oldest } },
        // The notes are not shown; wildcards are taken literally.
        { { { "search", "PORTA" } }, {} },
        { { { "search", "%" } }, {} },
        { { { "search", "_p" } }, {} },
        { { { "search", "°_" } }, {} },
        { { { "search", "nothing" } }, {} },
    };
    auto const expect_found = [&](std::vector<Case> const& searches, std::string const& when) {
        for (auto const& [arguments, expected] : searches) {
            // The limit is added to a copy, so the failure message shows the case as written. At
            // 50 it holds every match, and the total must equal the number of expected ids.
            auto windowed = arguments;
            windowed["limit"] = 50;
            auto const answer = ok("get_temperatures", windowed);
            EXPECT_EQ(listed_ids(answer), expected) << when << ": " << arguments.dump();
            EXPECT_EQ(answer["total"], expected.size()) << when << ": " << arguments.dump();
        }
    };
    // The rows written beside the program are marked until one of its
    // writes writes their texts again; so are those of a renamed unit and
    // of a recorder who leaves.
    auto const write_marked_texts = [&] {
        // An empty transaction is enough, as the write itself brings the marked texts up to date.
        // A failed ASSERT leaves only the lambda, not the test, and it needs the lambda to return
        // void.
        ASSERT_TRUE(db::with_write_transaction(pool(), [](db::WriteTransaction&) -> Result<void> { return {}; }));
    };
    // The same cases run before and after the texts are written, so a result must not depend on
    // whether a row is still marked.
    expect_found(cases, "marked");
    write_marked_texts();
    expect_found(cases, "written");
    // One string holds two statements. The renamed unit is that of the middle reading, and the
    // deactivated user is the recorder of all five.
    insert("UPDATE storage_units SET name = 'Abbattitore' WHERE id = " + std::to_string(m_cold_room)
           + "; UPDATE users SET active = 0 WHERE id = " + std::to_string(m_user));
    // With the recorder inactive, each row shows "?" in place of the name, so "mario" finds
    // nothing and "?" finds all five.
    std::vector<Case> const changed {
        { { { "search", "cella" } }, {} },
        { { { "search", "abbattitore [min" } }, { middle } },
        { { { "search", "mario" } }, {} },
        { { { "search", "?" } }, { newest, middle, same_time_second, same_time_first, oldest } },
    };
    expect_found(changed, "changed, marked");
    write_marked_texts();
    expect_found(changed, "changed, written");

    auto const whole = ok("get_temperatures");
    ASSERT_TRUE(whole.is_array()) << "without a limit, the whole list";
    ASSERT_EQ(whole.size(), 5U);
    // Limit 5 covers the whole table, so each reading is compared with its counterpart in the
    // plain list.
    auto const window = ok("get_temperatures", { { "limit", 5 } })["rows"];
    for (auto const& row : window)
        EXPECT_EQ(row, row_with_id(whole, row["id"])) << "a window lists a reading as the whole list does";
}

TEST_F(TemperatureTest, BadReadingsAreRefusedAndNothingIsWritten)
{
    // Starts from a valid reading and overwrites only the given keys, so each case has a single
    // fault and the expected message belongs to that fault.
    auto const with = [this](Json changes) {
        auto reading = Json { { "id", 0 },
                              { "storage_unit_id", m_fridge },
                              { "recorded_by_user_id", m_user },
                              { "recorded_at", "2026-03-02T08:00" },
                              { "temperature", 3 } };
        reading.update(changes);
        return Json { { "data", reading } };
    };
    struct TableRow {
        Json changes;
        char const* message;
    };
    // The date 2026-02-30 has the right form but is no calendar day, so checking the pattern alone
    // would not refuse it. The temperature 1e6 lies outside the range of -100 to 200 named in the
    // message. The id m_user + 1 is a recorder other than the signed-in user.
    for (auto const& [changes, message] : std::vector<TableRow> {
             { { { "recorded_by_user_id", m_user + 1 } }, "Unauthorized" },
             { { { "temperature", 1e6 } },
               "La temperatura rilevata non è plausibile: deve essere compresa tra -100 e 200 °C" },
             { { { "recorded_at", "ieri" } },
               "La data e ora della rilevazione non è valida: indica giorno e ora (AAAA-MM-GG OO:MM)" },
             { { { "recorded_at", "2026-02-30T08:00" } },
               "La data e ora della rilevazione non è valida: indica giorno e ora (AAAA-MM-GG OO:MM)" },
             { { { "storage_unit_id", 999 } }, "Il dispositivo 999 non esiste" },
         }) {
        SCOPED_TRACE(changes.dump());
        EXPECT_EQ(refused("insert_temperature", with(changes)), message);
    }
    // Counted once after the loop: a row written by any of the cases would make it fail.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM temperature_logs"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM audit_logs WHERE table_name = 'temperature_logs'"), 0);
}

TEST_F(TemperatureTest, AnIncidentSplitsOnePlacementAndDiscardsAnotherInOneTransaction)
{
    // The flour is moved in two parts and the sugar is thrown away. The sugar's placement of 3.5
    // is larger than the 2 the lot holds, so the discard has to be capped.
    auto const flour = stocked_lot("L-1", 12);
    auto const sugar = stocked_lot("L-2", 2);
    auto const split = place(flour, m_fridge, 12);
    auto const thrown = place(sugar, m_fridge, 3.5);

    // The moves of 5 and 7 add up to the 12 of the placement; a different sum would be refused.
    EXPECT_EQ(save(incident({ move(split, 5, m_freezer), move(split, 7, m_cold_room) }, { waste(thrown) })),
              "Dati inseriti correttamente");
    auto const id = last_incident();
    // The old placements are closed at the time of the incident but keep their quantity. The two
    // moves open new rows, whose ids follow the last placement in the order of the moves.
    EXPECT_EQ(placements(),
              std::to_string(split) + ":" + std::to_string(m_fridge) + ":12.0:2026-03-01>" + kDate + " "
                  + std::to_string(thrown) + ":" + std::to_string(m_fridge) + ":3.5:2026-03-01>" + kDate + " "
                  + std::to_string(thrown + 1) + ":" + std::to_string(m_freezer) + ":5.0:" + kDate + ">open "
                  + std::to_string(thrown + 2) + ":" + std::to_string(m_cold_room) + ":7.0:" + kDate + ">open");
    EXPECT_EQ(balance(sugar), 0.0) << "the waste is capped at the lot's balance of 2, not the placement's 3.5";
    // The waste movement carries the incident's kind and id as its origin, so it can be traced to
    // one incident, and takes its date from it.
    EXPECT_EQ(query_text("SELECT group_concat(origin_kind || ' ' || origin_id || ' ' || movement_date || ' ' || notes) "
                         "FROM inventory_movements WHERE movement_type = 'waste'"),
              "temperature_incident " + std::to_string(id) + " " + kDate + " Eliminazione per anomalia temperatura");
    // This table has one row per lot, so the two flour moves give a single entry. The lots_count
    // checked further down is 3 because it counts the two moves and the discard.
    EXPECT_EQ(query_text("SELECT group_concat(lot_id || evaluation_result, ' ') FROM temperature_incident_lots"),
              std::to_string(flour) + "trasferito " + std::to_string(sugar) + "eliminato");
    // The description is generated from the unit id, the temperature and the action, since the
    // record brings no note. The final 1 says that the incident already has a resolution time when
    // it is saved.
    EXPECT_EQ(query_text("SELECT detected_at || '|' || description || '|' || (resolved_at IS NOT NULL) FROM "
                         "temperature_incidents"),
              std::string(kDate) + "|Anomalia temperatura rilevata su storage " + std::to_string(m_fridge)
                  + ": 9°C. Azione: transfer_food_action|1");

    auto const list = ok("get_temperature_incidents");
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list[0]["operator_name"],
              query_text("SELECT first_name || ' ' || last_name FROM users WHERE id = " + std::to_string(m_user)));
    EXPECT_EQ(list[0]["origin_storage_name"], "Frigo uno");
    EXPECT_EQ(list[0]["lots_count"], 3);
    EXPECT_EQ(list[0]["transfers_count"], 2);
    EXPECT_EQ(list[0]["wastes_count"], 1);
    // The moves come first, in the order they were sent, and the discard after them.
    auto const& details = list[0]["lot_details"];
    EXPECT_EQ(details[0]["to_storage_name"], "Freezer");
    EXPECT_EQ(details[0]["quantity"], 5.0);
    EXPECT_EQ(details[1]["to_storage_code"], "CR1");
    EXPECT_EQ(details[1]["from_storage_code"], "FR1");
    EXPECT_EQ(details[2]["action"], "eliminato");
    EXPECT_EQ(details[2]["quantity"], 2.0) << "what was wasted, not the placement's 3.5";
    EXPECT_EQ(details[2]["unit_symbol"], "kg");
    EXPECT_TRUE(details[2]["to_storage_name"].is_null());
}

// The incidents come in windows the same way, each with the placements it
// touched as the whole list gives them.
TEST_F(TemperatureTest, IncidentsComeInWindowsNewestFirstSearchedInTheDatabase)
{
    auto const flour = stocked_lot("L-1", 12);
    // This incident goes through the command, so it has a placement to list; those that follow are
    // written straight into the table and have none.
    auto const moving = incident({ move(place(flour, m_fridge, 12), 12, m_freezer) }, Json::array(),
                                 "2026-01-02T10:00");
    ASSERT_EQ(save(moving), "Dati inseriti correttamente");
    auto const moved = last_incident();
    // These incidents differ from the moved one in unit (cold room, not fridge) and in temperature
    // (12, not 9), which the searches use to tell them apart.
    auto const recorded = [&](std::string const& at, std::string const& description) {
        return insert("INSERT INTO temperature_incidents (storage_unit_id, detected_at, detected_temperature, "
                      "description, corrective_action, responsible_user_id) VALUES ("
                      + std::to_string(m_cold_room) + ", '" + at + "', 12, '" + description + "', 'other_action', "
                      + std::to_string(m_user) + ")");
    };
    auto const oldest = recorded("2026-01-01T08:00", "porta 50% aperta");
    auto const same_time_first = recorded("2026-01-03T09:00", "black-out");
    auto const same_time_second = recorded("2026-01-03T09:00", "black-out");
    // Its date is the latest of all, so it would head the first window if it were listed.
    insert("INSERT INTO temperature_incidents (storage_unit_id, detected_at, detected_temperature, description) "
           "VALUES ("
           + std::to_string(m_cold_room) + ", '2026-01-05T09:00', 12, 'senza responsabile')");

    auto const first = ok("get_temperature_incidents", { { "limit", 2 } });
    EXPECT_EQ(listed_ids(first), (Ids { same_time_second, same_time_first }));
    EXPECT_EQ(first["total"], 4) << "an incident without its responsible user is not listed";
    // The order is the equal pair, the moved incident of 2026-01-02 and the one of 2026-01-01, so
    // this second window holds the last two.
    EXPECT_EQ(listed_ids(ok("get_temperature_incidents", { { "offset", 2 }, { "limit", 2 } })),
              (Ids { moved, oldest }));

    struct Case {
        Json arguments;
        Ids expected;
    };
    // Incidents show the code of the unit in brackets, so "fr1" matches here, while a reading is
    // not found by its unit's code. "a [cr" runs from the end of "Cella" into the code. "50%"
    // occurs in the description of the oldest incident and "responsabile" in that of the unlisted
    // one, so neither finds a row.
    std::vector<Case> const cases {
        { { { "search", "fr1" } }, { moved } },
        { { { "search", "frigo uno [fr1]" } }, { moved } },
        { { { "search", "cella" } }, { same_time_second, same_time_first, oldest } },
        { { { "search", "a [cr" } }, { same_time_second, same_time_first, oldest } },
        { { { "search", "12 °C" } }, { same_time_second, same_time_first, oldest } },
        { { { "search", "01/01/2026, 08" } }, { oldest } },
        { { { "search", "2026-01-01 08" } }, {} },
        // The description and the action are not shown.
        { { { "search", "50%" } }, {} },
        { { { "search", "%_" } }, {} },
        { { { "search", "TRANSFER_FOOD" } }, {} },
        { { { "search", "responsabile" } }, {} },
    };
    for (auto const& [arguments, expected] : cases) {
        auto windowed = arguments;
        windowed["limit"] = 50;
        auto const answer = ok("get_temperature_incidents", windowed);
        EXPECT_EQ(listed_ids(answer), expected) << arguments.dump();
        EXPECT_EQ(answer["total"], expected.size()) << arguments.dump();
    }

    auto const whole = ok("get_temperature_incidents");
    ASSERT_TRUE(whole.is_array()) << "without a limit, the whole list";
    ASSERT_EQ(whole.size(), 4U);
    auto const window = ok("get_temperature_incidents", { { "limit", 4 } })["rows"];
    // In the newest-first order the moved incident is third. This must hold before its fields are
    // compared, hence the ASSERT.
    ASSERT_EQ(window[2]["id"], moved);
    EXPECT_EQ(window[2]["lot_details"].size(), 1U);
    EXPECT_EQ(window[2], row_with_id(whole, moved))
        << "a window lists an incident and its placements as the whole list does";
}

TEST_F(TemperatureTest, RefusedIncidentsLeaveEveryTableUnchanged)
{
    auto const lot = stocked_lot("L-1", 12);
    // The three placements serve different refusals: one is open in the fridge, one lies in
    // another unit and one is closed before the incident.
    auto const placement = place(lot, m_fridge, 12);
    auto const elsewhere = place(lot, m_freezer, 1);
    auto const closed = place(lot, m_fridge, 2);
    sql("UPDATE lot_storage SET end_date = '2026-03-01T09:00' WHERE id = " + std::to_string(closed));
    auto const id = [](std::int64_t value) { return std::to_string(value); };
    struct TableRow {
        Json record;
        std::string message;
    };
    // This record and the two after it move and discard nothing; the message expected for each
    // concerns the one value that was changed.
    auto other_user = incident(Json::array(), Json::array());
    other_user["operator_id"] = m_user + 1;
    auto bad_date = incident(Json::array(), Json::array(), "2026-03-02");
    auto hot = incident(Json::array(), Json::array());
    hot["detected_temperature"] = 900;
    // The moves of 5 and 6 add up to 11 where 12 is needed. The moves of 13 and -1 do add up to
    // 12, so only a check on each single quantity can refuse them. In the case with the unknown
    // discard 999 the move is valid, so the refusal must leave nothing of that move behind.
    for (auto const& [record, message] : std::vector<TableRow> {
             { other_user, "Unauthorized" },
             { incident({ move(placement, 12, m_freezer) }, { waste(placement) }),
               "Il lot_storage_id " + id(placement)
                   + " è presente sia in trasferimenti che in eliminazioni. L'operazione è stata annullata!" },
             { incident(Json::array(), { waste(placement), waste(placement) }),
               "Il lot_storage_id " + id(placement)
                   + " è presente più volte tra le eliminazioni. L'operazione è stata annullata!" },
             { incident({ move(placement, 5, m_freezer), move(placement, 6, m_cold_room) }, Json::array()),
               "La quantità totale trasferita (11) per il lot_storage_id " + id(placement)
                   + " non corrisponde alla quantità originale (12). L'operazione è stata annullata!" },
             { incident(Json::array(), { waste(closed) }),
               "Il lot_storage_id " + id(closed)
                   + " è già chiuso: l'alimento non è più nel dispositivo. L'operazione è stata annullata!" },
             { incident({ move(elsewhere, 1, m_cold_room) }, Json::array()),
               "Il lot_storage_id " + id(elsewhere)
                   + " non si trova nel dispositivo dell'anomalia. L'operazione è stata annullata!" },
             { incident({ move(placement, 12, 999) }, Json::array()), "Il dispositivo 999 non esiste" },
             { incident({ move(placement, 12, m_freezer) }, { waste(999) }), "Record non trovato" },
             { incident({ move(placement, 13, m_freezer), move(placement, -1, m_cold_room) }, Json::array()),
               "La quantità da trasferire per il lot_storage_id " + id(placement)
                   + " deve essere maggiore di zero. L'operazione è stata annullata!" },
             { bad_date, "La data e ora dell'anomalia non è valida: indica giorno e ora (AAAA-MM-GG OO:MM)" },
             { hot, "La temperatura rilevata non è plausibile: deve essere compresa tra -100 e 200 °C" },
         }) {
        SCOPED_TRACE(message);
        // The dump is taken anew for each case, so a change is reported against the case that
        // caused it.
        auto const before = everything();
        EXPECT_EQ(refused("save_temperature_incident", { { "data", record } }), message);
        EXPECT_EQ(everything(), before);
    }
}

TEST_F(TemperatureTest, ACorrectionKeepsTheActionConsistentWithTheStockActions)
{
    auto const lot = stocked_lot("L-1", 4);
    // The two incidents cover both sides of the rule: this one has moved stock, the next one
    // touches none.
    save(incident({ move(place(lot, m_fridge, 4), 4, m_freezer) }, Json::array()));
    auto const moved = last_incident();
    auto plain = incident(Json::array(), Json::array());
    plain["corrective_actions"] = "other_action";
    save(plain);
    auto const untouched = last_incident();

    // Uses call() and not ok(), since the test needs the errors as well as the answers. Without a
    // note the command gets a JSON null.
    auto const correct = [&](std::int64_t id, std::string action, Json note = nullptr) {
        return call("update_temperature_incident",
                    { { "data",
                        { { "id", id },
                          { "detected_temperature", 6.5 },
                          { "corrective_action", action },
                          { "note", note } } } });
    };
    // The action has to agree with the stock: one that denies recorded moves is refused here, and
    // one that claims moves where none are recorded is refused next.
    EXPECT_EQ(correct(moved, "other_action").error(),
              "Non puoi impostare 'Altro...': per questo incidente sono registrati alimenti trasferiti/eliminati. "
              "Ripristina l'azione correttiva precedente.");
    EXPECT_EQ(correct(untouched, "transfer_food_action").error(),
              "Non puoi impostare 'Trasferisci o elimina gli alimenti': per questo incidente non è registrato alcun "
              "trasferimento/eliminazione.");
    EXPECT_EQ(*correct(untouched, "other_action"),
              "Anomalia aggiornata correttamente (id " + std::to_string(untouched) + ")");
    // With a null note the description is generated again from the corrected values, so the
    // temperature in the text goes from 9 to 6.5.
    EXPECT_EQ(query_text("SELECT description || '|' || detected_temperature FROM temperature_incidents WHERE id = "
                         + std::to_string(untouched)),
              "Anomalia temperatura rilevata su storage " + std::to_string(m_fridge)
                  + ": 6.5°C. Azione: other_action|6.5");
    // Free text is accepted as an action even when stock was moved. The note replaces the
    // generated description, and the detection time stays as recorded.
    EXPECT_TRUE(correct(moved, "spostato a mano", "Porta rotta"));
    EXPECT_EQ(query_text("SELECT description || '|' || corrective_action || '|' || detected_at FROM "
                         "temperature_incidents WHERE id = "
                         + std::to_string(moved)),
              std::string("Porta rotta|spostato a mano|") + kDate);
    EXPECT_EQ(correct(999, "other_action").error(), "Record non trovato");
}

TEST_F(TemperatureTest, DeletionRestoresExactlyTheRowsOfItsOwnIncidentEvenWithinTheSameMinute)
{
    auto const lot = stocked_lot("L-1", 10);
    // Both placements belong to the same lot and unit, and both incidents use the default date, so
    // neither lot, unit nor time can tell which incident closed which row.
    auto const first_placement = place(lot, m_fridge, 4);
    auto const second_placement = place(lot, m_fridge, 6);
    auto const initial = everything();
    save(incident({ move(first_placement, 4, m_freezer) }, Json::array()));
    auto const first = last_incident();
    auto const after_first = everything();
    save(incident(Json::array(), { waste(second_placement) }));
    auto const second = last_incident();
    // This is 10 minus the discarded 6; moving the other 4 changes where the stock lies, not the
    // balance.
    EXPECT_EQ(balance(lot), 4.0);

    EXPECT_EQ(ok("remove_temperature_incident", { { "id", first }, { "userId", m_user } }),
              "Anomalia eliminata e inventario ripristinato");
    EXPECT_EQ(balance(lot), 4.0) << "the other incident's waste of the same minute stays";
    // The first placement is open again, while the second stays closed by the incident that
    // remains.
    EXPECT_EQ(
        query_text("SELECT IFNULL(end_date, 'open') FROM lot_storage WHERE id = " + std::to_string(first_placement)),
        "open");
    EXPECT_EQ(
        query_text("SELECT IFNULL(end_date, 'open') FROM lot_storage WHERE id = " + std::to_string(second_placement)),
        kDate);
    auto const incidents = ok("get_temperature_incidents");
    ASSERT_EQ(incidents.size(), 1U);
    EXPECT_EQ(incidents[0]["lot_details"].size(), 1U) << "the list shows only the incident's own placements";

    // The user id sent must be that of the signed-in user. The refusal leaves the incident in
    // place for the deletion that follows.
    EXPECT_EQ(refused("remove_temperature_incident", { { "id", second }, { "userId", m_user + 1 } }), "Unauthorized");
    ok("remove_temperature_incident", { { "id", second }, { "userId", m_user } });
    EXPECT_EQ(balance(lot), 10.0);
    auto const restored = everything();
    // The deletions add audit rows, so the audit count after the last '|' is cut off on both
    // sides. The rest must match, which means that the rows the incidents added are removed and
    // not just closed.
    EXPECT_EQ(restored.substr(0, restored.rfind('|')), initial.substr(0, initial.rfind('|')));
    // Guards against a dump that would look the same whatever an incident does.
    EXPECT_NE(after_first, restored);
    auto const user = std::to_string(m_user);
    EXPECT_EQ(audit("temperature_incidents"),
              (std::vector<std::string> { "DELETE " + std::to_string(first) + " " + user,
                                          "DELETE " + std::to_string(second) + " " + user }));
    EXPECT_EQ(refused("remove_temperature_incident", { { "id", second }, { "userId", m_user } }), "Record non trovato");
}

// Undoing a discard reopens its placements in full: a lot whose delivery was
// edited down since cannot hold them again.
TEST_F(TemperatureTest, DeletionCannotReopenMoreThanTheLotReceived)
{
    auto const lot = stocked_lot("L-1", 12);
    // Of the 12 delivered, 11 are used and 1 is left, so the discard of both placements wastes 1
    // although they hold 12 together.
    sql("INSERT INTO inventory_movements (lot_id, movement_type, quantity, movement_date, origin_id, origin_kind, "
        "created_by, updated_at, updated_by) VALUES ("
        + std::to_string(lot) + ", 'production_input', 11, 'd', 7, 'production_batch', 1, 'd', 1)");
    auto const first = place(lot, m_fridge, 6);
    auto const second = place(lot, m_fridge, 6);
    save(incident(Json::array(), { waste(first), waste(second) }));
    EXPECT_EQ(balance(lot), 0.0) << "only what was left is wasted";
    // The production is undone and the delivery edited down to 8, which the
    // ledger allows: nothing lies in storage any more.
    sql("DELETE FROM inventory_movements WHERE movement_type = 'production_input'");
    // The lot has now received 8 and wasted 1. Undoing the discard would reopen 6 + 6 = 12, more
    // than the 8 received, so it must be refused.
    sql("UPDATE inventory_movements SET quantity = 8 WHERE movement_type = 'incoming'");
    auto const before = everything();
    EXPECT_EQ(refused("remove_temperature_incident", { { "id", last_incident() }, { "userId", m_user } }),
              Json("Il lotto L-1 ha ricevuto 8: riaprire le sue collocazioni (12) supererebbe quanto ricevuto. "
                   "L'operazione è stata annullata!"));
    // The refusal must come with no placement reopened and no movement removed.
    EXPECT_EQ(everything(), before);
}

// Adds the LAN routes to the same fixture, so that one incident can be listed and its deletion
// tried through both the command and the HTTPS route.
class TemperatureLedgerTest : public testing::LanRoutesOn<TemperatureTest> {
protected:
    // "lot action quantity destination" of every lot entry of the first incident listed.
    static std::vector<std::string> reported(Json const& incidents)
    {
        // Quantity and destination are dumped as JSON, so a name keeps its quotes and a discard,
        // having no destination, ends in null. The at(0) below throws on an empty list, so such a
        // list cannot pass for a report.
        std::vector<std::string> lines;
        for (auto const& detail : incidents.at(0)["lot_details"])
            lines.push_back(detail["lot_number"].get<std::string>() + " " + detail["action"].get<std::string>() + " "
                            + detail["quantity"].dump() + " " + detail["to_storage_name"].dump());
        return lines;
    }

    // Without a reply it returns a null Json, on which at(0) in reported() throws, so the test
    // cannot go on as if it had a list.
    Json listed_over_lan()
    {
        auto const reply = testing::HttpsClient(m_port).get("/api/temperature-incidents", m_token);
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? Json::parse(reply->body) : Json();
    }
};

// What an incident records and reports is what it did: a discard wastes, and
// reports, only what the lot still held; a move keeps its destination after
// the stock went on, and then the incident cannot be undone before the later
// one, which would leave the lot open in two units.
TEST_F(TemperatureLedgerTest, TheIncidentReportsWhatItMovedOrWastedAndUndoesInOrder)
{
    auto const used = stocked_lot("L-USED", 20);
    // Of the 20 delivered, 6 are used and 14 are left, though the placement below still says 20.
    // The report has to give the 14.
    sql("INSERT INTO inventory_movements (lot_id, movement_type, quantity, movement_date, origin_id, origin_kind, "
        "created_by, updated_at, updated_by) VALUES ("
        + std::to_string(used) + ", 'production_input', 6, 'd', 1, 'production_batch', 1, 'd', 1)");
    auto const discarded = place(used, m_fridge, 20);
    auto const moved_lot = stocked_lot("L-MOVED", 10);
    auto const moved = place(moved_lot, m_fridge, 10);
    // Taken before the first incident, as the state that undoing both has to bring back.
    auto const initial = placements();
    save(incident({ move(moved, 10, m_freezer) }, { waste(discarded) }));
    auto const first = last_incident();
    EXPECT_EQ(balance(used), 0.0);
    std::vector<std::string> const what_it_did { "L-MOVED trasferito 10.0 \"Freezer\"", "L-USED eliminato 14.0 null" };
    EXPECT_EQ(reported(ok("get_temperature_incidents")), what_it_did);
    EXPECT_EQ(reported(listed_over_lan()), what_it_did);

    // The stock now lies in the row the first incident opened in the freezer. It is the only open
    // placement there, so the query finds one id.
    auto onward = incident({ move(scalar("SELECT id FROM lot_storage WHERE end_date IS NULL AND storage_unit_id = "
                                         + std::to_string(m_freezer)),
                                  10, m_cold_room) },
                           Json::array(), "2026-03-03T10:00");
    // A move must start in the unit of the incident, and the default record names the fridge.
    onward["origin_storage_id"] = m_freezer;
    save(onward);
    auto const second = last_incident();
    // The newest incident comes first, so the first one saved is at index 1. It is wrapped in an
    // array because reported() reads element 0.
    auto const incidents = ok("get_temperature_incidents");
    EXPECT_EQ(reported(Json::array({ incidents[1] })), what_it_did) << "the first incident still says what it did";

    auto const before = everything();
    std::string const moved_on = "Gli alimenti trasferiti da questa anomalia sono stati poi spostati o eliminati da "
                                 "un'altra anomalia: elimina prima quella. L'operazione è stata annullata!";
    // Undoing the first incident now would reopen the fridge placement while the second still has
    // the stock in the cold room. Command and route refuse alike; the route puts "Validation
    // error: " before the text and answers 500.
    EXPECT_EQ(refused("remove_temperature_incident", { { "id", first }, { "userId", m_user } }), Json(moved_on));
    expect_replies({ { testing::http::verb::delete_, "/api/temperature-incidents/" + std::to_string(first),
                       std::nullopt, 500, "Validation error: " + moved_on } });
    EXPECT_EQ(everything(), before);

    // The later incident goes first: once it is undone, the freezer placement is open again and
    // the first can be undone too.
    ok("remove_temperature_incident", { { "id", second }, { "userId", m_user } });
    ok("remove_temperature_incident", { { "id", first }, { "userId", m_user } });
    // The placements match row for row, so the rows opened by the two moves are gone.
    EXPECT_EQ(placements(), initial);
    // The wasted 14 are back, while the 6 used in production stay used.
    EXPECT_EQ(balance(used), 14.0);
}

} // namespace
} // namespace quorbel
