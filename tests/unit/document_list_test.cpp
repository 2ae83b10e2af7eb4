/*
 * Checks that a search of the documents list finds exactly the rows whose drawn cells contain the
 * text, ignoring case. Records that documents refer to are inserted by SQL with fixed ids, and
 * documents are then filed through `create_document`, so their ids follow the order of filing.
 * Expected hits are compared, order included, with what `get_documents` answers and, in one test,
 * with the LAN route. The last test changes the records behind the cells and searches again after
 * each write. Lists come newest first, so expected ids run downwards.
 */
#include "db/list_description.hpp"
#include "db/pool.hpp"
#include "db/search_functions.hpp"
#include "repositories/document_repository.hpp"
#include "support/lan_route_test.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ranges>
#include <utility>
#include <string>
#include <vector>

namespace quorbel {
namespace {

using commands::Json;
using testing::query_escaped;

// The paths and references of the shared table, as the documents page draws
// them (tests/pages/document_cells.test.mjs holds the page to it too).
Json shown_document_cells()
{
    // Parsing throws if the file cannot be read, so a missing table fails the test instead of
    // leaving it without cases.
    std::ifstream file(QUORBEL_TEST_SUPPORT_DIR "/shown_document_cells.json");
    return Json::parse(file);
}

db::ListColumn const& column_headed(std::string_view heading)
{
    auto const& columns = document_repository::document_list.columns;
    auto const found = std::ranges::find(columns, heading, &db::ListColumn::heading);
    EXPECT_NE(found, columns.end()) << heading;
    return *found;
}

// Every document row as the archive's table shows it: title, category, the
// path with its file name, the reference and the file's badge. Documents
// 4 to 6 hold a LAN client's paths: inside the archive folder, to a file
// outside it, which is not looked at, and one that climbs back into it.
class DocumentListTest : public testing::LanRouteTest {
protected:
    void SetUp() override
    {
        LanRouteTest::SetUp();
        // These two become categories 1 and 2. `file` uses 1 unless told otherwise, and the tests
        // expect Certificati and Analisi chimiche under those numbers.
        ok("create_document_category", { { "category", { { "code", "CE" }, { "name", "Certificati" } } } });
        ok("create_document_category", { { "category", { { "code", "AN" }, { "name", "Analisi chimiche" } } } });
        // Tests name these rows by id. Lot 1 is food 1 with number L240312, which shows as `Lotto:
        // Mozzarella - L240312`. Lot 2 has another food and a number that differs in the last
        // digit, so a choice of lots that matches too loosely would bring it in.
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
            "description) VALUES (1, 1, '2024-01-01 10:00:00', NULL, 9, 'Cella calda');"
            "INSERT INTO companies (id, company_type, legal_name, created_by) VALUES (83, 'supplier', "
            "'Caseificio Sole', 1)");
    }

    std::filesystem::path write_file(std::filesystem::path const& path)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << "%PDF-1.4";
        return path;
    }

    std::int64_t file(Json fields)
    {
        // Defaults that `fields` overrides key by key; a test states just what matters to it.
        Json document {
            { "category_id", 1 }, { "title", "Documento" }, { "file_name", "" }, { "file_path", "/tmp/x.pdf" }
        };
        document.update(fields);
        auto const filed = ok("create_document", { { "document", document } });
        return filed["id"].get<std::int64_t>();
    }

    // One document's stored path and name, set as the case gives them.
    void store_path(std::int64_t id, std::string const& path, std::string const& name)
    {
        execute_sql(fmt::format("UPDATE documents SET file_path = {}, file_name = {} WHERE id = {}", quoted(path),
                                quoted(name), id));
    }

    // Doubles single quotes, as an SQL literal requires: dell'olio becomes 'dell''olio'.
    static std::string quoted(std::string const& text)
    {
        std::string sql = "'";
        for (char const character : text)
            sql += character == '\'' ? std::string("''") : std::string(1, character);
        return sql + "'";
    }

