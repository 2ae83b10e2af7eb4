#pragma once

#include "support/test_database.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorbel::testing {

// A started core with the owner logged in, and direct access to the database
// file for arranging rows and checking what a call wrote.
class AssetTest : public CoreTest {
protected:
    void SetUp() override
    {
        start();
        login_as_owner();
    }

    void sql(std::string const& statement) const
    {
        SQLite::Database(database_path().string(), SQLite::OPEN_READWRITE).exec(statement);
    }

    std::int64_t scalar(std::string const& query) const
    {
        return SQLite::Database(database_path().string()).execAndGet(query).getInt64();
    }

    // "OPERATION record_id user_id" of each audit row of `table`, oldest first.
    std::vector<std::string> audit(std::string const& table) const
    {
        SQLite::Database db(database_path().string());
        SQLite::Statement query(db,
                                "SELECT operation || ' ' || record_id || ' ' || user_id FROM audit_logs "
                                "WHERE table_name = ? ORDER BY id");
        query.bind(1, table);
        std::vector<std::string> rows;
        while (query.executeStep())
            rows.push_back(query.getColumn(0).getString());
        return rows;
    }

    // A command expected to succeed: its answer.
    commands::Json ok(std::string_view name, commands::Json arguments = commands::Json::object())
    {
        auto answer = call(name, std::move(arguments));
        EXPECT_TRUE(answer) << name << ": " << answer.error().dump();
        return answer ? *answer : commands::Json();
    }

    // A command expected to be refused: its rejection.
    commands::Json refused(std::string_view name, commands::Json arguments = commands::Json::object())
    {
        auto answer = call(name, std::move(arguments));
        EXPECT_FALSE(answer) << name << " answered " << answer->dump();
        return answer ? commands::Json() : answer.error();
    }

    // The oven "F1" Forno, made through its command; answers its id.
    std::int64_t add_oven()
    {
        return ok("create_equipment",
                  { { "equipment", { { "code", "F1" }, { "name", "Forno" }, { "equipment_type", "oven" } } } })["id"]
            .get<std::int64_t>();
    }

    // The storage unit "FR1" Frigo uno of a new type Frigo, made through its
    // commands; answers its id.
    std::int64_t add_fridge()
    {
        ok("create_storage_type", { { "data", { { "name", "Frigo" } } } });
        ok("save_storage_unit",
           { { "data",
               { { "id", 0 },
                 { "code", "FR1" },
                 { "name", "Frigo uno" },
                 { "storage_types", { scalar("SELECT id FROM storage_types") } },
                 { "created_by", 0 } } } });
        return scalar("SELECT id FROM storage_units WHERE code = 'FR1'");
    }

    // Forgets the logged-in user, as if nobody had logged in.
    void log_out() { state().current_user.set(std::nullopt); }

    static commands::Json message(std::string text) { return commands::Json { { "message", std::move(text) } }; }
};

} // namespace quorbel::testing
