/*
 * Runs the document and category commands as the desktop user does and checks their answers, their
 * error texts and the rows they leave, audit log included. Helpers fill in a complete document, so
 * that a case names only the fields it is about. The search tests compare the program's
 * suggestions with a plain SQL statement that tests every label. They do so twice, once while rows
 * written directly by SQL are still marked as changed and once after a write of the program has
 * refreshed their search texts, so the comparison has to come before that write.
 */
#include "db/migrations.hpp"
#include "db/pool.hpp"
#include "db/search_functions.hpp"
#include "services/document_service.hpp"
#include "support/asset_test.hpp"
#include "support/earlier_search_indexes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace quorbel {
namespace {

using commands::Json;

// No category exists at the start. A test that files documents first creates one, which gets id 1,
// the category that document fills in by default.
class DocumentTest : public testing::AssetTest {
protected:
    // Puts code and name into the extra fields and sends them. A refusal gives a null value
    // instead of a failure, so a setup call that goes wrong shows up only in later checks.
    Json category(Json code, Json name, Json extra = Json::object())
    {
        extra["code"] = std::move(code);
        extra["name"] = std::move(name);
        return call("create_document_category", { { "category", extra } }).value_or(Json());
    }

    // Lays the given fields over a complete set of defaults; where both have a key, the given
    // value wins. The default path is not created by the fixture.
    Json document(Json fields)
    {
        Json filed {
            { "category_id", 1 }, { "title", "Piano HACCP" }, { "file_name", "" }, { "file_path", "/tmp/x.pdf" }
        };
        // An argument written as {} arrives as a null value and not as an empty object, and update
        // throws when given null.
        if (!fields.is_null())
            filed.update(fields);
        return filed;
    }

    CallResult create(Json fields) { return call("create_document", { { "document", document(std::move(fields)) } }); }

    // Sends a whole document and not only the changes: fields left out go back to the defaults of
    // document, the path among them, and not to what is stored.
    CallResult update(std::int64_t id, Json fields)
    {
        auto changed = document(std::move(fields));
        changed["id"] = id;
        // Unlike the assignment of the id above, emplace leaves an existing key alone, so a test
        // can send active 0 and still get 1 when it says nothing.
        changed.emplace("active", 1);
        return call("update_document", { { "document", changed } });
    }