    // The text a described cell shows for one document, as the search
    // reads it.
    std::string shown_cell(db::ListColumn const& column, std::int64_t id)
    {
        auto connection = pool().acquire();
        EXPECT_TRUE(connection);
        // The first two parameters are bound to null, so their conditions hold and the id alone
        // picks the row. `ifnull` turns a cell without text into an empty string.
        auto const sql = fmt::format("SELECT ifnull({}, '') AS shown {} WHERE d.id = ?3 AND ?1 IS NULL AND ?2 IS NULL",
                                     db::shown_cell_sql(column), document_repository::document_list.from);
        auto const shown = (*connection)
                               ->query<std::string>(
                                   sql, [](db::Row const& row) { return row.text("shown"); }, nullptr, nullptr, id);
        // One row is required, since a join that drops or doubles the document would show here.
        // The question mark makes the caller's comparison fail as well, without reading from an
        // empty result.
        EXPECT_TRUE(shown && shown->size() == 1) << sql;
        return shown && shown->size() == 1 ? shown->front() : std::string("?");
    }

    static std::vector<std::int64_t> ids(Json const& rows)
    {
        std::vector<std::int64_t> listed;
        for (auto const& row : rows)
            listed.push_back(row["id"].get<std::int64_t>());
        return listed;
    }

    // The search text is escaped for the query string, as it may hold spaces, # or %. A failed
    // request gives an empty object, which equals no window, so the caller's comparison fails too.
    Json lan_window(std::string const& search, int offset, int limit)
    {
        auto const target = fmt::format("/api/documents?offset={}&limit={}&search={}", offset, limit,
                                        query_escaped(search));
        auto const reply = testing::HttpsClient(m_port).get(target, m_token);
        EXPECT_TRUE(reply && reply->status == 200) << target;
        return reply && reply->status == 200 ? Json::parse(reply->body) : Json::object();
    }
};

TEST_F(DocumentListTest, EveryPathAndReferenceIsSearchedAsThePageDrawsIt)
{
    auto const cells = shown_document_cells();
    // Each path is found by the text it shows, as are those that show it
    // within theirs, newest first.
    std::vector<std::pair<std::int64_t, std::string>> paths;
    for (auto const& c : cells["paths"]) {
        auto const id = file({ { "title", "Percorso" } });
        store_path(id, c["path"].get<std::string>(), c["name"].get<std::string>());
        // Added at the front, because the list answers the newest document first.
        paths.emplace(paths.begin(), id, c["shown"].get<std::string>());
        EXPECT_EQ(shown_cell(column_headed("file-2"), id), paths.front().second);
    }
    for (auto const& [id, shown] : paths) {
        // A path can be part of another: with b.pdf and a/b.pdf both filed, the text b.pdf is
        // expected to find both. Only paths are considered here, so a path in the shared table
        // must not also occur in the title, category or badge of these documents.
        std::vector<std::int64_t> showing;
        for (auto const& [other, text] : paths)
            if (db::folded_text(text).contains(db::folded_text(shown)))
                showing.push_back(other);
        auto const found = ok("get_documents", { { "search", shown }, { "limit", 50 } });
        EXPECT_EQ(ids(found["rows"]), showing) << shown;
    }
    // Filed after the path searches are done, so the default path of these documents cannot turn
    // up among their hits.
    for (auto const& c : cells["references"]) {
        auto const id = file(
            { { "title", "Riferito" }, { "reference_table", c["table"] }, { "reference_id", c["id"] } });
        EXPECT_EQ(shown_cell(column_headed("riferimento"), id), c["shown"].get<std::string>()) << c.dump();
        auto const listed = ok("get_documents", { { "limit", 50 } });
        auto const& rows = listed["rows"];
        auto const row = std::ranges::find(rows, Json(id), [](Json const& document) { return document["id"]; });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ((*row)["reference_label"], c["label"]) << c.dump();
    }
}

