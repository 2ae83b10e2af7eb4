/*
 * Sends requests to the company, department, food and reference list routes, checks each answer,
 * then checks the state the requests leave behind. Each test hands run() a table whose rows build
 * on one another, so a row that edits or deletes record 1 relies on an earlier insert. execute_sql
 * adds rows directly where a test needs a state that its requests do not set up. The closing
 * assertions therefore depend on which requests succeeded and which were refused.
 */
#include "support/route_test.hpp"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using commands::Json;
using Verb = testing::http::verb;

constexpr char const* kText = testing::kTextType;
constexpr char const* kJson = testing::kJsonType;

using RegistryRoutesTest = testing::RouteTest;

TEST_F(RegistryRoutesTest, CompaniesAndTheOwnerCompany)
{
    // The first POST answers the new id, 1, which the PUT then edits. The supplier body has no
    // legal_name, so it is refused at decoding and stores nothing. Company 1 exists when the empty
    // type is queried, yet the list is empty: the empty value still filters.
    run({
        { Verb::get, "/api/companies", "", 401, "Accesso non autorizzato", kText, false, false },
        { Verb::get, "/api/companies", "", 200, "[]", kJson },
        { Verb::post, "/api/companies", R"({"company_type":"customer","legal_name":"Bar","phone":"0101"})", 200, "1" },
        { Verb::post, "/api/companies", R"({"company_type":"supplier"})", 422,
          "Failed to deserialize the JSON body into the target type", kText, true },
        { Verb::put, "/api/companies/1", R"({"legal_name":"Bar Due","company_type":"customer"})", 200,
          "Dati salvati correttamente" },
        { Verb::put, "/api/companies/uno", R"({"legal_name":"X","company_type":"customer"})", 400,
          "Invalid URL: ", kText, true },
        // An edit of a company another client removed is not silently lost.
        { Verb::put, "/api/companies/99", R"({"legal_name":"X","company_type":"customer"})", 500, "Record not found" },
        { Verb::get, "/api/companies?type=", "", 200, "[]", kJson },
        { Verb::get, "/api/owner-company", "", 200, "null", kJson },
    });
    auto const customers = json_of("/api/companies?type=customer");
    ASSERT_EQ(customers.size(), 1U);
    EXPECT_EQ(customers[0]["legal_name"], Json("Bar Due"));
    EXPECT_TRUE(customers[0]["phone"].is_null()) << "a field the update leaves out is cleared";
    EXPECT_EQ(customers[0]["created_by"], Json(1)) << "the token's owner is the author";

    // The sale refers to company 1, which is what blocks its deletion below. The internal company
    // is the second row of its table and gets id 2, the value stored under company_id.
    execute_sql("INSERT INTO sales (customer_id, sale_date) VALUES (1, '2024-01-01');"
                "INSERT INTO companies (company_type, legal_name, created_by) VALUES ('internal', 'Noi', 1);"
                "INSERT INTO configurations (key, value) VALUES ('company_id', '2')");
    // Deleting the unknown company 99 answers 200, while the PUT for the same id above answers
    // 500.
    run({
        { Verb::delete_, "/api/companies/1", "", 500,
          "Validation error: Impossibile eliminare questa azienda: risulta utilizzata in lotti, consegne, vendite o "
          "alimenti. Rimuovi prima i relativi riferimenti." },
        { Verb::delete_, "/api/companies/99", "", 200, "I dati sono stati cancellati" },
    });
    auto const owner = json_of("/api/owner-company");
    EXPECT_EQ(owner.size(), 19U);
    EXPECT_EQ(owner["gs1_prefix"], Json(""));
    EXPECT_EQ(owner["company_category"], Json("4"));
}