    // Written in binary mode so that the size on disk is exactly the length of the content, which
    // the size checks count on.
    std::filesystem::path write_file(std::string const& name, std::string const& content)
    {
        auto const path = m_temp.path() / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // Gives the log in the order of writing, each entry as record, operation and user: "3DELETE1"
    // is document 3 deleted by user 1. Without entries the result is an empty string.
    std::string audit_rows() const
    {
        return query_text("SELECT group_concat(entry, ',') FROM (SELECT record_id || operation || user_id AS entry "
                          "FROM audit_logs WHERE table_name = 'documents' ORDER BY id)");
    }

    // Two foods with lots (L240312 active, L240313 blocked), a receiving
    // control with one non-conformity, an open and a resolved incident.
    void add_referable_records()
    {
        // The ids are written out because tests name records by them. The labels that follow from
        // these rows are, for example, "Mozzarella - L240312" for lot 1 and "[P20240312-01]
        // Imballo rotto" for non-conformity 1.
        execute_sql(
            "INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, "
            "created_by) VALUES (1, '1', 'Mozzarella', 1, 1, 1, 'IT', 1), (2, '2', 'Ricotta', 1, 1, 1, 'IT', 1);"
            "INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
            "unit_of_measure_id, status_id, created_by) VALUES (1, 'u1', 1, 'L240312', 1, 'incoming', '', 1, 1, 1),"
            " (2, 'u2', 1, 'L240313', 2, 'incoming', '', 1, 4, 1);"
            "INSERT INTO delivery_controls (id, delivery_document_id, protocol_number, inspector_user_id, "
            "inspection_date) VALUES (1, 1, 'P20240312-01', 1, '2024-03-12');"
            "INSERT INTO delivery_control_issues (id, delivery_control_id, issue_type_id, controlled_quantity, "
            "accepted_quantity, rejected_quantity, outcome, description, created_by) VALUES"
            " (1, 1, 1, 1, 1, 0, 'ok', 'Imballo rotto', 1);"
            "INSERT INTO temperature_incidents (id, storage_unit_id, detected_at, resolved_at, detected_temperature, "
            "description) VALUES (1, 1, '2024-01-01 10:00:00', NULL, 9, 'Cella calda'),"
            " (2, 1, '2024-02-01 10:00:00', '2024-02-01 11:00:00', 9, 'Risolta')");
    }

    // One kind of the reference choice as a plain statement reads it: every
    // offered record's label tested against the text.
    struct PlainChoice {
        // The name sent as referenceTable. The other members are pieces of SQL pasted into a
        // single statement, so they must use the table aliases that from declares.
        std::string table;
        std::string label;
        // A text that equals or begins this column ranks as high as one that does so for the whole
        // label. A lot's number stands in the middle of its label, so by the label alone it could
        // never come first.
        std::string key;
        std::string from;
        // The condition a record must meet to be suggested at all, whatever the text.
        std::string offered;
        // Only the id expression; the descending order is added by the statement itself.
        std::string newest_first;
    };

    // Doubles each single quote, so that "l'olio" becomes 'l''olio'. The patterns are pasted into
    // the statement and not bound, and a lone quote would end the literal early.
    static std::string quoted(std::string const& text)
    {
        std::string sql = "'";
        for (char const character : text)
            sql += character == '\'' ? std::string("''") : std::string(1, character);
        return sql + "'";
    }

    // The ids of a window of the plain statement's suggestions, closest and
    // newest first, joined by commas; on a connection of the program, whose
    // LIKE folds every letter.
    std::string plain_suggestions(PlainChoice const& kind, std::string const& text, int offset, int limit) const
    {
        // The innermost SELECT works out label, key and id of each offered record, the middle one
        // filters, ranks and cuts the window, and the outer one joins the ids. Rank 0 is an exact
        // match of label or key, 1 a match at the start of either, 2 a match elsewhere; within a
        // rank the highest id comes first.
        auto const sql = "SELECT COALESCE(group_concat(id, ','), '') AS ids FROM (SELECT id FROM (SELECT " + kind.label
            + " AS label, " + kind.key + " AS key, " + kind.newest_first + " AS id FROM " + kind.from + " WHERE "
            + kind.offered + ") WHERE label LIKE " + quoted(contains_pattern(text))
            + " ESCAPE '\\' ORDER BY CASE WHEN label LIKE " + quoted(equal_pattern(text)) + " ESCAPE '\\' OR key LIKE "
            + quoted(equal_pattern(text)) + " ESCAPE '\\' THEN 0 WHEN label LIKE " + quoted(starts_with_pattern(text))
            + " ESCAPE '\\' OR key LIKE " + quoted(starts_with_pattern(text))
            + " ESCAPE '\\' THEN 1 ELSE 2 END, id DESC LIMIT " + std::to_string(limit) + " OFFSET "
            + std::to_string(offset) + ")";
        auto connection = pool().acquire();
        EXPECT_TRUE(connection);
        // An aggregate without GROUP BY gives one row even when nothing matches, and COALESCE
        // turns its NULL into an empty text.
        auto const found = (*connection)->query<std::string>(sql, [](db::Row const& row) { return row.text("ids"); });
        EXPECT_TRUE(found) << sql;
        // A failed query also ends as an empty string, but the check above has already recorded it
        // as a failure.
        return found && !found->empty() ? found->front() : std::string();
    }

    // Writes again, as any write of the program does, the labels that rows
    // written beside it changed.
    void write_marked_texts()
    {
        // The transaction changes nothing itself; running one is enough to have the marked rows
        // written again. The check after it makes sure that no mark is left.
        EXPECT_TRUE(db::with_write_transaction(pool(), [](db::WriteTransaction&) -> Result<void> { return {}; }));
        EXPECT_EQ(query_text("SELECT COUNT(*) FROM list_search_changed"), "0");
    }

    // Compares the choice's suggestions for each text, in windows at the
    // start and deep in the list, with the plain statement's: while the
    // rows written beside the program are marked, and once a write of the
    // program has written their labels again. Gives how many of the windows
    // held any.
    int expect_plain_suggestions(PlainChoice const& kind, std::vector<std::string> const& texts,
                                 std::string const& when)
    {
        // Has to run before write_marked_texts, which clears the marks this first comparison is
        // about.
        auto const marked = expect_suggestions_as_now(kind, texts, when + ", marked");
        write_marked_texts();
        // The sum covers both passes, so a limit set by a caller applies to twice the number of
        // its texts times the five windows.
        return marked + expect_suggestions_as_now(kind, texts, when + ", written");
    }

    // Makes one pass over the texts in whatever state the marks are in, and counts the windows for
    // which the plain statement found something.
    int expect_suggestions_as_now(PlainChoice const& kind, std::vector<std::string> const& texts,
                                  std::string const& when)
    {
        // Writes the ids as group_concat does, with commas and no blanks, so that order and
        // content are checked by one string comparison.
        auto const joined = [](std::vector<std::int64_t> const& listed) {
            std::string text;
            for (auto const id : listed)
                text += (text.empty() ? "" : ",") + std::to_string(id);
            return text;
        };
        // Pairs of offset and limit. The deep ones reach far into the large lists, and one that
        // starts beyond the end must be empty on both sides: with 2,261 active lots in the lot
        // test, the window from 2290 holds none.
        std::pair<int, int> const windows[] = { { 0, 30 }, { 30, 30 }, { 0, 200 }, { 590, 30 }, { 2290, 30 } };
        int compared = 0;
        for (auto const& text : texts)
            for (auto const& [offset, limit] : windows) {
                auto const answer = ok(
                    "get_document_reference_options",
                    { { "referenceTable", kind.table }, { "search", text }, { "offset", offset }, { "limit", limit } });
                auto const want = plain_suggestions(kind, text, offset, limit);
                EXPECT_EQ(joined(ids(answer)), want) << when << ": " << text << " from " << offset;
                // Two empty answers agree as well. Counting the others lets the callers demand
                // that enough comparisons had something to compare.
                compared += want.empty() ? 0 : 1;
            }
        return compared;
    }

    // Keeps the order of the rows, which the tests check together with the ids.
    static std::vector<std::int64_t> ids(Json const& rows)
    {
        std::vector<std::int64_t> listed;
        for (auto const& row : rows)
            listed.push_back(row["id"].get<std::int64_t>());
        return listed;
    }
};

// Takes categories through creation, deletion, renaming and return. Deleting only makes one
// inactive, which is why its code stays occupied and it can be brought back.
TEST_F(DocumentTest, CategoriesAreTrimmedCheckedAndKeepTheirCodeForEver)
{
    struct Case {
        Json code;
        Json name;
        char const* refusal;
    };
    // In the first case code and name are both too short, and the answer names the code, which is
    // checked first. In the second, " X " has three characters but only one once trimmed.
    Case const cases[] = {
        { "C", "", "Il codice della categoria deve essere di almeno 2 caratteri" },
        { "CE", " X ", "La denominazione della categoria deve essere di almeno 2 caratteri" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(
            call("create_document_category", { { "category", { { "code", c.code }, { "name", c.name } } } }).error(),
            message(c.refusal));

    // Code and name lose their outer blanks while the description keeps them. The sort order, not
    // sent here, becomes 0.
    auto const created = category(" CE ", " Certificati ", { { "description", " con spazi " } });
    EXPECT_EQ(created,
              Json({ { "id", 1 },
                     { "code", "CE" },
                     { "name", "Certificati" },
                     { "description", " con spazi " },
                     { "active", 1 },
                     { "sort_order", 0 } }));
    // The ids follow the order of creation: Analisi 2, Zeta 3, Alfa 4. The order -1 puts Analisi
    // ahead of the others, which share 0 and are listed by name.
    category("AN", "Analisi", { { "sort_order", -1 } });
    category("ZE", "Zeta");
    category("AL", "Alfa");

    // Deletes Zeta. The same call again succeeds too, while an id that never existed is an error.
    EXPECT_EQ(ok("delete_document_category", { { "categoryId", 3 } }), Json(nullptr));
    EXPECT_EQ(ok("delete_document_category", { { "categoryId", 3 } }), Json(nullptr))
        << "deleting again changes nothing";
    EXPECT_EQ(call("delete_document_category", { { "categoryId", 99 } }).error(), message("Record non trovato"));
    EXPECT_EQ(call("create_document_category", { { "category", { { "code", "ZE" }, { "name", "Nuova" } } } }).error(),
              message("Codice categoria già in uso. Scegli un codice diverso."))
        << "a deleted category's code stays taken";

    auto names = [](Json const& list) {
        std::string joined;
        for (auto const& entry : list)
            joined += entry["name"].get<std::string>() + ",";
        return joined;
    };
    // The full list still holds the deleted Zeta; the active list leaves it out. Both keep the
    // same order.
    EXPECT_EQ(names(ok("get_document_categories")), "Analisi,Alfa,Certificati,Zeta,");
    EXPECT_EQ(names(ok("get_document_categories_active")), "Analisi,Alfa,Certificati,");

    // An update replaces the whole record: no description is sent, so the one stored before is
    // cleared.
    Json change { { "id", 1 }, { "code", "CE" }, { "name", "Certificati" }, { "active", 1 } };
    EXPECT_EQ(ok("update_document_category", { { "category", change } })["description"], Json(nullptr))
        << "keeping the own code passes and an absent description clears it";
    // The code belongs to category 3, which is inactive at this moment, and still counts as taken
    // by another.
    change["code"] = "ZE";
    EXPECT_EQ(call("update_document_category", { { "category", change } }).error(),
              message("Codice categoria già in uso. Scegli un codice diverso."));
    // Sending active 1 for the deleted category is what brings it back. Its own code passes the
    // check for duplicates.
    change = { { "id", 3 }, { "code", "ZE" }, { "name", "Zeta" }, { "active", 1 } };
    EXPECT_EQ(ok("update_document_category", { { "category", change } })["active"], Json(1)) << "reactivated";
    change = { { "id", 42 }, { "code", "NU" }, { "name", "Nessuna" }, { "active", 1 } };
    EXPECT_EQ(call("update_document_category", { { "category", change } }).error(), message("Record non trovato"));

    log_out();
    EXPECT_EQ(category("NO", "Senza utente")["code"], Json("NO")) << "categories need no logged-in user";
}

// A withdrawn document keeps its row and still points to its category, so the category has to stay
// as well.
TEST_F(DocumentTest, ACategoryInUseEvenByAWithdrawnDocumentIsNotDeleted)
{
    category("CE", "Certificati");
    // The document is filed under category 1 through the defaults.
    auto const filed = create({});
    ASSERT_TRUE(filed) << filed.error().dump();
    ok("delete_document", { { "documentId", 1 } });
    EXPECT_EQ(call("delete_document_category", { { "categoryId", 1 } }).error(),
              message("Impossibile eliminare: la categoria è associata a uno o più documenti."));
    // The refused deletion must not have made the category inactive on its way.
    EXPECT_EQ(query_text("SELECT active FROM document_categories"), "1");
}

TEST_F(DocumentTest, FilingIsValidatedBeforeAnythingIsWritten)
{
    category("CE", "Certificati");
    struct Case {
        char const* command;
        Json fields;
        char const* refusal;
    };
    // Shows the order of the checks. With title and path both blank the title is named; a path of
    // blanks and a tab counts as empty. The update has no document 1 to change, yet the answer is
    // about the path, so the fields are checked before the record is looked up. An unknown
    // category ends as a read error.
    Case const cases[] = {
        { "create_document", { { "title", "   " }, { "file_path", "" } }, "Inserisci un titolo per il documento" },
        { "create_document", { { "file_path", " \t " } }, "Seleziona il file da caricare" },
        { "update_document", { { "file_path", "" } }, "Seleziona il file" },
        { "create_document", { { "category_id", 99 } }, "Si è verificato un errore di lettura nella base di dati" },
    };
    for (auto const& c : cases) {
        auto fields = document(c.fields);
        // An update also needs id and active. The comparison goes through string_view because two
        // char pointers would be compared by address.
        if (std::string_view(c.command) == "update_document")
            fields.update({ { "id", 1 }, { "active", 1 } });
        EXPECT_EQ(call(c.command, { { "document", fields } }).error(), message(c.refusal)) << c.command;
    }
    // These fields are valid, so this time the lookup of the record is what fails.
    EXPECT_EQ(update(7, {}).error(), message("Record non trovato"));
    // The same defaults would be accepted with a user logged in, so the missing user is the only
    // reason left for a refusal.
    log_out();
    EXPECT_EQ(create({}).error(), message("Nessun utente autenticato"));
    // Counts the rows after all the refusals, to show that none of them stopped halfway through a
    // write.
    EXPECT_EQ(query_text("SELECT COUNT(*) FROM documents"), "0");
    EXPECT_EQ(audit_rows(), "");
}

// Name, size and type are worked out from the path when the client doesn't send them. Whether the
// file exists is looked up on the disk.
TEST_F(DocumentTest, FileFactsAreTakenFromTheFileUnlessSent)
{
    category("CE", "Certificati");
    // The content is 15 bytes long: eight for "%PDF-1.4", a blank and six letters. That is the
    // size expected below.
    auto const pdf = write_file("Analisi.PDF", "%PDF-1.4 dodici");
    // The blanks around the path have to go before the file is looked up, or its size couldn't be
    // read. The description keeps its own.
    auto const measured = create(
        { { "title", "  Analisi  " }, { "file_path", " " + pdf.string() + " " }, { "description", " note " } });
    ASSERT_TRUE(measured) << measured.error().dump();
    EXPECT_EQ((*measured)["title"], Json("Analisi"));
    EXPECT_EQ((*measured)["description"], Json(" note "));
    EXPECT_EQ((*measured)["file_path"], Json(pdf.string()));
    EXPECT_EQ((*measured)["file_name"], Json("Analisi.PDF"));
    EXPECT_EQ((*measured)["file_size"], Json(15));
    EXPECT_EQ((*measured)["mime_type"], Json("application/pdf"));
    EXPECT_EQ((*measured)["file_exists"], Json(true));
    // The answer to a filing leaves the category's name empty although category 1 exists; the list
    // of documents fills it in.
    EXPECT_EQ((*measured)["category_name"], Json(nullptr));
    // Fixes the number of fields in the answer, so adding or dropping one fails here.
    EXPECT_EQ(measured->size(), 19U);

    // Values sent by the client win over the real ones: size 3 stands although the file has 15
    // bytes. An empty type is kept as sent, whereas an empty file name, as in the defaults, is
    // replaced by the one from the path.
    auto const sent = create({ { "file_path", pdf.string() },
                               { "file_name", "Mio nome.txt" },
                               { "mime_type", "" },
                               { "file_size", 3 },
                               { "reference_table", "altro" } });
    EXPECT_EQ((*sent)["file_name"], Json("Mio nome.txt"));
    EXPECT_EQ((*sent)["mime_type"], Json(""));
    EXPECT_EQ((*sent)["file_size"], Json(3));
    EXPECT_EQ((*sent)["reference_table"], Json("altro"));

    // A backslash path is split at its backslashes on this platform too. The file isn't there, so
    // it has no size, but the type depends on the extension alone and is still known.
    auto const missing = create({ { "file_path", "C:\\Archivio\\scheda.xlsm" } });
    EXPECT_EQ((*missing)["file_name"], Json("scheda.xlsm"));
    EXPECT_EQ((*missing)["file_size"], Json(nullptr));
    EXPECT_EQ((*missing)["mime_type"], Json("application/vnd.ms-excel.sheet.macroenabled.12"));
    EXPECT_EQ((*missing)["file_exists"], Json(false));

    // The new path leads to no file, so the size becomes null and the earlier 15 must not survive.
    auto const changed = update(1, { { "file_path", (m_temp.path() / "altrove.pdf").string() }, { "active", 0 } });
    EXPECT_EQ((*changed)["file_size"], Json(nullptr)) << "the facts are taken afresh on every change";
    EXPECT_EQ((*changed)["active"], Json(0));
    EXPECT_EQ(audit_rows(), "1INSERT1,2INSERT1,3INSERT1,1UPDATE1");
}

// Needs no files and no records: both functions work on the text of the path and the name.
TEST_F(DocumentTest, FileNamesAndTypesFollowTheLastNameOfThePath)
{
    struct Case {
        char const* path;
        char const* name;
        char const* file_name;
        char const* mime_type;
    };
    // A name that isn't blank is used as it is, with its outer blanks, as " .profile " shows.
    // Otherwise the last part of the path counts, a trailing slash being ignored, so
    // "/archivio/dir/" gives "dir". When nothing usable is left, as with "C:\" or "..", the name
    // is "document". Only the last extension gives the type, whatever its case, and an unknown one
    // gives application/octet-stream.
    Case const cases[] = {
        { "/archivio/Analisi.PDF", "", "Analisi.PDF", "application/pdf" },
        { "C:\\", " ", "document", "application/octet-stream" },
        { "/archivio/dir/", "", "dir", "application/octet-stream" },
        { "/archivio/..", "", "document", "application/octet-stream" },
        { "/x", "archivio.tar.gz", "archivio.tar.gz", "application/octet-stream" },
        { "/x", "foto.JPEG", "foto.JPEG", "image/jpeg" },
        { "/x", " .profile ", " .profile ", "application/octet-stream" },
        { "C:\\Doc\\offerta.docx", "", "offerta.docx",
          "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
    };
    for (auto const& c : cases) {
        // The type is taken from the resolved name and not from the path, so the name has to be
        // worked out first.
        auto const file_name = document_service::resolve_file_name(c.path, c.name);
        EXPECT_EQ(file_name, c.file_name) << c.path;
        EXPECT_EQ(document_service::mime_type_from_extension(file_name), c.mime_type) << c.path;
    }
}

// Checks what keeps a document in the list and what doesn't: a missing or deleted category and a
// missing file do, being withdrawn doesn't.
TEST_F(DocumentTest, TheListShowsActiveDocumentsNewestFirstWithCategoryAndFilePresence)
{
    EXPECT_EQ(ok("get_documents"), Json::array());
    category("CE", "Certificati");
    auto const pdf = write_file("piano.pdf", "x");
    ASSERT_TRUE(create({ { "title", "Vecchio" }, { "file_path", pdf.string() } }));
    // The path of this document is a folder that does exist.
    ASSERT_TRUE(create({ { "title", "Cartella" }, { "file_path", m_temp.path().string() } }));
    ASSERT_TRUE(create({ { "title", "Ritirato" } }));
    // Gives documents 1 to 3 the first three days of January 2024 by their ids. Orfano is inserted
    // after that update and keeps its own later time, so it comes first; its category 42 does not
    // exist. Afterwards all categories are made inactive.
    execute_sql("UPDATE documents SET created_at = '2024-01-0' || id || ' 10:00:00';"
                "INSERT INTO documents (category_id, title, file_name, file_path, created_by) "
                "VALUES (42, 'Orfano', 'o.pdf', '/o.pdf', 1);"
                "UPDATE document_categories SET active = 0");
    // Withdrawn twice: both calls succeed, and both appear in the log checked at the end.
    ok("delete_document", { { "documentId", 3 } });
    ok("delete_document", { { "documentId", 3 } });
    EXPECT_EQ(call("delete_document", { { "documentId", 9 } }).error(), message("Record non trovato"));

    auto const listed = ok("get_documents");
    ASSERT_EQ(listed.size(), 3U);
    EXPECT_EQ(listed[0]["title"], Json("Orfano"));
    EXPECT_EQ(listed[0]["category_name"], Json(nullptr));
    EXPECT_EQ(listed[1]["title"], Json("Cartella"));
    EXPECT_EQ(listed[1]["file_exists"], Json(false)) << "a folder is no file";
    EXPECT_EQ(listed[2]["category_name"], Json("Certificati")) << "a deleted category is still named";
    EXPECT_EQ(listed[2]["file_exists"], Json(true));
    EXPECT_EQ(listed[2]["reference_label"], Json(nullptr));

    // The list looks at the disk each time it is asked, so a file removed after the filing shows
    // as missing at once.
    std::filesystem::remove(pdf);
    EXPECT_EQ(ok("get_documents")[2]["file_exists"], Json(false));
    // Orfano was inserted by SQL and not by a command, so it has no entry here.
    EXPECT_EQ(audit_rows(), "1INSERT1,2INSERT1,3INSERT1,3DELETE1,3DELETE1");
    log_out();
    EXPECT_EQ(call("delete_document", { { "documentId", 1 } }).error(), message("Nessun utente autenticato"));
    // Reading the list needs no user, and the deletion just refused has left all three documents
    // in place.
    EXPECT_EQ(ok("get_documents").size(), 3U);
}

// Checks which records the whole lists offer and in which order, with rows that each fail one
// condition.
TEST_F(DocumentTest, ReferenceOptionsListNonConformitiesActiveLotsAndOpenIncidents)
{
    EXPECT_EQ(ok("get_document_reference_options").dump(), R"({"ncs":[],"lots":[],"temperature_incidents":[]})");
    execute_sql(
        "INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, created_by) "
        "VALUES (1, '1', 'Mozzarella', 1, 1, 1, 'IT', 1), (2, '2', 'Ricotta', 1, 1, 1, 'IT', 1);"
        "INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, unit_of_measure_id, "
        "status_id, created_by) VALUES (1, 'u1', 1, 'L2', 1, 'incoming', '', 1, 1, 1),"
        " (2, 'u2', 1, 'L1', 2, 'incoming', '', 1, 1, 1), (3, 'u3', 1, 'L0', 1, 'incoming', '', 1, 4, 1),"
        " (4, 'u4', 1, 'L3', 99, 'incoming', '', 1, 1, 1);"
        "INSERT INTO delivery_controls (id, delivery_document_id, protocol_number, inspector_user_id, inspection_date) "
        "VALUES (1, 1, 'P2', 1, '2024-03-12'), (2, 1, 'P1', 1, '2024-03-12');"
        "INSERT INTO delivery_control_issues (id, delivery_control_id, issue_type_id, controlled_quantity, "
        "accepted_quantity, rejected_quantity, outcome, description, created_by) VALUES"
        " (1, 1, 1, 1, 1, 0, 'ok', 'Temperatura fuori limite', 1), (2, 2, 1, 1, 1, 0, 'ok', NULL, 1),"
        " (3, 2, NULL, 1, 1, 0, 'ok', 'Nessun problema', 1), (4, 9, 1, 1, 1, 0, 'ok', 'Senza controllo', 1);"
        "INSERT INTO temperature_incidents (id, storage_unit_id, detected_at, resolved_at, detected_temperature, "
        "description) VALUES (1, 1, '2024-01-01 10:00:00', NULL, 9, 'Prima'), (2, 1, '2024-02-01 10:00:00', '', 9, ''),"
        " (3, 1, '2024-03-01 10:00:00', '2024-03-01 11:00:00', 9, 'Risolta')");
    // Lots go by number and not by label: "Ricotta - L1" stands before "Mozzarella - L2".
    // Non-conformities start with protocol P1, and incidents with the newest. A missing
    // description leaves the label "[P1] " with its trailing blank.
    EXPECT_EQ(ok("get_document_reference_options"),
              Json::parse(R"({"ncs":[{"id":2,"reference_table":"delivery_control_issues","label":"[P1] "},
                                     {"id":1,"reference_table":"delivery_control_issues","label":"[P2] Temperatura fuori limite"}],
                              "lots":[{"id":2,"reference_table":"lots","label":"Ricotta - L1"},
                                      {"id":1,"reference_table":"lots","label":"Mozzarella - L2"}],
                              "temperature_incidents":[{"id":2,"reference_table":"temperature_incidents","label":""},
                                                       {"id":1,"reference_table":"temperature_incidents","label":"Prima"}]})"));
}

// Checks paging, the total and the search, which looks only at the texts a row shows and compares
// them without regard to case.
TEST_F(DocumentTest, TheArchiveComesInWindowsNewestFirstSearchedInTheDatabase)
{
    category("CE", "Certificati");
    category("AN", "Analisi chimiche");
    add_referable_records();
    auto const pdf = write_file("piano.pdf", "x");
    using Ids = std::vector<std::int64_t>;
    // The documents get ids 1 to 6 in this order, and the expected lists below use those numbers.
    // Only the first has a file on the disk.
    Json const filed[] = {
        { { "title", "Piano 100% HACCP" }, { "file_path", pdf.string() }, { "description", "Rivisto dal consulente" } },
        { { "title", "Analisi acqua" }, { "category_id", 2 }, { "reference_table", "lots" }, { "reference_id", 1 } },
        { { "title", "Scheda ricotta" }, { "reference_table", "lots" }, { "reference_id", 2 } },
        { { "title", "Verbale" },
          { "issuer_name", "ASL Roma" },
          { "reference_table", "temperature_incidents" },
          { "reference_id", 1 } },
        { { "title", "Reclamo" },
          { "reference_table", "delivery_control_issues" },
          { "reference_id", 1 },
          { "file_path", "C:\\Archivio\\reclamo_fornitore.pdf" } },
        { { "title", "Ritirato" } },
    };
    for (auto const& fields : filed)
        ASSERT_TRUE(create(fields));
    // Documents 4 and 5 were filed in the same second; document 3 expires.
    execute_sql("UPDATE documents SET created_at = '2024-0' || min(id, 4) || '-01 10:00:00', "
                "issue_date = CASE id WHEN 5 THEN 'in attesa' ELSE '2023-1' || id || '-05' END, "
                "expiry_date = CASE id WHEN 3 THEN '2025-06-30' END");
    ok("delete_document", { { "documentId", 6 } });

    // Documents 5 and 4 have the same time, so the higher id goes first. The total is 5 and not 2,
    // as it ignores the window, and it leaves out the withdrawn document 6.
    auto const first = ok("get_documents", { { "limit", 2 } });
    EXPECT_EQ(ids(first["rows"]), (Ids { 5, 4 }));
    EXPECT_EQ(first["total"], 5);
    // Windows of two split the five documents into 5 and 4, then 3 and 2, then 1 alone, with no
    // overlap and no gap.
    EXPECT_EQ(ids(ok("get_documents", { { "offset", 2 }, { "limit", 2 } })["rows"]), (Ids { 3, 2 }));
    EXPECT_EQ(ids(ok("get_documents", { { "offset", 4 }, { "limit", 2 } })["rows"]), (Ids { 1 }));

    struct Case {
        char const* search;
        Ids expected;
    };
    // The percent sign and the underscore stand for themselves: "0_" finds nothing, and "_" only
    // the file reclamo_fornitore.pdf. "L2403" is part of two lot numbers and finds both documents
    // that refer to them.
    Case const cases[] = {
        { "100%", { 1 } },
        { "0_", {} },
        { "_", { 5 } },
        // The row shows no description, issuer or date.
        { "consulente", {} },
        { "chimiche", { 2 } },
        { "piano.pdf", { 1 } },
        { "reclamo_f", { 5 } },
        { "asl", {} },
        { "12/2023", {} },
        { "2023-12", {} },
        { "05/12/2023", {} },
        { "30/06/2025", {} },
        { "IN ATTESA", {} },
        // The reference cell: its kind, then the record's label.
        { "Lotto: Mozzarella - L240312", { 2 } },
        { "anomalia: ", { 4 } },
        // "NC" of the reference, and "MANCANTE" of each file not there.
        { "nc", { 5, 4, 3, 2 } },
        { "Mozzarella - L240312", { 2 } },
        { "MOZZARELLA", { 2 } },
        { "lla - L2", { 2 } },
        { "L2403", { 3, 2 } },
        { "cella calda", { 4 } },
        { "[P20240312-01] Imballo", { 5 } },
        { "Ritirato", {} },
        { "  verbale  ", { 4 } },
    };
    // The first document's row shows its path, whose folder has a name made
    // up at random: a search that the name holds finds it too.
    auto const shown_path = db::folded_text(pdf.string());
    for (auto const& c : cases) {
        auto expected = c.expected;
        // Cuts the outer blanks as the search does: "  verbale  " first becomes "verbale  ", and
        // the next line removes the rest. A case must hold at least one other character, because
        // substr throws when there is none to start from.
        auto const searched = db::folded_text(
            std::string_view(c.search).substr(std::string_view(c.search).find_first_not_of(' ')));
        auto const trimmed = searched.substr(0, searched.find_last_not_of(' ') + 1);
        // Document 1 is the oldest and so the last of any result, which is why it can simply be
        // put at the end. It is added only when the case doesn't list it already.
        if (shown_path.find(trimmed) != std::string::npos && std::ranges::find(expected, 1) == expected.end())
            expected.push_back(1);
        auto const answer = ok("get_documents", { { "search", c.search }, { "limit", 50 } });
        EXPECT_EQ(ids(answer["rows"]), expected) << c.search;
        EXPECT_EQ(answer["total"], expected.size()) << c.search;
    }

    auto const whole = ok("get_documents");
    ASSERT_TRUE(whole.is_array()) << "without a limit, the whole list as it always was";
    EXPECT_EQ(ids(whole), (Ids { 5, 4, 3, 2, 1 }));
    // A copy that can be changed, because the loop takes the labels out before the rows are
    // compared.
    auto window = ok("get_documents", { { "limit", 50 } })["rows"];
    Json labels = Json::array();
    // The whole list carries no labels. Setting them to null here, after putting them aside, lets
    // the other fields be compared in one step.
    for (auto& row : window) {
        labels.push_back(row["reference_label"]);
        row["reference_label"] = nullptr;
    }
    EXPECT_EQ(window, whole) << "a window lists each document as the whole list does, beside its label";
    EXPECT_EQ(labels, Json::parse(R"(["[P20240312-01] Imballo rotto", "Cella calda", "Ricotta - L240313",
                                      "Mozzarella - L240312", null])"))
        << "a blocked lot, no longer offered, is still named";
    // The fifth row is document 1, the only one whose file was written.
    EXPECT_EQ(window[4]["file_exists"], Json(true));
}

// A LAN client may file a document under any record: the archive names it,
// not its table and id.
TEST_F(DocumentTest, TheArchiveNamesEveryRecordADocumentRefersTo)
{
    category("CE", "Certificati");
    add_referable_records();
    // Company 83 is also the sender of delivery document 7, so both records can be named by a
    // document.
    execute_sql("INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (83, 'supplier', 'Caseificio "
                "Sole', 1);"
                "INSERT INTO delivery_documents (id, document_number, document_date, sender_id, received_date) VALUES "
                "(7, 'DDT 112', '2024-03-12', 83, '2024-03-12')");
    struct Case {
        char const* table;
        std::int64_t id;
        Json label;
    };
    // Incident 2 is resolved and no longer offered, but still named. A record that doesn't exist
    // and a table that isn't known both give null instead of an error.
    std::vector<Case> const cases {
        { "companies", 83, "Caseificio Sole" },
        { "delivery_documents", 7, "DDT 112" },
        { "foods", 2, "Ricotta" },
        { "temperature_incidents", 2, "Risolta" },
        { "companies", 84, nullptr },
        { "unknown_table", 1, nullptr },
    };
    // The table's name serves as the title, which tells the rows apart and gives the search
    // something to find.
    for (auto const& c : cases)
        ASSERT_TRUE(create({ { "title", c.table }, { "reference_table", c.table }, { "reference_id", c.id } }));
    auto const rows = ok("get_documents", { { "limit", 50 } })["rows"];
    ASSERT_EQ(rows.size(), cases.size());
    for (auto const& row : rows) {
        // Documents are numbered from 1 in the order of the cases, so the id less one is the index
        // of its case.
        auto const index = row["id"].get<std::size_t>() - 1;
        EXPECT_EQ(row["reference_label"], cases[index].label) << cases[index].table << " " << cases[index].id;
    }
    // Each is found by the label it shows.
    std::pair<char const*, std::vector<std::int64_t>> const searches[] = {
        { "CASEIFICIO SOLE", { 1 } }, { "ddt 112", { 2 } }, { "T 1", { 2 } },
        { "RICOTTA", { 3 } },         { "risolta", { 4 } }, { "UNKNOWN_TABLE", { 6 } },
    };
    // Document 6 has no label and is found by its title. "T 1" matches across the blank in "DDT
    // 112".
    for (auto const& [search, expected] : searches)
        EXPECT_EQ(ids(ok("get_documents", { { "search", search }, { "limit", 50 } })["rows"]), expected) << search;
}

// Checks the ranking with small, hand-made numbers; the two tests after it repeat the comparison
// on thousands of rows.
TEST_F(DocumentTest, TheReferenceChoiceSuggestsAFewRecordsOfOneKindAsTheUserTypes)
{
    add_referable_records();
    // The lot numbers are variations of L2403: the number itself, one with a letter in front, and
    // two that go on after it, one of them with both wildcard characters.
    execute_sql(
        "INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
        "unit_of_measure_id, status_id, created_by) VALUES (3, 'u3', 1, 'L2403', 2, 'incoming', '', 1, 1, 1),"
        " (4, 'u4', 1, 'XL2403', 1, 'incoming', '', 1, 1, 1), (5, 'u5', 1, 'L2403_5%', 1, 'incoming', '', 1, 1, 1),"
        " (6, 'u6', 1, 'L24031', 2, 'incoming', '', 1, 1, 1);"
        "INSERT INTO delivery_controls (id, delivery_document_id, protocol_number, inspector_user_id, "
        "inspection_date) VALUES (2, 1, 'P20240312-011', 1, '2024-03-12');"
        "INSERT INTO delivery_control_issues (id, delivery_control_id, issue_type_id, controlled_quantity, "
        "accepted_quantity, rejected_quantity, outcome, description, created_by) VALUES"
        " (2, 2, 1, 1, 1, 0, 'ok', NULL, 1), (3, 2, NULL, 1, 1, 0, 'ok', 'Senza tipo', 1);"
        "INSERT INTO temperature_incidents (id, storage_unit_id, detected_at, resolved_at, "
        "detected_temperature, description) VALUES (3, 1, '2024-03-01 10:00:00', '', 9, 'Cella 2 calda')");
    using Ids = std::vector<std::int64_t>;
    struct Case {
        Json arguments;
        Ids expected;
    };
    // For "L2403", lot 3 has exactly that number and comes first. Lots 6, 5 and 1 begin with it
    // and follow from the highest id down, and lot 4, "XL2403", only contains it and comes last.
    // Lot 2 is blocked and missing throughout, so the second window of three holds only 3 and 1.
    // An unknown kind or none gives an empty list.
    Case const cases[] = {
        { { { "referenceTable", "lots" }, { "limit", 3 } }, { 6, 5, 4 } },
        { { { "referenceTable", "lots" }, { "limit", 3 }, { "offset", 3 } }, { 3, 1 } },
        { { { "referenceTable", "lots" }, { "limit", 10 }, { "search", "L2403" } }, { 3, 6, 5, 1, 4 } },
        { { { "referenceTable", "lots" }, { "limit", 10 }, { "search", "Ricotta - L2403" } }, { 3, 6 } },
        { { { "referenceTable", "lots" }, { "limit", 10 }, { "search", "mozzarella" } }, { 5, 4, 1 } },
        { { { "referenceTable", "lots" }, { "limit", 10 }, { "search", "3_" } }, { 5 } },
        { { { "referenceTable", "lots" }, { "limit", 10 }, { "search", "%" } }, { 5 } },
        { { { "referenceTable", "lots" }, { "limit", 10 }, { "search", "L240313" } }, {} },
        { { { "referenceTable", "delivery_control_issues" }, { "limit", 10 } }, { 2, 1 } },
        { { { "referenceTable", "delivery_control_issues" }, { "limit", 10 }, { "search", "P20240312-01" } },
          { 1, 2 } },
        { { { "referenceTable", "delivery_control_issues" }, { "limit", 10 }, { "search", "imballo" } }, { 1 } },
        { { { "referenceTable", "temperature_incidents" }, { "limit", 10 } }, { 3, 1 } },
        { { { "referenceTable", "temperature_incidents" }, { "limit", 10 }, { "search", "Cella calda" } }, { 1 } },
        { { { "referenceTable", "altro" }, { "limit", 10 } }, {} },
        { { { "limit", 10 } }, {} },
    };
    // The first round runs while the inserted rows are still marked; the write at its end clears
    // the marks for the second round, which must give the same answers.
    for (auto const labels : { "marked", "written" }) {
        for (auto const& [arguments, expected] : cases) {
            auto const answer = ok("get_document_reference_options", arguments);
            ASSERT_TRUE(answer.is_array()) << arguments.dump();
            EXPECT_EQ(ids(answer), expected) << labels << ": " << arguments.dump();
        }
        write_marked_texts();
    }

    auto const whole = ok("get_document_reference_options");
    ASSERT_TRUE(whole.is_object()) << "without a limit, every kind's whole list as it always was";
    // The whole list goes by the text of the number: L2403, L24031, L240312, L2403_5%, XL2403. The
    // windows above follow rank and id instead.
    EXPECT_EQ(ids(whole["lots"]), (Ids { 3, 6, 1, 5, 4 }));
    auto const suggested = ok("get_document_reference_options",
                              { { "referenceTable", "lots" }, { "limit", 1 }, { "search", "XL2403" } });
    // Lot 4 has the number XL2403 and stands last of the five, hence index 4.
    EXPECT_EQ(suggested[0], whole["lots"][4]) << "a suggestion is the option the whole list holds";
    EXPECT_EQ(
        ok("get_document_reference_options", { { "referenceTable", "delivery_control_issues" }, { "limit", 1 } })[0],
        Json::parse(R"({"id":2,"reference_table":"delivery_control_issues","label":"[P20240312-011] "})"));
    EXPECT_FALSE(call("get_document_reference_options", { { "limit", "tre" } })) << "a limit that is no number";
}

// Lots are found through where the text can be, or walked newest first when
// a text finds many: whichever way, the suggestions are those that testing
// every lot's label gives.
TEST_F(DocumentTest, LotSuggestionsAmongManyLotsAreThoseEveryLabelGives)
{
    // Brings in foods 1 and 2, to which the old lot 5 refers, and the two lots numbered 1 and 2.
    add_referable_records();
    // 2,400 lots of 40 foods "Farina NN"; numbers "F<i>", "L-<i>" or
    // "Farina <i>"; every 17th blocked; one old lot whose number is "Farina".
    execute_sql("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 42) "
                "INSERT INTO foods (id, gtin, name, default_unit_of_measure_id, category_id, producer_id, country, "
                "created_by) SELECT i, i, printf('Farina %02d', i), 1, 1, 1, 'IT', 1 FROM n;"
                "INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                "unit_of_measure_id, status_id, created_by) VALUES (5, 'u5', 1, 'Farina', 1, 'incoming', '', 1, 1, 1);"
                "WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 2409) "
                "INSERT INTO lots (id, lot_uuid, supplier_id, number, food_id, lot_type, expiration_date, "
                "unit_of_measure_id, status_id, created_by) SELECT i, 'u' || i, 1, "
                "CASE i % 3 WHEN 0 THEN 'F' || i WHEN 1 THEN 'L-' || i ELSE 'Farina ' || i END, 3 + i % 40, "
                "'incoming', '', 1, CASE WHEN i % 17 = 0 THEN 4 ELSE 1 END, 1 FROM n");
    // The plain definition of a lot suggestion. The inner joins drop lots without a food or
    // status, and the number is the key, so a search for "F1005" puts that lot first.
    PlainChoice const lots {
        .table = "lots",
        .label = "COALESCE(f.name, '') || ' - ' || COALESCE(l.number, '')",
        .key = "l.number",
        .from = "lots l JOIN foods f ON f.id = l.food_id JOIN lot_status ls ON ls.id = l.status_id",
        .offered = "ls.code = 'active'",
        .newest_first = "l.id"
    };
    // The texts range from single letters to whole labels, in both cases and across the separator.
    // "Farina" is the exact number of lot 5, which must come before the many newer lots that only
    // begin with it. "Farina 03 - L-1000" is lot 1000: 1000 % 3 is 1, which gives "L-", and 3 +
    // 1000 % 40 gives food 3.
    std::vector<std::string> const texts { "F",
                                           "f1",
                                           "Farina",
                                           "farina 0",
                                           "Farina 1",
                                           "a",
                                           "ina",
                                           "0",
                                           "12",
                                           "L-",
                                           "l-2",
                                           "L-2",
                                           "- L-1",
                                           "-",
                                           "5 - L",
                                           "05 - L-",
                                           "Farina 05 -",
                                           "Farina 03 - L-1000",
                                           "FARINA 03 - l-1000",
                                           "Farina 12 - Farina 2",
                                           "F1005",
                                           "Farina 2",
                                           "%",
                                           "_",
                                           "\\",
                                           "zzz",
                                           "Mozzarella - Farina" };
    // The 27 texts in five windows and two passes make 270 comparisons, and more than 60 of them
    // must be of lists with something in them.
    EXPECT_GT(expect_plain_suggestions(lots, texts, "as made"), 60) << "most windows hold suggestions";

    // Renumbered and deleted lots are found by their number as it is now.
    execute_sql("UPDATE lots SET number = 'ÈL-2001' WHERE id = 2001; UPDATE lots SET number = 'Farina 9' WHERE id = "
                "1000; DELETE FROM lots WHERE id IN (2002, 1001)");
    // Lot 2001 is now "ÈL-2001": "èl-2" finds it at the start of the number, "L-2001" inside it.
    // The deleted lots must not turn up even while the changes are still marked.
    EXPECT_GT(expect_plain_suggestions(lots, { "èl-2", "L-2001", "Farina 9", "L-200", "1001", "9" }, "renumbered"), 10);
}

// Non-conformities are found through the index of their labels and the
// protocols' own index, or walked newest first: whichever way, the
// suggestions are those that testing every label gives, also after their
// lines and controls change, and in a file of an earlier version, whose
// trigram indexes of the labels its start drops.
TEST_F(DocumentTest, NonConformitySuggestionsAmongManyLinesAreThoseEveryLabelGives)
{
    // Non-conformity 1 of the small set stays in the data beside the generated lines and is the
    // oldest of them.
    add_referable_records();
    // 400 controls "RC-P<c>", "RC-<c>" or, every 50th, "Già-<c>"; 3,600 lines, a
    // third of them without an issue type, with five descriptions (one NULL,
    // one holding "]").
    execute_sql("WITH RECURSIVE n(c) AS (SELECT 10 UNION ALL SELECT c + 1 FROM n WHERE c < 409) "
                "INSERT INTO delivery_controls (id, delivery_document_id, protocol_number, inspector_user_id, "
                "inspection_date) SELECT c, 1, CASE WHEN c % 50 = 0 THEN 'Già-' || c WHEN c % 2 = 0 THEN "
                "printf('RC-P%05d', c) ELSE printf('RC-%05d', c) END, 1, '2024-03-12' FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 3609) "
                "INSERT INTO delivery_control_issues (id, delivery_control_id, issue_type_id, controlled_quantity, "
                "accepted_quantity, rejected_quantity, outcome, description, created_by) SELECT i, 10 + i % 400, "
                "CASE WHEN i % 3 = 0 THEN NULL ELSE 1 END, 1, 1, 0, 'ok', CASE i % 5 WHEN 0 THEN NULL WHEN 1 THEN "
                "'Etichetta già strappata' WHEN 2 THEN 'Confezioni danneggiate ' || i WHEN 3 THEN 'Imballo] aperto' "
                "ELSE 'Colli schiacciati' END, 1 FROM n");
    // The label joins two tables, so it changes when either the line or its control does. The
    // protocol number is the key, and lines without an issue type are not offered.
    PlainChoice const non_conformities {
        .table = "delivery_control_issues",
        .label = "'[' || COALESCE(dc.protocol_number, '') || '] ' || COALESCE(dci.description, '')",
        .key = "dc.protocol_number",
        .from = "delivery_control_issues dci JOIN delivery_controls dc ON dc.id = dci.delivery_control_id",
        .offered = "dci.issue_type_id IS NOT NULL",
        .newest_first = "dci.id"
    };
    // Many texts cross the bracket or start with it. Line i belongs to control 10 + i % 400, and
    // as 400 is a multiple of 5, the lines of one control share one kind of description. Control
    // 11 has lines such as 401, with 401 % 5 = 1, "Etichetta già strappata". "[RC-00011] Imballo]
    // aperto" therefore joins two texts that occur only apart and must find nothing.
    std::vector<std::string> const texts { "P0001",
                                           "p0001",
                                           "RC-P00012",
                                           "[RC-P0001",
                                           "[rc-p00012] Eti",
                                           "[RC-P00012] ",
                                           "[RC-00011] Imballo] aperto",
                                           "] ",
                                           "]",
                                           "[",
                                           "[]",
                                           "Imballo]",
                                           "] Imballo] a",
                                           "1] C",
                                           "12] ",
                                           "GIÀ",
                                           "già s",
                                           "GIÀ-",
                                           "[già-1",
                                           "Confezioni",
                                           "Confezioni danneggiate 1",
                                           "RC-",
                                           "rc-0",
                                           "RC-P",
                                           "rc-p00",
                                           "R",
                                           "c",
                                           "a",
                                           "i",
                                           "tti",
                                           "Q",
                                           "À",
                                           "zz",
                                           "%",
                                           "_",
                                           "danneggiate 9" };
    EXPECT_GT(expect_plain_suggestions(non_conformities, texts, "as made"), 60) << "most windows hold suggestions";

    execute_sql("UPDATE delivery_control_issues SET description = 'Odore anomalo' WHERE id = 11;"
                "UPDATE delivery_controls SET protocol_number = 'NUOVO-1' WHERE id = 21;"
                "UPDATE delivery_control_issues SET issue_type_id = NULL WHERE id = 13;"
                "UPDATE delivery_control_issues SET issue_type_id = 2, description = 'Quarantena' WHERE id = 15;"
                "DELETE FROM delivery_control_issues WHERE id IN (14, 22)");
    // Holds old and new texts together: "NUOVO" must find the lines of control 21, and "RC-00021",
    // its former number, must find none.
    std::vector<std::string> const changed {
        "Odore",      "[RC-00011] E", "NUOVO", "nuovo-1] ", "RC-00021",
        "[RC-00013]", "quarantena",   "Q",     "[RC-00014", "Confezioni danneggiate 22"
    };
    EXPECT_GT(expect_plain_suggestions(non_conformities, changed, "after changes"), 4);

    // Puts the earlier indexes into the file, which the migration on the next line then has to
    // deal with. The data stay the same, so the texts used before must give the same answers
    // afterwards.
    execute_sql(testing::kEarlierSearchIndexes);
    ASSERT_TRUE(db::migrations::run_migrations(pool()));
    EXPECT_GT(expect_plain_suggestions(non_conformities, changed, "in a file of an earlier version"), 4);
    // Writes once more after the migration, to see that changes still reach the search. Control 21
    // gets its first number back, so now "nuovo-1] " finds nothing and "RC-00021" finds its lines
    // again.
    execute_sql("UPDATE delivery_control_issues SET description = 'Odore forte' WHERE id = 11;"
                "UPDATE delivery_controls SET protocol_number = 'RC-00021' WHERE id = 21");
    std::vector<std::string> const written { "Odore forte", "nuovo-1] ", "RC-00021" };
    // With only three texts, one of them without a match, it is enough that some window holds a
    // suggestion.
    EXPECT_GT(expect_plain_suggestions(non_conformities, written, "written in a file of an earlier version"), 0);
}

// The same path can be opened for one document and refused for another: what counts is who set it,
// and for a LAN client also where it leads.
TEST_F(DocumentTest, TheOpenerReachesALanClientsPathOnlyInsideTheArchive)
{
    category("CE", "Certificati");
    auto const outside = write_file("chiave.pem", "segreto");
    auto const archive = m_temp.path() / "data" / "documents";
    std::filesystem::create_directories(archive);
    // Filed through the command, so document 1 has a path chosen at the desktop, although it lies
    // outside the archive.
    ASSERT_TRUE(create({ { "file_path", outside.string() } }));
    // Rows inserted without saying where the path came from are treated like those of a LAN
    // client. Document 2 repeats the path of document 1, and document 3 leads into the archive by
    // way of "..".
    execute_sql("INSERT INTO documents (category_id, title, file_name, file_path, created_by) VALUES "
                "(1, 'Fuori', 'f', '"
                + outside.string()
                + "', 1),"
                  "(1, 'Dentro', 'd', '"
                + (archive / ".." / "documents" / "doc_1.pdf").string() + "', 1)");

    EXPECT_EQ(ok("get_document_open_path", { { "documentId", 1 } }), Json(outside.string()));
    EXPECT_TRUE(call("get_document_open_path", { { "documentId", 2 } }).error()["message"].is_string());
    // The answer is the resolved path, without "..". The file doc_1.pdf was never written;
    // weakly_canonical accepts a last part that doesn't exist.
    EXPECT_EQ(ok("get_document_open_path", { { "documentId", 3 } }),
              Json(std::filesystem::weakly_canonical(archive / "doc_1.pdf").string()));

    // Re-saving at the desktop keeps where the path came from; picking another file makes it the user's.
    ASSERT_TRUE(update(2, { { "title", "Fuori" }, { "file_path", outside.string() } }));
    // The desktop sent the very path that was stored, so saving the title must not open what was
    // refused before.
    EXPECT_FALSE(call("get_document_open_path", { { "documentId", 2 } }));
    auto const picked = write_file("scelto.pdf", "x");
    // A different path sent from the desktop is a choice of its own, and it can be opened although
    // it too lies outside the archive.
    ASSERT_TRUE(update(2, { { "file_path", picked.string() } }));
    EXPECT_EQ(ok("get_document_open_path", { { "documentId", 2 } }), Json(picked.string()));
    // An unknown document is answered as a failed read, not with the text for a missing record
    // that the delete command gives.
    EXPECT_EQ(call("get_document_open_path", { { "documentId", 9 } }).error(),
              message("Si è verificato un errore di lettura nella base di dati"));
}

} // namespace
} // namespace quorbel
