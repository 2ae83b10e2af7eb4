/*
 * Drives the company commands with JSON through call() and checks the answers, the stored rows and
 * the log. CompanyTest covers listing, insert, update, delete and import. OwnerCompanyTest builds
 * on it for the owner company, whose data lives in three places: a row in companies, settings in
 * configurations and a cached copy in state(). Its tests pin down which of the three a command
 * changes, and that a failed write leaves row and settings as they were. Ids are expected to count
 * from 1, so the order of inserts within a test matters.
 */
#include "services/company_service.hpp"
#include "support/test_database.hpp"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using commands::Json;
using testing::CoreTest;

// The text that a caller gets when a statement fails in the database; the log has an entry with
// Database( for the same failure.
constexpr char const* kDatabaseText = "Si è verificato un errore di lettura nella base di dati";

// The id of 0 and the empty times stand for values the database assigns, but the keys must be
// there: an import without created_at is refused. created_by has to name an existing user, and the
// VAT number is null unless one is given.
Json company(std::string const& type, std::string const& name, Json vat = nullptr)
{
    return { { "id", 0 },         { "company_type", type }, { "legal_name", name }, { "vat_number", std::move(vat) },
             { "created_by", 1 }, { "created_at", "" },     { "updated_at", "" } };
}

class CompanyTest : public CoreTest {
protected:
    void SetUp() override { start(); }

    std::int64_t insert(Json const& record)
    {
        auto const id = call("insert_company", { { "company", record } });
        EXPECT_TRUE(id) << id.error().dump();
        // The command answers with the new id as a JSON string, hence the conversion. After a
        // failure the check above is recorded and 0 is returned, so the test carries on.
        return std::stoll(id.value_or(Json("0")).get<std::string>());
    }

    std::vector<std::string> names(Json const& list) const
    {
        std::vector<std::string> result;
        // Keeps the order of the list, so that comparing the names also checks the sorting.
        for (auto const& entry : list)
            result.push_back(entry["legal_name"].get<std::string>());
        return result;
    }

    std::string count_companies() const { return query_text("SELECT COUNT(*) FROM companies"); }
};

TEST_F(CompanyTest, CompaniesAreListedByNameAndFilteredByTypeUnchanged)
{
    EXPECT_EQ(call("get_companies"), Json::array());
    // The names go in out of alphabetical order, so a list sorted by id would fail the comparison
    // below.
    insert(company("customer", "Zeta srl"));
    insert(company("supplier", "Alfa spa"));
    auto const beta = insert(company("customer", "Beta snc"));
    EXPECT_EQ(beta, 3);

    EXPECT_EQ(names(*call("get_companies")), (std::vector<std::string> { "Alfa spa", "Beta snc", "Zeta srl" }));
    EXPECT_EQ(names(*call("get_companies_by_type", { { "companyType", "customer" } })),
              (std::vector<std::string> { "Beta snc", "Zeta srl" }));
    // The type is compared as it stands: a capital letter matches nothing, and an empty text does
    // not mean every type.
    EXPECT_EQ(call("get_companies_by_type", { { "companyType", "Customer" } }), Json::array());
    EXPECT_EQ(call("get_companies_by_type", { { "companyType", "" } }), Json::array());

    auto const stored = (*call("get_companies"))[0];
    // Counts the keys of a listed company, so adding a field to or removing one from the answer
    // shows up here.
    EXPECT_EQ(stored.size(), 17U);
    EXPECT_TRUE(stored["vat_number"].is_null());
    EXPECT_EQ(stored["created_by"], Json(1));
    EXPECT_NE(stored["created_at"], Json("")) << "the database fills the creation time";
    EXPECT_TRUE(stored["updated_at"].is_string());
    EXPECT_NE(log_text().find("[INFO] Aggiunta nuova COMPANY: Zeta srl"), std::string::npos);
}