TEST_F(RegistryRoutesTest, DepartmentsWithTheTokensOwnerAsAuthor)
{
    // A one-character code is below the minimum of two. The segment "lettere" causes no URL error;
    // the request fails because id 9 in the body matches no department. JSON true is refused for
    // active, which takes a number such as 1.
    run({
        { Verb::post, "/api/departments", R"({"code":"C","name":"X"})", 500,
          "Validation error: Il codice del reparto deve essere di almeno 2 caratteri" },
        { Verb::put, "/api/departments/lettere", R"({"id":9,"code":"ZZ","name":"Nuovo","active":1})", 500,
          "Record not found" },
        { Verb::put, "/api/departments/1", R"({"id":1,"code":"ZZ","name":"Nuovo","active":true})", 422,
          "Failed to deserialize the JSON body into the target type", kText, true },
        { Verb::delete_, "/api/departments/99", "", 500, "Record not found" },
    });
    // The refused requests above stored no row, so this department gets id 1, which the update and
    // the deletion rely on.
    auto const created = send({ Verb::post, "/api/departments", R"({"code":" CU ","name":"Cucina"})", 200 });
    EXPECT_EQ(Json::parse(created.body)["code"], Json("CU"));
    // The body names the department; the path segment is not read.
    auto const changed = send(
        { Verb::put, "/api/departments/7", R"({"id":1,"code":"CU","name":"Cucina calda","active":1})", 200 });
    EXPECT_EQ(Json::parse(changed.body)["name"], Json("Cucina calda"));
    // The path id is parsed with its leading plus sign. Deletion keeps the row and turns active
    // from 1 to 0, so the list below still holds one department.
    run({ { Verb::delete_, "/api/departments/+1", "", 200, "Reparto eliminato" } });
    auto const listed = json_of("/api/departments");
    ASSERT_EQ(listed.size(), 1U);
    EXPECT_EQ(listed[0]["active"], Json(0));
    EXPECT_FALSE(listed[0].contains("created_by"));
    // Each entry joins the operation and the user id, so an insert by user 1 reads INSERT1. The
    // exact match also shows that the refused requests left no audit entry.
    EXPECT_EQ(query_text("SELECT group_concat(entry) FROM (SELECT operation || user_id AS entry FROM audit_logs "
                         "WHERE table_name = 'departments' ORDER BY id)"),
              "INSERT1,UPDATE1,DELETE1");
}

TEST_F(RegistryRoutesTest, FoodsAndTheReferenceLists)
{
    execute_sql("INSERT INTO units_of_measure (code, name, symbol, unit_type) VALUES ('kg', 'Chilo', 'kg', 'weight');"
                "INSERT INTO companies (company_type, legal_name, created_by) VALUES ('manufacturer', 'Molino', 1);"
                "INSERT INTO foods (gtin, name, default_unit_of_measure_id, category_id, producer_id, country, "
                "purchase_price, created_by) VALUES ('800', 'Farina', 1, 1, 1, 'IT', 2.5, 1)");
    std::string const food
        = R"({"id":1,"gtin":"800","name":"Farina 00","default_unit_of_measure_id":1,)"
          R"("category_id":1,"producer_id":1,"country":"IT","allergens":[{"id":1,"name":"","category":""}]})";
    // An empty object passes decoding on the price route, so food 99 fails at the lookup with 500,
    // not 422. The price 3.75 is stored before -0.5 is refused, so reading 3.75 back shows that
    // the refusal changed nothing.
    run({
        { Verb::get, "/api/issue-categories", "", 200, "[]", kJson },
        { Verb::get, "/api/issue-types", "", 200, "[]", kJson },
        { Verb::put, "/api/foods", food, 200, "Dati salvati correttamente" },
        { Verb::put, "/api/foods",
          R"({"id":1,"gtin":"800","name":" ","default_unit_of_measure_id":1,"category_id":1,)"
          R"("producer_id":1,"country":"IT","allergens":[]})",
          500, "Validation error: La denominazione dell'alimento è obbligatoria" },
        { Verb::put, "/api/foods/1/purchase-price", R"({"purchase_price":3.75})", 200, "Prezzo aggiornato" },
        { Verb::put, "/api/foods/99/purchase-price", "{}", 500, "Record not found" },
        { Verb::put, "/api/foods/1/purchase-price", R"({"purchase_price":-0.5})", 500,
          "Validation error: Il prezzo di acquisto deve essere un numero non negativo" },
        { Verb::put, "/api/foods",
          R"({"id":99,"gtin":"801","name":"Altro","default_unit_of_measure_id":1,"category_id":1,)"
          R"("producer_id":1,"country":"IT","allergens":[{"id":1,"name":"","category":""}]})",
          500, "Record not found" },
        { Verb::get, "/api/foods", "", 401, "Accesso non autorizzato", kText, false, false },
    });
    auto const foods = json_of("/api/foods");
    ASSERT_EQ(foods.size(), 1U);
    EXPECT_EQ(foods[0]["name"], Json("Farina 00"));
    EXPECT_EQ(foods[0]["purchase_price"], Json(3.75));
    EXPECT_EQ(foods[0]["allergens"][0]["name"], Json("Glutine"));

    auto const units = json_of("/api/units-of-measure");
    ASSERT_EQ(units.size(), 1U);
    EXPECT_FALSE(units[0].contains("created_at"));
    EXPECT_TRUE(units[0]["base_unit_id"].is_null());
    // The test inserts no allergens, so these 14 are in the database from the start.
    EXPECT_EQ(json_of("/api/allergens").size(), 14U);
}

} // namespace
} // namespace quorbel
