// Times the windows of the growing lists (first window, a window deep in the
// list, a search over every row, the filters) on a copy of a large database:
// the desktop command as the page bridge runs it (dispatch, the answer as the
// JSON text the page receives) beside the statements that read the same
// window (its rows and its count) on one connection. Prints the median and
// 95th percentile of each, and their ratio. The same cases over TLS are timed
// by bench/list_window_bench.sh, which runs this one first. Run by hand on a
// copy, with $XDG_DATA_HOME holding it as it.dalvenor.quorbel/quorbel.db
// (QUORBEL_BENCH_RUNS calls of each after a warm-up, 21 unless set; see
// list_window_cases.hpp for QUORBEL_BENCH_SHAPE):
//   quorbel_list_window_bench [case name | --routes]
// With --print-read it times instead how a page reads the whole of one list
// for a print (a year's register of controls unless a command and its
// arguments are given), once in windows of 200 rows each with its count, as
// the pages read a print before, and once in parts of the list read without
// a count, as they read it now:
//   quorbel_list_window_bench --print-read [command arguments-json]

#include "commands/application.hpp"
#include "ground/reachable_file.hpp"
#include "repositories/audit_log_repository.hpp"
#include "repositories/delivery_repository.hpp"
#include "repositories/document_reference_repository.hpp"
#include "repositories/document_repository.hpp"
#include "repositories/inventory_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "repositories/lots_rejected_repository.hpp"
#include "repositories/production_batch_repository.hpp"
#include "repositories/quality_control_repository.hpp"
#include "repositories/recall_repository.hpp"
#include "repositories/sale_repository.hpp"
#include "repositories/temperature_incident_repository.hpp"
#include "repositories/temperature_log_repository.hpp"
#include "repositories/traceability_repository.hpp"
#include "services/document_service.hpp"

#include "bench_support.hpp"
#include "list_window_cases.hpp"
#include "loopback_program.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace {

using namespace quorbel;
using namespace quorbel::bench;

int runs()
{
    char const* set = std::getenv("QUORBEL_BENCH_RUNS");
    return set != nullptr && std::atoi(set) > 0 ? std::atoi(set) : 21;
}

template <class Query>
std::pair<Query, ListWindow> query_of(commands::Json const& arguments)
{
    auto query = records::read_json<Query>(arguments);
    if (!query) {
        fmt::print(stderr, "bad case arguments {}: {}\n", arguments.dump(), query.error());
        std::exit(1);
    }
    auto const window = window_of(*query);
    if (!window || !*window) {
        fmt::print(stderr, "a case without a window: {}\n", arguments.dump());
        std::exit(1);
    }
    return { *query, **window };
}