TEST_F(CompanyTest, UpdateRewritesEveryFieldButAuthorAndCreation)
{
    auto record = company("supplier", "Alfa spa", "IT01234567890");
    record["phone"] = "0101";
    auto const id = insert(record);
    // With updated_at emptied, a text found there later must come from the update. The old
    // creation time is a value that the update could not produce by chance.
    execute_sql("UPDATE companies SET updated_at = NULL, created_at = '2020-01-01 00:00:00'");

    // Leaves out phone and the creation time, and names another author. The first must be cleared,
    // while the stored creation time and author must stay.
    Json const change { { "id", id },
                        { "company_type", "manufacturer" },
                        { "legal_name", "Alfa Due" },
                        { "created_by", 99 },
                        { "vat_number", "IT01234567890" } };
    EXPECT_EQ(call("update_company", { { "company", change } }), Json("Dati salvati correttamente"));
    auto const stored = (*call("get_companies"))[0];
    EXPECT_EQ(stored["legal_name"], Json("Alfa Due"));
    EXPECT_EQ(stored["company_type"], Json("manufacturer"));
    EXPECT_TRUE(stored["phone"].is_null()) << "a field left out is cleared";
    EXPECT_EQ(stored["created_by"], Json(1));
    EXPECT_EQ(stored["created_at"], Json("2020-01-01 00:00:00"));
    EXPECT_TRUE(stored["updated_at"].is_string());

    // A company another client removed: the edit is refused, not silently lost.
    auto unknown = change;
    unknown["id"] = 77;
    EXPECT_EQ(call("update_company", { { "company", unknown } }).error(), Json("Record non trovato"));
    // The author is never changed by an update, yet the record is refused if the key is absent.
    auto without_author = change;
    without_author.erase("created_by");
    EXPECT_TRUE(call("update_company", { { "company", without_author } })
                    .error()
                    .get<std::string>()
                    .find("missing field `created_by`")
                != std::string::npos);
}

// Any other text would put the company into no list of any page.
TEST_F(CompanyTest, OnlyKnownCompanyTypesAreStored)
{
    // These are the accepted types. The rows get ids 1 to 5, so the supplier is company 1, which
    // the refused updates below aim at. The repeated name and the null VAT number are no obstacle.
    for (auto const* type : { "supplier", "customer", "manufacturer", "carrier", "internal" })
        insert(company(type, "Alfa spa"));
    // The match is exact, so an empty text, a capital letter and a trailing blank are all refused.
    for (auto const* type : { "", "Customer", "<b>x</b>", "supplier " }) {
        EXPECT_EQ(call("insert_company", { { "company", company(type, "Beta srl") } }),
                  std::unexpected(Json("Tipo di azienda non valido")))
            << type;
        // The update has to check the type as well, or a valid company could be changed into one
        // that no list shows.
        Json change { { "id", 1 }, { "company_type", type }, { "legal_name", "Alfa Due" }, { "created_by", 1 } };
        EXPECT_EQ(call("update_company", { { "company", change } }),
                  std::unexpected(Json("Tipo di azienda non valido")))
            << type;
    }
    // Five rows are the accepted inserts alone, and company 1 is still a supplier after four
    // refused updates.
    EXPECT_EQ(count_companies(), "5");
    EXPECT_EQ(query_text("SELECT company_type FROM companies WHERE id = 1"), "supplier");
}