TEST_F(DocumentListTest, ASearchFindsTheDocumentsThatShowItAtBothDoorsAndEveryDepth)
{
    auto const data = database_path().parent_path();
    // `desktop_file` and `outside` both exist outside the archive folder. They differ in where the
    // path was set, and that decides the badge: OK for the first, MANCANTE for the second.
    auto const desktop_file = write_file(m_temp.path() / "piano.pdf").string();
    auto const archived = write_file(data / "documents" / "bolla.pdf").string();
    auto const outside = write_file(m_temp.path() / "fattura.pdf").string();
    auto const climbing = (data / "documents" / "nuovo" / ".." / "bolla.pdf").string();
    // The badge is the last of `cells`; the check of `file_exists` takes it from the back.
    struct Shown {
        std::int64_t id;
        std::vector<std::string> cells;
    };
    // Braces evaluate from left to right, so the documents get ids 1 to 6, which the update below
    // and the expected order need. Document 1 also has a description, an issuer and dates that no
    // cell shows. In 2 the folder ends with a separator and the name follows directly; in 3 the
    // path ends with another name, so a backslash joins the two. Records 99 and 999 do not exist,
    // so 4 and 5 show the kind and number alone.
    std::vector<Shown> const shown {
        { file({ { "title", "Piano HACCP" },
                 { "file_path", desktop_file },
                 { "description", "Rivisto dal consulente" },
                 { "issuer_name", "ASL Roma" },
                 { "issue_date", "2023-12-05" },
                 { "expiry_date", "2025-06-30" } }),
          { "Piano HACCP", "Certificati", desktop_file, "", "OK" } },
        { file({ { "title", "Analisi acqua" },
                 { "category_id", 2 },
                 { "file_path", "C:\\Archivio\\" },
                 { "file_name", "analisi.pdf" },
                 { "reference_table", "lots" },
                 { "reference_id", 1 } }),
          { "Analisi acqua", "Analisi chimiche", "C:\\Archivio\\analisi.pdf", "Lotto: Mozzarella - L240312",
            "MANCANTE" } },
        { file({ { "title", "Scheda Società" },
                 { "file_path", "/srv/doc/scheda.pdf" },
                 { "file_name", "altro.pdf" },
                 { "reference_table", "companies" },
                 { "reference_id", 83 } }),
          { "Scheda Società", "Certificati", "/srv/doc/scheda.pdf\\altro.pdf", "Azienda: Caseificio Sole",
            "MANCANTE" } },
        { file({ { "title", "Bolla" },
                 { "category_id", 2 },
                 { "file_path", archived },
                 { "reference_table", "delivery_documents" },
                 { "reference_id", 99 } }),
          { "Bolla", "Analisi chimiche", archived, "DDT #99", "OK" } },
        { file({ { "title", "Fattura" },
                 { "file_path", outside },
                 { "reference_table", "lots" },
                 { "reference_id", 999 } }),
          { "Fattura", "Certificati", outside, "Lotto #999", "MANCANTE" } },
        // Resolved, through a folder that is not there, it is the archived
        // file.
        { file({ { "title", "Bolla copia" }, { "file_path", climbing } }),
          { "Bolla copia", "Certificati", climbing, "", "OK" } },
    };
    // `file` goes through the desktop command, so these three are turned into a LAN client's paths
    // by hand.
    execute_sql("UPDATE documents SET path_set_at_desktop = 0, desktop_file_path = NULL WHERE id IN (4, 5, 6)");
    // A deleted document must stay out of the results. This one would match piano, ok and
    // ritirato, so a hit on it would show in the ids.
    auto const withdrawn = file({ { "title", "Piano ritirato OK" }, { "file_path", "C:\\Archivio\\analisi.pdf" } });
    ok("delete_document", { { "documentId", withdrawn } });

    // Newest filing first: all were filed in the same second.
    auto const showing = [&](std::string const& search) {
        // Expected hits are computed, not written out, since several paths contain the temporary
        // folder's name. Each cell is tested by itself, so a match may not run from one cell into
        // the next. The text #99 gives 5 and 4, for `Lotto #999` and `DDT #99`.
        std::vector<std::int64_t> found;
        for (auto const& row : shown | std::views::reverse)
            if (std::ranges::any_of(row.cells, [&](std::string const& cell) {
                    return db::folded_text(cell).find(db::folded_text(search)) != std::string::npos;
                }))
                found.push_back(row.id);
        return found;
    };
    // One and two letters, mixed case, accents, and pieces that cross the punctuation inside a
    // label are all searched. % and _ have to be taken as plain characters, not as SQL wildcards
    // that would match any row. Description, issuer and dates are searched because no cell shows
    // them.
    std::string const searches[] = {
        "piano",       "certificati",
        "CHIMICHE",    "archivio\\ana",
        "c:\\",        "scheda.pdf\\alt",
        "lotto: mozz", "lla - L2",
        "azienda",     "azienda: case",
        "Caseificio",  "ddt #9",
        "#99",         "lotto #",
        "tto #999",    "mancante",
        "MANC",        "ok",
        "OK",          "k",
        "società",     "SOCIETÀ",
        "bolla.pdf",   "documents/bolla",
        "nuovo/..",    "fattura.pdf",
        "a",           "an",
        "consulente",  "asl",
        "2023-12-05",  "05/12/2023",
        "30/06/2025",  "ritirato",
        "%",           "_",
        "e - l",
    };
    for (auto const& search : searches) {
        auto const expected = showing(search);
        auto const whole = ok("get_documents", { { "search", search }, { "limit", 50 } });
        EXPECT_EQ(ids(whole["rows"]), expected) << search;
        EXPECT_EQ(whole["total"], expected.size()) << search;
        // The LAN answer is compared whole, so rows, fields and total have to equal the desktop's.
        EXPECT_EQ(lan_window(search, 0, 50), whole) << search;
        std::vector<std::int64_t> paged;
        // Six documents fill three windows at most; the fourth starts past the last hit and has to
        // be empty with the total unchanged.
        for (int offset = 0; offset < 8; offset += 2) {
            auto const window = ok("get_documents", { { "search", search }, { "offset", offset }, { "limit", 2 } });
            EXPECT_EQ(window["total"], expected.size()) << search << " from " << offset;
            for (auto const id : ids(window["rows"]))
                paged.push_back(id);
        }
        EXPECT_EQ(paged, expected) << search << " in windows of two";
    }

    // The badge each row draws is the one its search matched.
    auto const listed = ok("get_documents", { { "limit", 50 } });
    for (auto const& row : listed["rows"]) {
        auto const& cells = std::ranges::find(shown, row["id"].get<std::int64_t>(), &Shown::id)->cells;
        EXPECT_EQ(row["file_exists"], Json(cells.back() == "OK")) << row["id"];
    }
}