// The statements of one window: its rows and its bounded count, on one
// connection (a pick list's suggestions are one statement: they are not
// counted).
std::function<std::size_t(db::Connection&)> statements_of(bench::WindowCase const& item,
                                                          std::optional<std::string> const& archive)
{
    auto const& arguments = item.arguments;
    if (item.command == "get_deliveries") {
        return [arguments](db::Connection& connection) {
            auto const [query, window] = query_of<DeliveryListQuery>(arguments);
            return must(delivery_repository::get_delivery_window(connection, query, window), "rows").rows.size();
        };
    }
    if (item.command == "get_rejected_lots") {
        return [arguments](db::Connection& connection) {
            auto const [query, window] = query_of<RejectedLotQuery>(arguments);
            return must(lots_rejected_repository::get_window(connection, window), "rows").rows.size();
        };
    }
    if (item.command == "get_lot_storage") {
        return [arguments](db::Connection& connection) {
            auto const [query, window] = query_of<LotStorageQuery>(arguments);
            auto const awaiting = query.awaiting.value_or(false);
            return must(lot_repository::list_lot_group_window(connection, window, awaiting), "rows").rows.size();
        };
    }
    if (item.command == "get_internal_lots") {
        return [arguments](db::Connection& connection) {
            auto const [query, window] = query_of<LotPickQuery>(arguments);
            return must(traceability_repository::find_internal_lots(connection, window), "rows").size();
        };
    }
    if (item.command == "get_supplier_lots") {
        return [arguments](db::Connection& connection) {
            auto const [query, window] = query_of<LotPickQuery>(arguments);
            auto const supplier_id = arguments.at("supplierId").get<std::int64_t>();
            return must(traceability_repository::find_supplier_lots(connection, supplier_id, window), "rows").size();
        };
    }
    if (item.command == "get_qcs") {
        return [arguments](db::Connection& connection) {
            auto const [query, window] = query_of<QualityControlListQuery>(arguments);
            auto const not_accepted = query.notAccepted.value_or(false);
            auto const shown = query.recallChoice.value_or(false) ? quality_control_repository::ShownAs::kRecallChoice
                                                                  : quality_control_repository::ShownAs::kList;
            return must(quality_control_repository::get_control_window(connection, window, not_accepted, shown), "rows")
                .rows.size();
        };
    }
    if (item.command == "get_recalls") {
        return [arguments](db::Connection& connection) {
            auto const [query, window] = query_of<RecallQuery>(arguments);
            auto const read = must(recall_repository::list_recall_window(connection, window), "rows");
            std::vector<std::int64_t> ids;
            for (auto const& recall : read.rows)
                ids.push_back(recall.id);
            must(recall_repository::get_lots_of_recalls(connection, ids), "lots");
            return read.rows.size();
        };
    }
    if (item.command == "get_documents") {
        return [arguments, archive](db::Connection& connection) {
            auto const [query, window] = query_of<DocumentListQuery>(arguments);
            return must(document_repository::get_window(connection, window, archive), "window").rows.size();
        };
    }
    if (item.command == "get_document_reference_options") {
        return [arguments](db::Connection& connection) {
            auto const [query, window] = query_of<ReferenceOptionQuery>(arguments);
            return must(document_reference_repository::find_options(connection, query.referenceTable.value_or(""),
                                                                    window),
                        "rows")
                .size();
        };
    }
    if (item.command == "get_warehouse_situation") {
        return [arguments](db::Connection& connection) {
            auto const [query, window] = query_of<WarehouseSituationQuery>(arguments);
            inventory_repository::WarehouseFilter const filter { .supplier = query.supplier,
                                                                 .producer = query.producer };
            auto const rows = must(inventory_repository::list_warehouse_window(connection, filter, window), "rows");
            must(inventory_repository::count_warehouse_foods(connection, filter, window), "count");
            return rows.size();
        };
    }
    if (item.command == "get_temperatures") {
        return [arguments](db::Connection& connection) {
            auto const [query, window] = query_of<TemperatureLogQuery>(arguments);
            return must(temperature_log_repository::get_window(connection, window), "window").rows.size();
        };
    }
    if (item.command == "get_temperature_incidents") {
        return [arguments](db::Connection& connection) {
            auto const [query, window] = query_of<TemperatureIncidentQuery>(arguments);
            auto const rows = must(temperature_incident_repository::list_window(connection, window), "rows");
            must(temperature_incident_repository::count_matching(connection, window, rows.size()), "count");
            return rows.size();
        };
    }
    if (item.command == "get_production_history") {
        return [arguments](db::Connection& connection) {
            auto const [query, window] = query_of<ProductionHistoryQuery>(arguments);
            return must(production_batch_repository::get_production_batch_window(connection, window), "rows")
                .rows.size();
        };
    }
    if (item.command == "get_audit_logs") {
        return [arguments](db::Connection& connection) {
            auto const [query, window] = query_of<AuditLogQuery>(arguments);
            return must(audit_log_repository::get_window(connection, query, window), "rows").rows.size();
        };
    }
    return [arguments](db::Connection& connection) {
        auto const [query, window] = query_of<SaleListQuery>(arguments);
        return must(sale_repository::get_sale_window(connection, window), "rows").rows.size();
    };
}

// The command as the bridge runs it, answered as the text the page receives.
std::string bridged(commands::Application& application, bench::WindowCase const& item)
{
    std::promise<commands::CommandResult> settled;
    auto answer = settled.get_future();
    application.dispatch(item.command, item.arguments,
                         [&](commands::CommandResult result) { settled.set_value(std::move(result)); });
    auto result = answer.get();
    if (!result) {
        fmt::print(stderr, "{} refused: {}\n", item.name, result.error().dump());
        std::exit(1);
    }
    return commands::settled_call_text(std::move(result));
}