TEST_F(CompanyTest, DeleteRefusesACompanyThatOtherRecordsName)
{
    struct Case {
        char const* what;
        // An SQL statement in which {id} marks the place for the id of the company under test.
        char const* reference;
    };
    // Each statement points at the company through a single column. In the two deliveries the
    // other party is 0 or 999, so sender and carrier are shown to block the deletion each on its
    // own.
    Case const cases[] = {
        { "a lot's supplier",
          "INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
          "unit_of_measure_id, status_id, created_by) VALUES ('u', {id}, 'L1', 1, 'in', '', 1, 1, 1)" },
        { "a rejected lot's supplier",
          "INSERT INTO lots_rejected (delivery_document_number, delivery_document_date, supplier_id, "
          "supplier_food_name, "
          "supplier_lot_number, received_quantity, rejected_quantity, unit_of_measure_id, issue_category_id, "
          "issue_type_id, created_by) VALUES ('D1', '2024-01-01', {id}, 'x', 'L', 1, 1, 1, 1, 1, 1)" },
        { "a delivery's sender",
          "INSERT INTO delivery_documents (document_number, document_date, sender_id, carrier_id, "
          "received_date) VALUES ('D1', '2024-01-01', {id}, 0, '2024-01-01')" },
        { "a delivery's carrier",
          "INSERT INTO delivery_documents (document_number, document_date, sender_id, "
          "carrier_id, received_date) VALUES ('D1', '2024-01-01', 999, {id}, '2024-01-01')" },
        { "a sale's customer", "INSERT INTO sales (customer_id, sale_date) VALUES ({id}, '2024-01-01')" },
        { "a food's producer",
          "INSERT INTO foods (gtin, name, default_unit_of_measure_id, category_id, producer_id, "
          "country, created_by) VALUES ('123', 'Farina', 1, 1, {id}, 'IT', 1)" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // The type is customer in every case, also where the row names the company as supplier or
        // carrier, so it is the reference that counts and not the type.
        auto const id = insert(company("customer", "Cliente"));
        std::string reference = c.reference;
        // Replaces the four characters of {id}. A statement without that marker would make find
        // return npos and replace throw.
        reference.replace(reference.find("{id}"), 4, std::to_string(id));
        execute_sql(reference);

        auto const refused = call("delete_company", { { "companyId", id } });
        EXPECT_EQ(refused.error(), Json(std::string(company_service::kCompanyInUse)));
        EXPECT_EQ(query_text("SELECT COUNT(*) FROM companies WHERE id = " + std::to_string(id)), "1");
        // Removes the references before the companies, so that the next case begins with nothing
        // but the row it inserts.
        execute_sql("DELETE FROM lots; DELETE FROM lots_rejected; DELETE FROM delivery_documents; DELETE FROM sales; "
                    "DELETE FROM foods; DELETE FROM companies");
    }
    EXPECT_NE(log_text().find("Errore nell'eliminazione di una company: Validation(\"Impossibile eliminare"),
              std::string::npos);
}

TEST_F(CompanyTest, DeleteRemovesAFreeCompanyAndIgnoresUnknownIds)
{
    auto const id = insert(company("carrier", "Corriere"));
    EXPECT_EQ(call("delete_company", { { "companyId", id } }), Json("I dati sono stati cancellati"));
    EXPECT_EQ(count_companies(), "0");
    // Deleting the same id a second time gives the same answer: a company that is already gone is
    // no error here, while an update of an unknown id is refused.
    EXPECT_EQ(call("delete_company", { { "companyId", id } }), Json("I dati sono stati cancellati"));
    EXPECT_NE(log_text().find("[INFO] Rimossa company"), std::string::npos);
}

TEST_F(CompanyTest, ImportSkipsShortAndKnownVatNumbersAndReportsThem)
{
    // Two entries of the list are held against this stored number: Nota repeats it and is skipped,
    // while Differisce has it in small letters and counts as a different number.
    insert(company("customer", "Già presente", "IT00000000001"));
    // Half of the eight entries are imported: Nuova, Punteggiata, Accentata and Differisce. Senza
    // VAT has no number, Corta has 10 characters where 11 are needed, and Stessa repeats the
    // number of Nuova, so duplicates are also found within the list itself. Punteggiata passes
    // with 11 characters, its separators included.
    Json const list = {
        company("supplier", "Nuova", "IT12345678901"),   company("supplier", "Senza VAT"),
        company("supplier", "Corta", "IT12345678"),      company("supplier", "Stessa", "IT12345678901"),
        company("supplier", "Nota", "IT00000000001"),    company("supplier", "Punteggiata", "IT-123 456."),
        company("supplier", "Accentata", "ÀÈÌÒÙàèìòùé"), company("supplier", "Differisce", "it00000000001"),
    };
    auto const report = call("import_companies", { { "companies", list } });
    ASSERT_TRUE(report) << report.error().dump();
    // A skipped entry does not undo the others. The reasons are reported in the order of the list,
    // one line for each skipped entry.
    EXPECT_EQ(*report,
              Json("Importati 4 RECORD con successo.\nErrori su alcuni RECORD (saltati):\n"
                   "VAT non valido per 'Senza VAT': deve essere di almeno 11 caratteri alfanumerici.\n"
                   "VAT non valido per 'Corta': deve essere di almeno 11 caratteri alfanumerici.\n"
                   "VAT duplicato per 'Stessa': IT12345678901.\n"
                   "VAT duplicato per 'Nota': IT00000000001."));
    // The four imported companies and the one stored beforehand.
    EXPECT_EQ(count_companies(), "5");
    EXPECT_EQ(query_text("SELECT company_type FROM companies WHERE legal_name = 'Nuova'"), "supplier");
    EXPECT_NE(log_text().find("[WARN] import_producers() Errori parziali:\nVAT non valido per 'Senza VAT'"),
              std::string::npos);
    EXPECT_NE(log_text().find("[INFO] Importati produttori import_producers"), std::string::npos);

    // An empty list is a success, and without skipped entries the answer ends after its first
    // sentence.
    EXPECT_EQ(call("import_companies", { { "companies", Json::array() } }), Json("Importati 0 RECORD con successo."));
}

TEST_F(CompanyTest, ImportIsAllOrNothing)
{
    // Five entries with distinct numbers of 13 characters, so that none is skipped for its VAT
    // number and the import gets as far as the fifth insert.
    auto list = Json::array();
    for (int i = 0; i < 5; ++i)
        list.push_back(company("supplier", "Azienda " + std::to_string(i), "IT0000000000" + std::to_string(i)));
    list[4]["created_by"] = 999; // no such user: the fifth insert fails

    // A failing statement, unlike an unfit VAT number, ends the whole import. The four companies
    // inserted before it are rolled back, which is why the count is 0 and not 4.
    EXPECT_EQ(call("import_companies", { { "companies", list } }).error(), Json(kDatabaseText));
    EXPECT_EQ(count_companies(), "0");
    EXPECT_NE(log_text().find("Errore nell'importazione massiva import_producers: Database("), std::string::npos);

    // The unknown author is still in the entry, but the answer names the missing field: the list
    // is read completely before anything is inserted.
    list[4].erase("created_at");
    auto const refused = call("import_companies", { { "companies", list } });
    EXPECT_NE(refused.error().get<std::string>().find("missing field `created_at`"), std::string::npos);
    EXPECT_EQ(count_companies(), "0");
}

class OwnerCompanyTest : public CompanyTest {
protected:
    // The prefix is passed as Json and not as text, so that a test can send null as well as an
    // empty string.
    Json owner(Json gs1, std::string const& category)
    {
        auto record = company("internal", "Gelateria Rossi", "IT01234567890");
        record["pec"] = "rossi@pec.it";
        record["gs1_prefix"] = std::move(gs1);
        record["company_category"] = category;
        return record;
    }

    // Joins value and data type, as in 1/integer. A setting that does not exist reads as an empty
    // text, whereas one with an empty value reads as /integer, so the two can be told apart.
    std::string setting(std::string const& key) const
    {
        return query_text("SELECT value || '/' || data_type FROM configurations WHERE key = '" + key + "'");
    }
};

TEST_F(OwnerCompanyTest, FirstRecordingFillsTheCacheWithTheNewId)
{
    // Before the first recording the answer is null and not an error, and the cache holds no
    // company.
    EXPECT_EQ(call("get_owner_company_data"), Json(nullptr));
    EXPECT_FALSE(app_state::current_company_id(state()));

    EXPECT_EQ(call("insert_owner_company", { { "company", owner("", "2") } }), Json("Dati inseriti correttamente"));
    // The record was sent with id 0, so the 1 in the cache is the id the database gave to the new
    // row.
    EXPECT_EQ(app_state::current_company_id(state()), 1);
    EXPECT_EQ(setting("company_id"), "1/integer");
    EXPECT_EQ(setting("company_category"), "2/integer");
    EXPECT_EQ(setting("gs1_prefix"), "") << "an empty prefix writes no setting";

    auto const read = call("get_owner_company_data");
    ASSERT_TRUE(read);
    // The prefix and the category in this answer come from configurations; the remaining fields
    // belong to the company row.
    EXPECT_EQ(read->size(), 19U);
    EXPECT_EQ((*read)["gs1_prefix"], Json(""));
    EXPECT_EQ((*read)["company_category"], Json("2"));
    EXPECT_EQ((*read)["pec"], Json("rossi@pec.it"));
    // The cached copy must carry the creation time filled in by the database, not the empty text
    // that was sent.
    EXPECT_EQ(state().owner_company.get()->created_at, (*read)["created_at"].get<std::string>());
    EXPECT_NE(log_text().find("[INFO] Aggiunta nuova COMPANY: Gelateria Rossi"), std::string::npos);
}

TEST_F(OwnerCompanyTest, MissingSettingsReadAsTheirDefaults)
{
    insert(company("internal", "Forno"));
    // Sets the owner by hand, with no prefix and no category, so that the defaults are all the
    // command has to fall back on.
    execute_sql("INSERT INTO configurations (key, value) VALUES ('company_id', '1')");
    // insert_owner_company was not called here, so it is this read that puts company 1 into the
    // cache, which the last check of the test relies on.
    auto const read = call("get_owner_company_data");
    EXPECT_EQ((*read)["gs1_prefix"], Json(""));
    EXPECT_EQ((*read)["company_category"], Json("4"));

    // The setting now points at a company that does not exist. This is answered with null, like a
    // setting that was never written.
    execute_sql("UPDATE configurations SET value = '42' WHERE key = 'company_id'");
    EXPECT_EQ(call("get_owner_company_data"), Json(nullptr));
    EXPECT_EQ(app_state::current_company_id(state()), 1) << "finding none keeps the cached company";
}

TEST_F(OwnerCompanyTest, UpdateWritesRowAndSettingsTogether)
{
    ASSERT_TRUE(call("insert_owner_company", { { "company", owner("8012345", "1") } }));
    // Emptied so that the text found in updated_at further down can only come from the update.
    execute_sql("UPDATE companies SET updated_at = NULL");

    // The prefix is sent as null this time, after 8012345 was stored by the insert.
    auto change = owner(nullptr, "3");
    change["id"] = 1;
    change["legal_name"] = "Rossi Catering";
    change["created_by"] = 99;
    // A key that the record does not have is ignored and does not cause a refusal.
    change["unknown_key"] = true;
    EXPECT_EQ(call("update_owner_company", { { "company", change } }), Json("Dati inseriti correttamente"));
    // The setting is still there with an empty value. An insert with an empty prefix writes no
    // setting, but an update has to clear the one that exists.
    EXPECT_EQ(setting("gs1_prefix"), "/integer");
    EXPECT_EQ(setting("company_category"), "3/integer");
    auto const read = *call("get_owner_company_data");
    EXPECT_EQ(read["legal_name"], Json("Rossi Catering"));
    EXPECT_EQ(read["created_by"], Json(1));
    EXPECT_TRUE(read["updated_at"].is_string());
    EXPECT_NE(log_text().find("Modificati dati owner COMPANY: Rossi Catering"), std::string::npos);

    // Reading falls back to a default category, but writing does not: without the key the update
    // is refused.
    change.erase("company_category");
    EXPECT_TRUE(call("update_owner_company", { { "company", change } })
                    .error()
                    .get<std::string>()
                    .find("missing field `company_category`")
                != std::string::npos);
}

TEST_F(OwnerCompanyTest, AnUpdateOfAMissingCompanyWritesNoSetting)
{
    ASSERT_TRUE(call("insert_owner_company", { { "company", owner("8012345", "1") } }));
    auto change = owner("9999999", "3");
    // Only company 1 exists. The settings carry no company id, so writing them for a missing
    // company would overwrite the prefix and category of the real owner.
    change["id"] = 5;
    EXPECT_EQ(call("update_owner_company", { { "company", change } }).error(), Json("Record non trovato"));
    EXPECT_EQ(setting("gs1_prefix"), "8012345/integer");
    EXPECT_EQ(setting("company_category"), "1/integer");
}

TEST_F(OwnerCompanyTest, UpdateLeavesTheCacheAsItWas)
{
    ASSERT_TRUE(call("insert_owner_company", { { "company", owner("8012345", "1") } }));
    auto change = owner("8012345", "3");
    change["id"] = 1;
    change["legal_name"] = "Altro nome";
    ASSERT_TRUE(call("update_owner_company", { { "company", change } }));
    // The cache is inspected directly, because get_owner_company_data can fill it and would blur
    // the result. Code that reads the cache after an update still sees the old name and category.
    EXPECT_EQ(state().owner_company.get()->legal_name, "Gelateria Rossi");
    EXPECT_EQ(state().owner_company.get()->company_category, "1");
}

TEST_F(OwnerCompanyTest, AFailedSettingsWriteUndoesTheWholeChange)
{
    ASSERT_TRUE(call("insert_owner_company", { { "company", owner("8012345", "1") } }));
    // Makes every later insert of the category setting fail. It is created after the first
    // recording, which needs that setting to be written. The key already exists by then, so the
    // update must write its settings as inserts for the trigger to fire.
    execute_sql("CREATE TRIGGER refuse_category BEFORE INSERT ON configurations WHEN NEW.key = 'company_category' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    auto change = owner("9999999", "3");
    change["id"] = 1;
    change["legal_name"] = "Mai salvato";
    EXPECT_EQ(call("update_owner_company", { { "company", change } }).error(), Json(kDatabaseText));
    // The new name and the new prefix are both gone although neither was what failed, so the row
    // and the settings share one transaction.
    EXPECT_EQ(query_text("SELECT legal_name FROM companies"), "Gelateria Rossi");
    EXPECT_EQ(setting("gs1_prefix"), "8012345/integer");
    EXPECT_NE(log_text().find("UPDATE owner company failed!: Database("), std::string::npos);

    // The first recording fails the same way and leaves no company behind.
    execute_sql("DELETE FROM companies; DELETE FROM configurations");
    // The trigger is still in place after the tables were emptied, so this recording also fails at
    // the category.
    EXPECT_EQ(call("insert_owner_company", { { "company", owner("8012345", "1") } }).error(), Json(kDatabaseText));
    EXPECT_EQ(count_companies(), "0");
    // Without this rollback company_id would point at a company that was never stored.
    EXPECT_EQ(setting("company_id"), "");
    EXPECT_EQ(state().owner_company.get()->legal_name, "Gelateria Rossi") << "the cache keeps its last company";
}

} // namespace
} // namespace quorbel