// Each write to what a document's row or a reference choice's label shows
// writes its kept text again in the write's own transaction: the new text
// finds the rows that show it, the one it replaced none.
TEST_F(DocumentListTest, EveryWriteToWhatARowShowsKeepsItsSearchExact)
{
    execute_sql("INSERT INTO delivery_documents (id, document_number, document_date, sender_id, received_date) "
                "VALUES (7, 'DDT 112', '2024-03-12', 83, '2024-03-12')");
    // Category 1 for this one and 2 for the rest: the step that renames category 2 expects the
    // five others and not this.
    auto const lot = file({ { "title", "Primo" }, { "reference_table", "lots" }, { "reference_id", 1 } });
    auto const issue = file({ { "title", "Secondo" },
                              { "category_id", 2 },
                              { "reference_table", "delivery_control_issues" },
                              { "reference_id", 1 } });
    auto const incident = file({ { "title", "Terzo" },
                                 { "category_id", 2 },
                                 { "reference_table", "temperature_incidents" },
                                 { "reference_id", 1 } });
    auto const company = file(
        { { "title", "Quarto" }, { "category_id", 2 }, { "reference_table", "companies" }, { "reference_id", 83 } });
    auto const delivery = file({ { "title", "Quinto" },
                                 { "category_id", 2 },
                                 { "reference_table", "delivery_documents" },
                                 { "reference_id", 7 } });
    auto const food = file(
        { { "title", "Sesto" }, { "category_id", 2 }, { "reference_table", "foods" }, { "reference_id", 2 } });
    // The same count is taken after each step, so it has to start from zero for a leftover to be
    // blamed on the right write.
    ASSERT_EQ(query_text("SELECT COUNT(*) FROM list_search_changed"), "0");

    using Ids = std::vector<std::int64_t>;
    // `found` is a text shown after the write, `gone` one that no row may show by then, and
    // `documents` the ids expected for `found`, newest first. An empty `choice` skips the check of
    // the options.
    struct Step {
        std::string write;
        std::string found;
        std::string gone;
        Ids documents;
        // The reference choice's kind, and the records it offers for the
        // text found.
        std::string choice = {};
        Ids options = {};
    };
    // Steps build on each other: `Burrata - B777` needs the food renamed by the first. Some texts
    // cross from one source to the next, as `] Etichetta` does from protocol number to
    // description, so a label rebuilt in part is caught. The title step looks for `xyz` because
    // Quinto is still in Quinto bis. Deletions come last; the documents stay and fall back to a
    // label like `Lotto #1`, while the choice offers the record no more.
    std::vector<Step> const steps {
        { "UPDATE foods SET name = 'Burrata' WHERE id = 1", "burrata - l2403", "mozzarella", { lot }, "lots", { 1 } },
        { "UPDATE lots SET number = 'B777' WHERE id = 1", "Burrata - B777", "L240312", { lot }, "lots", { 1 } },
        { "UPDATE delivery_controls SET protocol_number = 'PX-9' WHERE id = 1",
          "[PX-9]",
          "P20240312",
          { issue },
          "delivery_control_issues",
          { 1 } },
        { "UPDATE delivery_control_issues SET description = 'Etichetta' WHERE id = 1",
          "] Etichetta",
          "imballo",
          { issue },
          "delivery_control_issues",
          { 1 } },
        { "UPDATE temperature_incidents SET description = 'Banco tiepido' WHERE id = 1",
          "banco tiep",
          "cella calda",
          { incident },
          "temperature_incidents",
          { 1 } },
        { "UPDATE companies SET legal_name = 'Latteria Luna' WHERE id = 83",
          "Azienda: Latteria",
          "Caseificio",
          { company } },
        { "UPDATE delivery_documents SET document_number = 'BOLLA 9' WHERE id = 7",
          "ddt: bolla 9",
          "DDT 112",
          { delivery } },
        { "UPDATE foods SET name = 'Stracchino' WHERE id = 2", "Alimento: Stracchino", "Ricotta", { food } },
        { "UPDATE document_categories SET name = 'Referti' WHERE id = 2",
          "referti",
          "chimiche",
          { food, delivery, company, incident, issue } },
        { "UPDATE documents SET title = 'Quinto bis' WHERE id = " + std::to_string(delivery),
          "quinto bis",
          "xyz",
          { delivery } },
        { "DELETE FROM lots WHERE id = 1", "Lotto #1", "B777", { lot }, "lots", {} },
        { "DELETE FROM delivery_control_issues WHERE id = 1",
          "NC #1",
          "Etichetta",
          { issue },
          "delivery_control_issues",
          {} },
        { "DELETE FROM temperature_incidents WHERE id = 1",
          "Anomalia #1",
          "tiepido",
          { incident },
          "temperature_incidents",
          {} },
    };
    auto const listed = [&](std::string const& search) {
        return ids(ok("get_documents", { { "search", search }, { "limit", 50 } })["rows"]);
    };
    auto const offered = [&](std::string const& table, std::string const& search) {
        Ids found;
        for (auto const& option : ok("get_document_reference_options",
                                     { { "referenceTable", table }, { "limit", 10 }, { "search", search } }))
            found.push_back(option["id"].get<std::int64_t>());
        return found;
    };
    for (auto const& step : steps) {
        // The searches follow directly on the commit, with no call in between that could bring the
        // kept texts up to date.
        auto const written = db::with_write_transaction(
            pool(), [&](db::WriteTransaction& transaction) -> Result<int> { return transaction.execute(step.write); });
        // Stops at a failed write, because later steps count on it.
        ASSERT_TRUE(written) << step.write;
        EXPECT_EQ(query_text("SELECT COUNT(*) FROM list_search_changed"), "0") << step.write;
        EXPECT_EQ(listed(step.found), step.documents) << step.write;
        // Finding the new text is not enough: an old text left beside it would pass the check
        // above and fail here.
        EXPECT_EQ(listed(step.gone), Ids {}) << step.write;
        if (step.choice.empty())
            continue;
        // The choice must follow the same write: in the first step, `burrata - l2403` offers lot 1
        // and not lot 2, whose food is Ricotta.
        EXPECT_EQ(offered(step.choice, step.found), step.options) << step.write;
        EXPECT_EQ(offered(step.choice, step.gone), Ids {}) << step.write;
    }
}

} // namespace
} // namespace quorbel
