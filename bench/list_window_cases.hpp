/*
 * Builds the benchmark's cases as plain data: window_cases() joins a table written out by hand
 * with cases generated from smaller tables, and hands back one flat vector. A case states its
 * window twice, once as JSON arguments for the desktop command and once as a URL for REST, and
 * nothing compares the two, so a change to a limit, filter or offset has to be made in both. The
 * generators copy a list's base arguments and route, then add the search or the offset to each
 * copy. The shape of the file is read from the environment at every call and picks the search
 * texts, so the same case names can carry different texts from one shape to another. The timing
 * program runs the vector in order, or prints the names and routes for the run over TLS.
 */
#pragma once

// The windows the list benchmark times: each a desktop command with its
// arguments and the REST route that answers the same window, if any. The
// search texts name rows of the five-year benchmark file ("T0012345" none: a
// search that finds nothing); the "-page" cases are the calls the receiving
// page makes. Then every searched list with a common, a rare, an absent and a
// one-character text, chosen for the generator's shape of the file:
// QUORBEL_BENCH_SHAPE=kitchen or wholesale for a file of that shape, the
// plain shape otherwise.

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace quorbel::bench {

// An aggregate filled by position in the tables below and by designated initialisers in the timing
// program, so the order of its members is part of its interface: moving one breaks the positional
// rows or changes their meaning.
struct WindowCase {
    // The key that picks a single case on the command line, compared whole, and the loop there
    // goes on after a match, so two cases of one name would both run. It is printed before the
    // route with one space between them, hence hyphens and no spaces in a name.
    std::string name;
    // Also selects the statements timed beside the command. A command new to these tables needs
    // its own branch in statements_of, whose last return, with no test before it, reads the sales.
    std::string command;
    // Has to describe a window: query_of ends the program with status 1 when the arguments don't
    // parse or yield none. The ordered type keeps the keys as written, so a dump in an error
    // message reads like the table.
    nlohmann::ordered_json arguments;
    // Path and query with the values already percent-encoded. Empty means the list is reached by
    // the desktop command alone, and the listing of routes leaves such a case out.
    std::string route;
};

// What a search is timed with: a text on many rows, one on a few, one on
// none, and the one key a user types first.
struct SearchTexts {
    // Searched twice, from the first row and again 1,000 rows in, so a text with no more than
    // 1,000 matches in its list gives an empty second window.
    char const* common;
    // Tied to the rows the generator wrote, so it usually differs between the shapes: a document
    // number in one file may not exist in another.
    char const* rare;
    // Times the search that can't stop early because a window is full: no row ever fills it.
    char const* absent;
    // A single character is shorter than the three a trigram needs, so a trigram index alone can't
    // look it up.
    char const* one;
};

// One row of the table behind search_cases(). The pointers are to string literals, which live as
// long as the program, and the three sets of texts stand side by side so that one row serves
// whichever shape is chosen.
struct SearchedList {
    // Becomes the start of five case names, so it must differ from the other rows' names even
    // where two rows share a command, as the two reference lists do.
    char const* name;
    char const* command;
    // The window and its fixed filters only. The search and the offset are added to copies, so
    // writing either here would leave it in cases that are meant to go without it, or be
    // overwritten.
    nlohmann::ordered_json arguments;
    // The route's window without the search, or empty.
    char const* route;
    // Used for any shape other than the two named below, and when no shape is set.
    SearchTexts plain;
    // Chosen when QUORBEL_BENCH_SHAPE is exactly "kitchen".
    SearchTexts kitchen;
    // Chosen when QUORBEL_BENCH_SHAPE is exactly "wholesale".
    SearchTexts wholesale;
};

// Makes the whole table anew at each call and returns it by value, so a caller must keep the
// vector alive for as long as it holds references into its rows.
inline std::vector<SearchedList> searched_lists()
{
    using Json = nlohmann::ordered_json;
    // A route that isn't empty must already contain its "?" and one parameter, since the search is
    // appended with "&". With the plain shape the first row's rare text becomes
    // "/api/deliveries?limit=50&search=DDT-1235%2F2022". Texts have to suit the row's own filters
    // too: those for the supplier's lots are looked for among the lots of supplier 2 only, and
    // those for the controls among the ones not accepted. Some parameters are spelled differently
    // on the two sides, as supplierId and supplier_id are.
    return {
        { "deliveries",
          "get_deliveries",
          Json { { "limit", 50 } },
          "/api/deliveries?limit=50",
          { "Fornitore", "DDT-1235/2022", "Zafferano", "a" },
          { "Farina", "31234/24", "Zafferano", "a" },
          { "Fattura", "31234/25", "Zafferano", "a" } },
        { "rejected",
          "get_rejected_lots",
          Json { { "limit", 50 } },
          "/api/rejected-lots?limit=50",
          { "Materia prima", "K0002622", "Zafferano", "a" },
          { "Materia prima", "260222.10776", "Zafferano", "a" },
          { "Confezioni", "N° 17375 del 12/05/2022", "Zafferano", "a" } },
        { "storage",
          "get_lot_storage",
          Json { { "limit", 50 } },
          "/api/lot-storage?limit=50",
          { "Fornitore", "A0156629", "Zafferano", "1" },
          { "Mozzarella", "190824.150001", "Zafferano", "1" },
          { "Gruyère", "N° 156629 del 09/06/2025", "Zafferano", "1" } },
        { "sales",
          "get_sales",
          Json { { "limit", 50 } },
          "/api/sales?limit=50",
          { "Cliente", "V-77777", "Zafferano", "1" },
          { "Bar Caffè", "SC 24-077777", "Zafferano", "1" },
          { "Hôtel", "Fattura n° 77777/2024", "Zafferano", "1" } },
        { "internal-lots",
          "get_internal_lots",
          Json { { "limit", 30 } },
          "/api/traceability/internal-lots?limit=30",
          { "L2025", "L20240618", "X9999", "5" },
          { "L2025", "L20250709110717", "X9999", "5" },
          { "L2025", "L20220124112340", "X9999", "5" } },
        { "supplier-lots",
          "get_supplier_lots",
          Json { { "supplierId", 2 }, { "limit", 30 } },
          "/api/traceability/supplier-lots?supplier_id=2&limit=30",
          { "A01", "A0156629", "Z9", "7" },
          { "L25", "L23063-065939", "Z9", "7" },
          { "LÒTTO 2025", "LÒTTO 2025/0154807", "Z9", "7" } },
        { "qcs",
          "get_qcs",
          Json { { "limit", 50 }, { "notAccepted", true } },
          "/api/own-foods/qcs?limit=50&notAccepted=true",
          { "QC-2024", "QC-20221126", "Zafferano", "a" },
          { "QC-2024", "QC-20240506093322", "Zafferano", "a" },
          { "QC-2024", "QC-20230609091139", "Zafferano", "a" } },
        { "recalls",
          "get_recalls",
          Json { { "limit", 50 } },
          "/api/recalls?limit=50",
          { "RCL", "G0032315", "Zafferano", "1" },
          { "RCL", "ID088944-23", "Zafferano", "1" },
          { "RCL", "N° 13573 del 12/04/2022", "Zafferano", "1" } },
        { "documents",
          "get_documents",
          Json { { "limit", 50 } },
          "/api/documents?limit=50",
          { "Documento", "Documento 1717", "Zafferano", "d" },
          { "Documento", "Documento 1717", "Zafferano", "d" },
          { "Documento", "Documento 1717", "Zafferano", "d" } },
        { "audit",
          "get_audit_logs",
          Json { { "limit", 50 } },
          "",
          { "sales", "2024-05-0", "Zafferano", "s" },
          { "sales", "2024-05-0", "Zafferano", "s" },
          { "sales", "2024-05-0", "Zafferano", "s" } },
        { "production",
          "get_production_history",
          Json { { "limit", 50 } },
          "/api/own-foods/productions?limit=50",
          { "PROD-2026", "PROD-20220809-121532", "Zafferano", "1" },
          { "PROD-2026", "PROD-20220710-113902", "Zafferano", "1" },
          { "PROD-2026", "PROD-20240623-113745", "Zafferano", "1" } },
        { "warehouse",
          "get_warehouse_situation",
          Json { { "limit", 50 } },
          "/api/warehouse?limit=50",
          { "Materia prima", "8000001000123", "Zafferano", "1" },
          { "Parmigiano", "8000001000123", "Zafferano", "1" },
          { "Gruyère", "8000001000122", "Zafferano", "1" } },
        { "reference-lots",
          "get_document_reference_options",
          Json { { "referenceTable", "lots" }, { "limit", 30 } },
          "/api/documents/reference-options?referenceTable=lots&limit=30",
          { "Materia prima", "D0001000", "Zafferano", "7" },
          { "Parmigiano", "L24051-120000", "Zafferano", "7" },
          { "Gruyère", "É000002622", "Zafferano", "7" } },
        { "reference-ncs",
          "get_document_reference_options",
          Json { { "referenceTable", "delivery_control_issues" }, { "limit", 30 } },
          "/api/documents/reference-options?referenceTable=delivery_control_issues&limit=30",
          { "Confezioni", "RC-20240609", "Zafferano", "7" },
          { "Colli", "RC-20240609", "Zafferano", "7" },
          { "Confezioni", "RC-20220525", "Zafferano", "7" } },
        { "temperatures",
          "get_temperatures",
          Json { { "limit", 50 } },
          "/api/temperatures?limit=50",
          { "Cella", "19/12/2021, 07:00", "Zafferano", "1" },
          { "Cella", "19/12/2021, 07:00", "Zafferano", "1" },
          { "Cella", "31/12/2021, 07:24", "Zafferano", "1" } },
    };
}

// The generator's shape of the file (QUORBEL_BENCH_SHAPE), plain unless set.
inline std::string_view bench_shape()
{
    // The view returned below points into the environment's own storage and copies nothing, so the
    // variable must not be changed while a caller still holds it.
    char const* shape = std::getenv("QUORBEL_BENCH_SHAPE");
    // An unset variable gives a null pointer, and building a string_view from null is undefined
    // behaviour, hence the test before the conversion.
    return shape != nullptr ? std::string_view(shape) : std::string_view("plain");
}

// Returns a reference into the row it is given, not a copy, so the row must outlive the result.
// search_cases() meets this by using the texts only inside the loop that holds the row.
inline SearchTexts const& texts_of_shape(SearchedList const& list)
{
    // Held as a string_view so that == compares the characters; with plain pointers it would
    // compare addresses.
    auto const shape = bench_shape();
    // Anything but the two exact, lower-case names ends at the plain texts, without a message.
    return shape == "kitchen" ? list.kitchen : shape == "wholesale" ? list.wholesale : list.plain;
}

// Percent-encodes one query value byte by byte, leaving only the unreserved characters of URLs as
// they are. It is meant for a value and not for a whole route, because "/", "?", "&" and "=" are
// encoded too. A space becomes %20 and not "+": "Cliente 042" gives "Cliente%20042".
inline std::string url_encoded(std::string_view text)
{
    // An empty text gives an empty string, so the route would end in "search=".
    std::string out;
    // Unsigned matters where char is signed: a byte of an accented letter would otherwise be
    // negative, widen to an int such as FFFFFFC2 and print the wrong digits.
    for (unsigned char const c : text) {
        // Ranges written out, unlike isalnum, don't depend on the locale, so a byte above 7F never
        // counts as a letter.
        bool const plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~';
        // A character of several bytes fails the test at each of them and comes out as several
        // codes: the degree sign, C2 B0 in UTF-8, becomes %C2%B0.
        if (plain) {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hexadecimal digits and the terminating zero that
            // snprintf writes.
            char code[4];
            // The doubled percent sign prints one, and 02 pads a small value, so a byte of 9 gives
            // %09 and not %9.
            std::snprintf(code, sizeof code, "%%%02X", c);
            out += code;
        }
    }
    return out;
}

// How deep into a search's matches its deep window lies: twenty windows, as
// scrolling gets there.
inline constexpr int kDeepSearchOffset = 1000;

// The four searches of every searched list, named "<list>-search-<kind>",
// and the common one's deep window ("<list>-search-common-deep").
inline std::vector<WindowCase> search_cases()
{
    // Five cases come from each row: the four texts from the first row of the list, then the
    // common one again further down.
    std::vector<WindowCase> cases;
    // The loop keeps the returned vector alive until it ends, which is what lets the row and its
    // texts be held by reference in the body.
    for (auto const& list : searched_lists()) {
        auto const& texts = texts_of_shape(list);
        // Deduction turns the literals into char pointers, so the four pairs share one type
        // although the words differ in length; a braced list in a loop needs that.
        for (auto const& [kind, text] : { std::pair { "common", texts.common }, std::pair { "rare", texts.rare },
                                          std::pair { "absent", texts.absent }, std::pair { "one", texts.one } }) {
            // A copy for each text, so that one search doesn't carry over into the next case or
            // into the deep window.
            auto arguments = list.arguments;
            arguments["search"] = text;
            // Looks at the route's first character, so an empty string marks a list without a
            // route, while a null pointer would be read through. Without this test the journal
            // would get "&search=..." as its route and be listed as if REST answered it.
            std::string const route = *list.route ? std::string(list.route) + "&search=" + url_encoded(text) : "";
            // For the first row and the rare text the name is "deliveries-search-rare".
            cases.push_back({ std::string(list.name) + "-search-" + kind, list.command, arguments, route });
        }
        auto deep = list.arguments;
        // Counted in rows and not in windows: with a limit of 50 the window covers rows 1,001 to
        // 1,050 of the matches, with a limit of 30 rows 1,001 to 1,030.
        deep["offset"] = kDeepSearchOffset;
        deep["search"] = texts.common;
        // Repeats the offset and the search just put into the arguments, under the same test for
        // an empty route, so that both sides ask for the same window.
        std::string const deep_route = *list.route ? std::string(list.route)
                + "&offset=" + std::to_string(kDeepSearchOffset) + "&search=" + url_encoded(texts.common)
                                                   : "";
        cases.push_back({ std::string(list.name) + "-search-common-deep", list.command, deep, deep_route });
    }
    return cases;
}

// The lot lists (rejected lots, lot storage and the lots to allocate, a
// supplier's and the internal lots) at the texts every shape holds: two
// characters, a year, a date and a number as the rows show them; and each
// list's window 1,000 deep without a search. Named "<list>-<kind>".
inline std::vector<WindowCase> lot_list_cases()
{
    using Json = nlohmann::ordered_json;
    // Has no texts for the shapes, unlike SearchedList, because the same four are used for all of
    // them.
    struct LotList {
        char const* name;
        char const* command;
        Json arguments;
        char const* route;
    };
    // Two rows run the same command and differ only in the awaiting filter, so the name alone
    // tells their results apart. All the routes here are filled in and the code below doesn't test
    // for an empty one: a list without a route would need the test that search_cases() makes.
    std::vector<LotList> const lists {
        { "rejected", "get_rejected_lots", Json { { "limit", 50 } }, "/api/rejected-lots?limit=50" },
        { "storage", "get_lot_storage", Json { { "limit", 50 } }, "/api/lot-storage?limit=50" },
        { "to-allocate", "get_lot_storage", Json { { "limit", 50 }, { "awaiting", true } },
          "/api/lot-storage?limit=50&awaiting=true" },
        { "supplier-lots", "get_supplier_lots", Json { { "supplierId", 2 }, { "limit", 30 } },
          "/api/traceability/supplier-lots?supplier_id=2&limit=30" },
        { "internal-lots", "get_internal_lots", Json { { "limit", 30 } }, "/api/traceability/internal-lots?limit=30" },
    };
    std::vector<WindowCase> cases;
    for (auto const& list : lists) {
        // The texts are written as a user would type them, so the date and the decimal comma need
        // encoding in the route: "15/03/2024" becomes 15%2F03%2F2024 and "10,00" becomes 10%2C00.
        for (auto const& [kind, text] : { std::pair { "two", "02" }, std::pair { "year", "2024" },
                                          std::pair { "date", "15/03/2024" }, std::pair { "number", "10,00" } }) {
            auto arguments = list.arguments;
            arguments["search"] = text;
            // These names leave out the word search, as in "rejected-two", which keeps them apart
            // from the "rejected-search-..." names made by search_cases().
            cases.push_back({ std::string(list.name) + "-" + kind, list.command, arguments,
                              std::string(list.route) + "&search=" + url_encoded(text) });
        }
        // Starts again from the row's own arguments, so the deep window has no search and measures
        // the offset alone.
        auto deep = list.arguments;
        deep["offset"] = kDeepSearchOffset;
        cases.push_back({ std::string(list.name) + "-deep", list.command, deep,
                          std::string(list.route) + "&offset=" + std::to_string(kDeepSearchOffset) });
    }
    return cases;
}

// The archive and its reference choice beyond the four searches: a window
// 1,000 rows deep, two characters, a year, a date, a number as shown, the
// file badges, which the search looks for on the disk, and for the choice
// two letters on no label.
inline std::vector<WindowCase> archive_cases()
{
    using Json = nlohmann::ordered_json;
    // Carries its own texts, because the lists here don't share one set: the archive has dates and
    // file badges to look for, the reference choices don't use them.
    struct Archived {
        char const* name;
        char const* command;
        Json arguments;
        char const* route;
        // Pairs of the kind, which ends the case's name, and the text searched.
        std::vector<std::pair<char const*, char const*>> texts;
    };
    // As with the lot lists, each row needs a route that already has a query, since the offset and
    // the search are joined on with "&" and no test is made.
    Archived const lists[] = {
        { "documents",
          "get_documents",
          Json { { "limit", 50 } },
          "/api/documents?limit=50",
          { { "two", "an" },
            { "year", "2022" },
            { "date", "05/12/2023" },
            { "number", "1717" },
            { "missing", "MANCANTE" },
            { "ok", "OK" } } },
        { "reference-lots",
          "get_document_reference_options",
          Json { { "referenceTable", "lots" }, { "limit", 30 } },
          "/api/documents/reference-options?referenceTable=lots&limit=30",
          { { "two", "01" }, { "year", "2024" }, { "number", "1556" }, { "short-rare", "qz" } } },
        { "reference-ncs",
          "get_document_reference_options",
          Json { { "referenceTable", "delivery_control_issues" }, { "limit", 30 } },
          "/api/documents/reference-options?referenceTable=delivery_control_issues&limit=30",
          { { "two", "RC" }, { "year", "2024" }, { "number", "0609" }, { "short-rare", "qz" } } },
    };
    std::vector<WindowCase> cases;
    for (auto const& list : lists) {
        // Taken from the row before any search is added, so this case pages through the unfiltered
        // list.
        auto deep = list.arguments;
        deep["offset"] = kDeepSearchOffset;
        cases.push_back({ std::string(list.name) + "-deep", list.command, deep,
                          std::string(list.route) + "&offset=" + std::to_string(kDeepSearchOffset) });
        for (auto const& [kind, text] : list.texts) {
            auto arguments = list.arguments;
            arguments["search"] = text;
            // Shares the "-search-" names with search_cases(), which covers the same three lists.
            // A kind called common, rare, absent or one would therefore repeat a name, which is
            // why the rare text of two letters is "short-rare".
            cases.push_back({ std::string(list.name) + "-search-" + kind, list.command, arguments,
                              std::string(list.route) + "&search=" + url_encoded(text) });
        }
    }
    return cases;
}

// The entry point for the timing program, both for a run and for the listing of routes. It returns
// a new vector at each call, in the order the cases are timed: those written by hand, the three
// lists looped over below, then the searches, the lot lists and the archive.
inline std::vector<WindowCase> window_cases()
{
    using Json = nlohmann::ordered_json;
    // Goes into its route below without url_encoded(), which holds only while it consists of
    // letters, digits or the other characters that need no encoding.
    char const* const short_rare_lot_text = bench_shape() == "plain" ? "q" : "Qz";
    // A quantity as a sale's item shows it (in the wholesale file a tie of eighths).
    char const* const sold_quantity_text = bench_shape() == "wholesale" ? "2,38" : "1,25";
    // Here both sides are written out by hand, with the route already encoded: "max: -18°C" in the
    // arguments stands as max%3A%20-18%C2%B0C in the URL. Only the quantity of a sale is encoded
    // by the code, since its comma depends on the shape's text. The deep offsets differ by list,
    // from 1,000 rows for the readings to 60,000 for the sales, and a smaller file may have no
    // rows there.
    std::vector<WindowCase> cases {
        { "deliveries-first", "get_deliveries", Json { { "limit", 50 }, { "inStock", true } },
          "/api/deliveries?limit=50&inStock=true" },
        { "warehouse-first", "get_warehouse_situation", Json { { "limit", 50 } }, "/api/warehouse?limit=50" },
        // The readings without a search, first and 1,000 deep, and searched
        // by a year, a date, two characters, a limit and a reading as shown;
        // the incidents' first window and a year.
        { "temperatures-first", "get_temperatures", Json { { "limit", 50 } }, "/api/temperatures?limit=50" },
        { "temperatures-deep", "get_temperatures", Json { { "offset", 1000 }, { "limit", 50 } },
          "/api/temperatures?offset=1000&limit=50" },
        { "temperatures-search-year", "get_temperatures", Json { { "limit", 50 }, { "search", "2024" } },
          "/api/temperatures?limit=50&search=2024" },
        { "temperatures-search-date", "get_temperatures", Json { { "limit", 50 }, { "search", "15/03/2024" } },
          "/api/temperatures?limit=50&search=15%2F03%2F2024" },
        { "temperatures-search-two", "get_temperatures", Json { { "limit", 50 }, { "search", "ce" } },
          "/api/temperatures?limit=50&search=ce" },
        { "temperatures-search-limit", "get_temperatures", Json { { "limit", 50 }, { "search", "max: -18°C" } },
          "/api/temperatures?limit=50&search=max%3A%20-18%C2%B0C" },
        { "temperatures-search-number", "get_temperatures", Json { { "limit", 50 }, { "search", "3.4" } },
          "/api/temperatures?limit=50&search=3.4" },
        { "incidents-first", "get_temperature_incidents", Json { { "limit", 50 } },
          "/api/temperature-incidents?limit=50" },
        { "incidents-search-year", "get_temperature_incidents", Json { { "limit", 50 }, { "search", "2024" } },
          "/api/temperature-incidents?limit=50&search=2024" },
        { "warehouse-deep", "get_warehouse_situation", Json { { "offset", 2000 }, { "limit", 50 } },
          "/api/warehouse?offset=2000&limit=50" },
        { "deliveries-deep", "get_deliveries", Json { { "offset", 30000 }, { "limit", 50 }, { "inStock", true } },
          "/api/deliveries?offset=30000&limit=50&inStock=true" },
        { "deliveries-first-page", "get_deliveries", Json { { "limit", 50 } }, "/api/deliveries?limit=50" },
        { "deliveries-deep-page", "get_deliveries", Json { { "offset", 30000 }, { "limit", 50 } },
          "/api/deliveries?offset=30000&limit=50" },
        { "deliveries-search", "get_deliveries",
          Json { { "limit", 50 }, { "inStock", true }, { "search", "DDT-1235/2022" } },
          "/api/deliveries?limit=50&inStock=true&search=DDT-1235%2F2022" },
        // Texts on most deliveries (a supplier's word), and on most of the
        // latest but fewer of all (a year).
        { "deliveries-search-broad", "get_deliveries", Json { { "limit", 50 }, { "search", "Fornitore" } },
          "/api/deliveries?limit=50&search=Fornitore" },
        { "deliveries-search-year", "get_deliveries", Json { { "limit", 50 }, { "search", "2026" } },
          "/api/deliveries?limit=50&search=2026" },
        // Two characters, a year, a month, a date and a number as the
        // rows show them; the register's own search and a year of it.
        { "deliveries-search-two", "get_deliveries", Json { { "limit", 50 }, { "inStock", true }, { "search", "ri" } },
          "/api/deliveries?limit=50&inStock=true&search=ri" },
        { "deliveries-search-2024", "get_deliveries",
          Json { { "limit", 50 }, { "inStock", true }, { "search", "2024" } },
          "/api/deliveries?limit=50&inStock=true&search=2024" },
        { "deliveries-search-month", "get_deliveries",
          Json { { "limit", 50 }, { "inStock", true }, { "search", "03/2024" } },
          "/api/deliveries?limit=50&inStock=true&search=03%2F2024" },
        { "deliveries-search-date", "get_deliveries",
          Json { { "limit", 50 }, { "inStock", true }, { "search", "15/03/2024" } },
          "/api/deliveries?limit=50&inStock=true&search=15%2F03%2F2024" },
        { "deliveries-search-number", "get_deliveries",
          Json { { "limit", 50 }, { "inStock", true }, { "search", "7,5" } },
          "/api/deliveries?limit=50&inStock=true&search=7%2C5" },
        { "register-search-2024", "get_deliveries",
          Json { { "limit", 50 }, { "controlsRegister", true }, { "search", "2024" } },
          "/api/deliveries?limit=50&controlsRegister=true&search=2024" },
        { "register-year", "get_deliveries",
          Json {
              { "limit", 50 }, { "controlsRegister", true }, { "dateFrom", "2024-01-01" }, { "dateTo", "2024-12-31" } },
          "/api/deliveries?limit=50&controlsRegister=true&dateFrom=2024-01-01&dateTo=2024-12-31" },
        { "controls-filtered", "get_deliveries",
          Json { { "limit", 50 },
                 { "compliance", "not_compliant" },
                 { "dateFrom", "2024-01-01" },
                 { "dateTo", "2024-12-31" } },
          "/api/deliveries?limit=50&compliance=not_compliant&dateFrom=2024-01-01&dateTo=2024-12-31" },
        { "rejected-first", "get_rejected_lots", Json { { "limit", 50 } }, "/api/rejected-lots?limit=50" },
        { "rejected-search", "get_rejected_lots", Json { { "limit", 50 }, { "search", "K0002622" } },
          "/api/rejected-lots?limit=50&search=K0002622" },
        { "storage-awaiting", "get_lot_storage", Json { { "limit", 50 }, { "awaiting", true } },
          "/api/lot-storage?limit=50&awaiting=true" },
        { "storage-all", "get_lot_storage", Json { { "limit", 50 } }, "/api/lot-storage?limit=50" },
        { "storage-search", "get_lot_storage", Json { { "limit", 50 }, { "search", "T0012345" } },
          "/api/lot-storage?limit=50&search=T0012345" },
        { "storage-search-lot", "get_lot_storage", Json { { "limit", 50 }, { "search", "A0156629" } },
          "/api/lot-storage?limit=50&search=A0156629" },
        // The tab's default with a text that names every supplier.
        { "storage-awaiting-search", "get_lot_storage",
          Json { { "limit", 50 }, { "awaiting", true }, { "search", "Fornitore" } },
          "/api/lot-storage?limit=50&awaiting=true&search=Fornitore" },
        { "sales-first", "get_sales", Json { { "limit", 50 } }, "/api/sales?limit=50" },
        { "sales-deep", "get_sales", Json { { "offset", 60000 }, { "limit", 50 } },
          "/api/sales?offset=60000&limit=50" },
        { "sales-search", "get_sales", Json { { "limit", 50 }, { "search", "Cliente 042" } },
          "/api/sales?limit=50&search=Cliente%20042" },
        // Two letters, a year (first and 1,000 deep), a date and a quantity
        // as the rows show them.
        { "sales-search-two", "get_sales", Json { { "limit", 50 }, { "search", "ol" } },
          "/api/sales?limit=50&search=ol" },
        { "sales-search-year", "get_sales", Json { { "limit", 50 }, { "search", "2024" } },
          "/api/sales?limit=50&search=2024" },
        { "sales-search-year-deep", "get_sales", Json { { "offset", 1000 }, { "limit", 50 }, { "search", "2024" } },
          "/api/sales?offset=1000&limit=50&search=2024" },
        { "sales-search-date", "get_sales", Json { { "limit", 50 }, { "search", "12/05/2024" } },
          "/api/sales?limit=50&search=12%2F05%2F2024" },
        { "sales-search-number", "get_sales", Json { { "limit", 50 }, { "search", sold_quantity_text } },
          std::string("/api/sales?limit=50&search=") + url_encoded(sold_quantity_text) },
        { "internal-lots-first", "get_internal_lots", Json { { "limit", 30 } },
          "/api/traceability/internal-lots?limit=30" },
        { "internal-lots-search", "get_internal_lots", Json { { "limit", 30 }, { "search", "L20240618" } },
          "/api/traceability/internal-lots?limit=30&search=L20240618" },
        // A text of one or two letters that no trigram finds, on few lot
        // numbers (of bought lots) and on no internal lot's.
        { "internal-lots-search-short-rare", "get_internal_lots",
          Json { { "limit", 30 }, { "search", short_rare_lot_text } },
          std::string("/api/traceability/internal-lots?limit=30&search=") + short_rare_lot_text },
        { "supplier-lots-first", "get_supplier_lots", Json { { "supplierId", 2 }, { "limit", 30 } },
          "/api/traceability/supplier-lots?supplier_id=2&limit=30" },
        { "supplier-lots-search", "get_supplier_lots",
          Json { { "supplierId", 2 }, { "limit", 30 }, { "search", "A0156629" } },
          "/api/traceability/supplier-lots?supplier_id=2&limit=30&search=A0156629" },
        { "qcs-not-accepted", "get_qcs", Json { { "limit", 50 }, { "notAccepted", true } },
          "/api/own-foods/qcs?limit=50&notAccepted=true" },
        { "qcs-not-accepted-search", "get_qcs",
          Json { { "limit", 50 }, { "notAccepted", true }, { "search", "QC-20221126" } },
          "/api/own-foods/qcs?limit=50&notAccepted=true&search=QC-20221126" },
        // A recall's control choice: its options, and a text across their parts.
        { "recall-choice-first", "get_qcs", Json { { "limit", 50 }, { "notAccepted", true }, { "recallChoice", true } },
          "/api/own-foods/qcs?limit=50&notAccepted=true&recallChoice=true" },
        { "recall-choice-search", "get_qcs",
          Json { { "limit", 50 }, { "notAccepted", true }, { "recallChoice", true }, { "search", "QC-2024" } },
          "/api/own-foods/qcs?limit=50&notAccepted=true&recallChoice=true&search=QC-2024" },
        { "recall-choice-parts", "get_qcs",
          Json { { "limit", 50 }, { "notAccepted", true }, { "recallChoice", true }, { "search", "del 1" } },
          "/api/own-foods/qcs?limit=50&notAccepted=true&recallChoice=true&search=del%201" },
        { "recall-choice-one", "get_qcs",
          Json { { "limit", 50 }, { "notAccepted", true }, { "recallChoice", true }, { "search", "7" } },
          "/api/own-foods/qcs?limit=50&notAccepted=true&recallChoice=true&search=7" },
        { "recalls-first", "get_recalls", Json { { "limit", 50 } }, "/api/recalls?limit=50" },
        { "recalls-search", "get_recalls", Json { { "limit", 50 }, { "search", "G0032315" } },
          "/api/recalls?limit=50&search=G0032315" },
        { "recalls-search-year", "get_recalls", Json { { "limit", 50 }, { "search", "2024" } },
          "/api/recalls?limit=50&search=2024" },
        { "recalls-search-two", "get_recalls", Json { { "limit", 50 }, { "search", "co" } },
          "/api/recalls?limit=50&search=co" },
        { "documents-first", "get_documents", Json { { "limit", 50 } }, "/api/documents?limit=50" },
        { "documents-search", "get_documents", Json { { "limit", 50 }, { "search", "Documento 17" } },
          "/api/documents?limit=50&search=Documento%2017" },
        { "reference-lots-first", "get_document_reference_options",
          Json { { "referenceTable", "lots" }, { "limit", 30 } },
          "/api/documents/reference-options?referenceTable=lots&limit=30" },
        { "reference-lots-search", "get_document_reference_options",
          Json { { "referenceTable", "lots" }, { "limit", 30 }, { "search", "D0001000" } },
          "/api/documents/reference-options?referenceTable=lots&limit=30&search=D0001000" },
        // What the first keys typed give: a text in most lots' numbers, and
        // a food's name that begins most labels.
        { "reference-lots-one-key", "get_document_reference_options",
          Json { { "referenceTable", "lots" }, { "limit", 30 }, { "search", "0" } },
          "/api/documents/reference-options?referenceTable=lots&limit=30&search=0" },
        { "reference-lots-food", "get_document_reference_options",
          Json { { "referenceTable", "lots" }, { "limit", 30 }, { "search", "Materia prima" } },
          "/api/documents/reference-options?referenceTable=lots&limit=30&search=Materia%20prima" },
        { "reference-lots-label", "get_document_reference_options",
          Json { { "referenceTable", "lots" }, { "limit", 30 }, { "search", "Materia prima 1556 - D0001000" } },
          "/api/documents/"
          "reference-options?referenceTable=lots&limit=30&search=Materia%20prima%201556%20-%20D0001000" },
        { "reference-ncs-search", "get_document_reference_options",
          Json { { "referenceTable", "delivery_control_issues" }, { "limit", 30 }, { "search", "RC-20240609" } },
          "/api/documents/reference-options?referenceTable=delivery_control_issues&limit=30&search=RC-20240609" },
        // The journal has no route: its cases are timed over the bridge only.
        { "audit-first", "get_audit_logs", Json { { "limit", 50 } }, "" },
        { "audit-record", "get_audit_logs", Json { { "limit", 50 }, { "tableName", "sales" }, { "recordId", 777 } },
          "" },
        { "audit-search", "get_audit_logs", Json { { "limit", 50 }, { "search", "2024-05-0" } }, "" },
        // A text on most rows, and one on no latest row but on a fifth of all.
        { "audit-search-often", "get_audit_logs", Json { { "limit", 50 }, { "search", "sales" } }, "" },
        { "audit-search-old-year", "get_audit_logs", Json { { "limit", 50 }, { "search", "2022" } }, "" },
    };
    // The production history, the list of controls and the journal: the
    // first window and one 1,000 rows deep, then texts of two characters,
    // an old year, a date and a number as their rows show them.
    for (auto const& [name, command, route, shown_texts] : {
             // The texts are in a vector because the journal has three and the others four: with
             // arrays the tuples would differ in type and couldn't stand in one braced list. The
             // names "qcs-list" and "journal" keep these cases apart from the "qcs" and "audit"
             // ones, and the controls are read here without the filter on those not accepted.
             std::tuple { "production", "get_production_history", "/api/own-foods/productions",
                          std::vector<std::pair<char const*, char const*>> {
                              { "two", "Se" }, { "year", "2023" }, { "date", "15/03/2024" }, { "number", "12,50" } } },
             std::tuple {
                 "qcs-list", "get_qcs", "/api/own-foods/qcs",
                 std::vector<std::pair<char const*, char const*>> {
                     { "two", "QC" }, { "year", "2023" }, { "date", "15/03/2024" }, { "badge", "RESPINTO" } } },
             std::tuple { "journal", "get_audit_logs", "",
                          std::vector<std::pair<char const*, char const*>> {
                              { "two", "12" }, { "date", "2024-03-15" }, { "number", "777" } } },
         }) {
        // The query passed in is either empty or begins with "&", because the limit always comes
        // first. Capturing route, a structured binding, in a lambda needs C++20.
        auto const route_of = [&](std::string const& query) {
            // The limit of 50 is repeated in the arguments of the three kinds of case below, so
            // the two must change together. The journal's empty route stays empty whatever the
            // query.
            return *route ? std::string(route) + "?limit=50" + query : std::string();
        };
        // An empty query leaves just the limit, as in "/api/own-foods/productions?limit=50".
        cases.push_back({ std::string(name) + "-first", command, Json { { "limit", 50 } }, route_of("") });
        // With 50 rows a window this one covers rows 1,001 to 1,050 of the unsearched list.
        cases.push_back({ std::string(name) + "-deep", command,
                          Json { { "offset", kDeepSearchOffset }, { "limit", 50 } },
                          route_of("&offset=" + std::to_string(kDeepSearchOffset)) });
        // For the production history the kind "number" gives "production-search-number", with
        // "12,50" in the arguments and search=12%2C50 in the route.
        for (auto const& [kind, text] : shown_texts)
            cases.push_back({ std::string(name) + "-search-" + kind, command,
                              Json { { "limit", 50 }, { "search", text } }, route_of("&search=" + url_encoded(text)) });
    }
    // The loop variable is a non-const reference into a temporary vector, so each case, with its
    // JSON, is moved out and not copied. The emptied vector is dropped when the loop ends.
    for (auto& searched : search_cases())
        cases.push_back(std::move(searched));
    // Added after the searches, so a full run times the lot lists once the "-search-" cases of all
    // the lists are done.
    for (auto& lot_list : lot_list_cases())
        cases.push_back(std::move(lot_list));
    // Last in the vector, and so last in a full run; a case picked by name runs the same wherever
    // it stands.
    for (auto& archived : archive_cases())
        cases.push_back(std::move(archived));
    // Names are not checked for duplicates here, so a new row in any of the tables has to bring a
    // name that the others don't produce.
    return cases;
}

} // namespace quorbel::bench