// One call of `command` with `arguments`, its answer as JSON.
commands::Json called(commands::Application& application, std::string const& command, commands::Json const& arguments)
{
    auto const settled = commands::Json::parse(
        bridged(application, WindowCase { .name = command, .command = command, .arguments = arguments, .route = "" }));
    return settled.value("value", commands::Json::object());
}

// What one read of a print asks for (frontend/scripts/windowed-list.js).
constexpr std::int64_t kPrintPartRows = 1000;

struct PrintRead {
    std::size_t rows {};
    std::size_t calls {};
    std::size_t bytes {};
};

// Every row of the list, `limit` a call from the first: `print_part` reads
// as a print does now, else each window goes with its count.
PrintRead print_read(commands::Application& application, std::string const& command, commands::Json arguments,
                     std::int64_t limit, bool print_part)
{
    PrintRead read;
    for (;;) {
        arguments["offset"] = static_cast<std::int64_t>(read.rows);
        arguments["limit"] = limit;
        if (print_part)
            arguments["printPart"] = true;
        auto const answer = called(application, command, arguments);
        auto const rows = answer.value("rows", commands::Json::array()).size();
        read.rows += rows;
        read.bytes += answer.dump().size();
        ++read.calls;
        auto const last = print_part ? rows < static_cast<std::size_t>(limit)
                                     : rows == 0 || read.rows >= answer.value("total", std::size_t { 0 });
        if (last)
            return read;
    }
}

int print_reads(commands::Application& application, int argc, char** argv)
{
    std::string const command = argc > 3 ? argv[2] : "get_deliveries";
    auto const arguments = argc > 3 ? commands::Json::parse(argv[3])
                                    : commands::Json { { "dateFrom", "2025-01-01" }, { "dateTo", "2025-12-31" } };
    for (auto const& [print_part, limit] :
         { std::pair { false, std::int64_t { 200 } }, std::pair { true, kPrintPartRows } }) {
        PrintRead read;
        auto const ms = elapsed_ms([&] { read = print_read(application, command, arguments, limit, print_part); });
        fmt::print("{} {} {}: {:.0f} ms, {} rows in {} calls, {} bytes\n", command, arguments.dump(),
                   print_part ? "in print parts" : "in counted windows", ms, read.rows, read.calls, read.bytes);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string_view(argv[1]) == "--routes") {
        for (auto const& item : bench::window_cases())
            if (!item.route.empty())
                fmt::print("{} {}\n", item.name, item.route);
        return 0;
    }
    LoopbackProgram program;
    auto& application = program.application();
    if (argc > 1 && std::string_view(argv[1]) == "--print-read")
        return print_reads(application, argc, argv);
    auto& pool = *program.state().pool;
    // Where the documents' search looks for a LAN client's files, as the
    // service finds it.
    auto const archive = reachable_file::resolved_path(
        document_service::archive_dir(pool.database_path().parent_path()));
    auto const archive_text = archive ? std::optional(archive->string()) : std::nullopt;
    for (auto const& item : bench::window_cases()) {
        if (argc > 1 && item.name != argv[1])
            continue;
        auto const statements = statements_of(item, archive_text);
        std::vector<double> bridge_times;
        std::vector<double> statement_times;
        std::size_t bytes = 0;
        std::size_t rows = 0;
        for (int run = 0, last = runs(); run <= last; ++run) {
            auto const bridge = elapsed_ms([&] { bytes = bridged(application, item).size(); });
            auto connection = must(pool.acquire(), "acquire");
            auto const statement = elapsed_ms([&] { rows = statements(*connection); });
            if (run > 0) {
                bridge_times.push_back(bridge);
                statement_times.push_back(statement);
            }
        }
        auto const ours = spread(bridge_times);
        auto const best = spread(statement_times);
        fmt::print("{:<26} bridge median {:>8.2f} ms p95 {:>8.2f} ms  statements median {:>8.2f} ms p95 {:>8.2f} ms  "
                   "ratio {:>5.2f}  ({} rows, {} bytes)\n",
                   item.name, ours.median, ours.p95, best.median, best.p95, ours.median / best.median, rows, bytes);
    }
    return 0;
}
