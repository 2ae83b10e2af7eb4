// Builds a large, realistic database for the benchmarks: five years of a
// mid-size food business on the real schema, made the way the program makes a
// database (a copy of the empty-database template) and filled with plain SQL
// in one transaction. The same seed, last day, shape and years give the same
// rows (the columns the database itself stamps with the current time aside).
//
//   quorbel_bench_dataset <new database path> [seed] [last day YYYY-MM-DD]
//                         [--shape plain|kitchen|wholesale] [--years N | --days N]
//
// The years end yesterday unless a last day is given. The shapes are
// described in dataset_shapes.hpp; "--years 10" is the same business over ten
// years (the same registries, twice the flows), "--days 30" over its last
// month (a file small enough to be read whole, row after row, by a test). What the plain shape holds
// over five years (seed 20260101): 60 suppliers, 90 customers; 2,400 bought foods and 600 own
// products (150 semi-finished, used by the others: lineages several levels
// deep) with their recipes; 60,000 deliveries (about 276,000 lines, 257,000
// lots, 15,000 of them delivered twice, 1 line in 100 refused, 2 in 100
// partly accepted) with their controls and placements; 40,000 production
// batches taking their 3-8 ingredients first in, first out, often from
// several open lots (about 480,000 ingredient rows); 120,000 sales with about
// 478,000 items; quality controls, recalls, temperature readings and
// incidents with their waste, sanitization, maintenance, documents and audit
// rows: about 1.28 million movements. Supply follows demand: what runs short
// is reordered or made, a buyer fills an order with what will be used
// soonest. The stock ledger follows the origin rules of
// inventory_repository.hpp, and its per-lot totals are kept by the schema's
// own triggers.

#include "dataset_shapes.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <SQLiteCpp/VariadicBind.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Id = std::int64_t;

// User id written as the author of rows. Nothing here inserts this user: registries() puts the id
// straight into m_users, so the row has to come with the copied template.
constexpr Id kOwnerUser = 1;
// Balances are doubles, and repeated subtraction can leave a residue such as 3e-16 where the
// arithmetic on paper gives zero. Whatever is at or below this limit counts as no stock, in the
// queues as in the movements.
constexpr double kEmpty = 1e-9;

// Length of the simulated time, 1,826 days by default. main() replaces it from the options before
// the Generator is built; days run from 0 to g_days - 1.
int g_days = 5 * 365 + 1;

// Days are counted from the first of the five years. The last is yesterday
// unless given, so that the recent lots are fresh when the benchmarks run.
std::chrono::sys_days g_first_day;

// Goes through the calendar types, so month lengths and leap years come out right. The day may lie
// outside the simulated span: expiry and next-due dates run past its end. ISO text also sorts in
// order of time, which matters in a database that keeps dates as text.
std::string date_of(int day)
{
    std::chrono::year_month_day const ymd { g_first_day + std::chrono::days { day } };
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                       static_cast<unsigned>(ymd.day()));
}

// Nothing carries over into the next day: a second_of_day of 86,400 would print as hour 24, so
// callers must stay below that. For example 22,170 gives 06:09:30.
std::string timestamp_of(int day, int second_of_day)
{
    return fmt::format("{} {:02}:{:02}:{:02}", date_of(day), second_of_day / 3600, second_of_day / 60 % 60,
                       second_of_day % 60);
}

// "YYYYMMDDhhmmss" of a timestamp, as the program stamps its own codes.
std::string compact(std::string const& timestamp)
{
    // Fourteen digits with a resolution of one second. Codes built from it differ only if their
    // timestamps do, which is why the callers give their records separate seconds; produce() also
    // counts on the date filling the first eight places.
    std::string out;
    for (char c : timestamp)
        if (c >= '0' && c <= '9')
            out += c;
    return out;
}

using quorbel::bench::Counts;
using quorbel::bench::Day;
using quorbel::bench::Lineage;
using quorbel::bench::Random;
using quorbel::bench::Shape;

// The same business over a longer or shorter time, `share` parts of five
// years cut into `share_of`: its registries as they are, its flows in
// proportion.
Counts in_proportion(Counts counts, int share, int share_of)
{
    // The pointers lead into the by-value parameter, so the caller's counts stay as they were. The
    // product is taken in 64 bits before dividing, and the division rounds down: 60,000 deliveries
    // over 30 of 1,825 days become 986, and a small flow can drop to 0. A new flow in Counts must
    // be added to this list or it will not scale with the time.
    for (int* flow : { &counts.deliveries, &counts.batches, &counts.sales, &counts.quality_controls, &counts.recalls,
                       &counts.temperature_readings, &counts.temperature_incidents, &counts.sanitization_logs,
                       &counts.maintenance_logs, &counts.documents })
        *flow = static_cast<int>(std::int64_t { *flow } * share / share_of);
    return counts;
}

// Decides how a food is replenished and used. The two bought kinds go through supplier orders, the
// two own kinds through production. Foods are created as Ingredient, and recipes() turns those no
// recipe picked into Resale, which sell() may then draw.
enum class Kind { Ingredient, Resale, SemiFinished, Finished };

// `food` is a position in m_foods, not a database id. `per_unit` is the amount for one unit of the
// product, so a batch multiplies it by its own quantity.
struct Component {
    std::size_t food;
    double per_unit;
};

// In-memory state of a food, from which orders, batches and sales are decided without querying the
// database. A food is referred to elsewhere by its position in m_foods; `id` serves for the rows
// written.
struct Food {
    Id id {};
    std::string gtin;
    Kind kind {};
    Id unit {};
    // Typical size of a lot, in the food's own unit. It scales deliveries, batches, sales and the
    // limit at which stock counts as low, so changing how it is drawn shifts all of these
    // together.
    double lot_mean {};
    // What a batch takes of it, against its own lot: a staple's lot holds
    // many batches' worth.
    double batch_share {};
    int shelf_life {};
    Id supplier {};
    std::size_t supplier_index {};
    Id storage_unit {};
    // Waiting for a delivery (bought) or a production run (own).
    bool wanted {};
    std::vector<Component> recipe;
    // Lots with stock, oldest first, and the stock they add up to.
    std::deque<Id> stock;
    double stock_quantity {};
    // The latest lot opened by a delivery, 0 while there is none, with the day it was opened.
    // receive_delivery() uses the pair to decide whether a supplier lot may come a second time.
    Id last_lot {};
    int last_lot_day {};
    // What went out today, and a moving average of what goes out a day.
    double used_today {};
    // Zero at the start, so at first the limit in running_low() rests on the lot size alone.
    double used_per_day {};
};

// What is known in memory of a lot; its id in the database is its position in m_lots. The balance
// has to follow the movements written for the lot, as later quantities are cut to it.
struct LotState {
    std::size_t food {};
    double balance {};
    int expiry_day {};
    Id unit {};
};

// SQLite gives back the earlier value once a trigger ends, so rows inserted by the schema's
// triggers do not disturb the result. After an UPDATE or an ignored insert it still holds the id
// of a previous row, so run() returns a meaningful id only for a plain INSERT.
Id must_id(SQLite::Database& db) { return db.getLastInsertRowid(); }

// One prepared statement, bound and run in one call.
class Writer {
public:
    // Prepares at once, so the tables and columns named in the SQL must exist by then. The
    // database is held by reference and must outlive the Writer.
    Writer(SQLite::Database& db, char const* sql)
        : m_db(db)
        , m_statement(db, sql)
    {
    }
    // Arguments go to the question marks by position, and the compiler can't check them against
    // the columns: two swapped ids of the same type would be written without complaint. A nullptr
    // is stored as NULL.
    template <class... Args>
    Id run(Args const&... args)
    {
        SQLite::bind(m_statement, args...);
        m_statement.exec();
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // next call depends on this. Clearing the bindings keeps a value of this row from turning
        // up in a later one.
        m_statement.reset();
        m_statement.clearBindings();
        return must_id(m_db);
    }

private:
    SQLite::Database& m_db;
    SQLite::Statement m_statement;
};

// Keeps two pictures of the stock side by side: rows in the database, and m_foods with m_lots in
// memory, from which quantities are decided. A change of stock therefore takes two calls,
// movement() for the ledger and add_stock() or take_stock() for the memory. The database is read
// back only for open placements in temperature_incident() and for lineages in recalls(). An object
// serves for one run().
class Generator {
public:
    // The shape is kept by reference and must outlive the generator, while the counts are copied.
    // The Writer members prepare their statements during construction and use m_db, so m_db has to
    // stay declared ahead of them.
    Generator(SQLite::Database& db, std::uint64_t seed, Shape const& shape, Counts const& counts)
        : m_db(db)
        , m_random(seed)
        , m_shape(shape)
        , m_counts(counts)
        , m_lineage(shape.lineage())
    {
    }

    void run()
    {
        // The order is fixed by what each step leaves behind: foods need the supplier and storage
        // unit ids, recipes need the complete food list, the days need recipes and the resale
        // list, and recalls follow batch rows written during the days.
        registries();
        foods();
        recipes();
        days();
        recalls();
        side_registers();
    }

private:
    SQLite::Database& m_db;
    // The one source of chance for the whole run. Each draw moves it on, so adding, dropping or
    // reordering a draw anywhere changes the rows that come after, even with the same seed.
    Random m_random;
    Shape const& m_shape;
    Counts const m_counts;
    Lineage const m_lineage;
    std::vector<Food> m_foods;
    // Starts with an unused entry at 0, so that a lot id, which SQLite counts from 1, can be used
    // directly as the index. It also leaves 0 free to mean "no lot".
    std::vector<LotState> m_lots { LotState {} };
    std::vector<Id> m_suppliers, m_customers, m_users, m_storage_units, m_issue_types, m_equipment;
    // For each position in m_suppliers, the positions in m_foods of what that supplier brings.
    // Filled by foods() and unchanged afterwards.
    std::vector<std::vector<std::size_t>> m_supplier_foods;
    // What ran short: the foods each supplier must bring, the suppliers with
    // foods to bring in the order they ran short, the products to make.
    std::vector<std::deque<std::size_t>> m_to_order;
    std::deque<std::size_t> m_suppliers_to_call;
    std::deque<std::size_t> m_to_produce;
    // Positions in m_foods, in ascending order. recipes() relies on that order in m_semi to find
    // the semi-finished products made earlier.
    std::vector<std::size_t> m_semi, m_finished, m_resale;
    Id m_owner_company {};

    // Lots start with status 1, the value recalls() writes as the old status when it moves a lot
    // to 5. The two must change together.
    Writer m_lot { m_db,
                   "INSERT INTO lots (lot_uuid, supplier_id, number, food_id, lot_type, production_date, "
                   "expiration_date, unit_of_measure_id, temp_detected, status_id, created_at, created_by) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)" };
    Writer m_movement { m_db,
                        "INSERT INTO inventory_movements (lot_id, movement_type, quantity, unit_of_measure_id, "
                        "movement_date, origin_id, origin_kind, notes, created_by, updated_at, updated_by) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)" };
    Writer m_placement { m_db,
                         "INSERT INTO lot_storage (lot_id, storage_unit_id, quantity, start_date) "
                         "VALUES (?, ?, ?, ?)" };
    Writer m_audit { m_db,
                     "INSERT INTO audit_logs (table_name, record_id, operation, user_id, created_at) "
                     "VALUES (?, ?, 'INSERT', ?, ?)" };
    Writer m_receive_delivery_document { m_db,
                                         "INSERT INTO delivery_documents (document_number, document_date, sender_id, "
                                         "carrier_id, received_date, created_at) VALUES (?, ?, ?, 0, ?, ?)" };
    Writer m_receive_delivery_control { m_db,
                                        "INSERT INTO delivery_controls (delivery_document_id, protocol_number, "
                                        "inspector_user_id, inspection_date, created_at) VALUES (?, ?, ?, ?, ?)" };
    Writer m_receive_delivery_item { m_db,
                                     "INSERT INTO delivery_document_items (delivery_document_id, lot_id, quantity, "
                                     "unit_of_measure_id) VALUES (?, ?, ?, ?)" };
    Writer m_receive_delivery_issue { m_db,
                                      "INSERT INTO delivery_control_issues (delivery_control_id, lot_id, "
                                      "issue_category_id, issue_type_id, controlled_quantity, accepted_quantity, "
                                      "rejected_quantity, outcome, description, created_at, created_by) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)" };
    Writer m_receive_delivery_rejected {
        m_db,
        "INSERT INTO lots_rejected (delivery_document_id, delivery_document_number, "
        "delivery_document_date, lot_id, supplier_id, supplier_food_barcode, "
        "supplier_food_name, supplier_lot_number, received_quantity, rejected_quantity, "
        "unit_of_measure_id, issue_category_id, issue_type_id, description, created_at, "
        "created_by) VALUES (?, ?, ?, ?, ?, ?, 'Materia prima', ?, ?, ?, ?, ?, ?, ?, ?, ?)"
    };
    Writer m_produce_batch { m_db,
                             "INSERT INTO production_batches (batch_code, output_lot_id, production_date, "
                             "responsible_user_id, created_at) VALUES (?, ?, ?, ?, ?)" };
    Writer m_produce_ingredient { m_db,
                                  "INSERT INTO production_batch_ingredients (production_batch_id, "
                                  "source_lot_id, quantity, unit_of_measure_id) VALUES (?, ?, ?, ?)" };
    Writer m_sell_sale { m_db,
                         "INSERT INTO sales (customer_id, document_number, sale_date, sale_channel_id) "
                         "VALUES (?, ?, ?, ?)" };
    Writer m_sell_item { m_db,
                         "INSERT INTO sale_items (sale_id, lot_id, quantity, unit_of_measure_id) "
                         "VALUES (?, ?, ?, ?)" };
    Writer m_quality_control_control { m_db,
                                       "INSERT INTO quality_controls (protocol_number, inspector_user_id, "
                                       "inspection_date, notes, created_at) VALUES (?, ?, ?, ?, ?)" };
    Writer m_quality_control_controlled { m_db,
                                          "INSERT INTO quality_control_lots (quality_control_id, lot_id, "
                                          "controlled_quantity, accepted_quantity, outcome) VALUES (?, ?, ?, ?, ?)" };
    Writer m_quality_control_issue { m_db,
                                     "INSERT INTO quality_control_issues (quality_control_lot_id, issue_type_id, "
                                     "description, affected_quantity, corrective_action) VALUES (?, ?, ?, ?, ?)" };
    Writer m_temperature_reading_reading {
        m_db,
        "INSERT INTO temperature_logs (storage_unit_id, recorded_by_user_id, recorded_at, "
        "temperature, notes) VALUES (?, ?, ?, ?, NULL)"
    };
    Writer m_temperature_incident_incident {
        m_db,
        "INSERT INTO temperature_incidents (storage_unit_id, detected_at, resolved_at, "
        "detected_temperature, description, corrective_action, responsible_user_id, "
        "created_at) VALUES (?, ?, ?, ?, 'Temperatura fuori soglia', "
        "'Lotti valutati e spostati', ?, ?)"
    };
    Writer m_temperature_incident_affected {
        m_db,
        "INSERT INTO temperature_incident_lots (incident_id, lot_id, evaluation_result) "
        "VALUES (?, ?, ?)"
    };
    // A placement is ended, not deleted or moved: the old row gets an end date and a lot that
    // stays in use gets a new row, so where it was kept can be followed over time.
    Writer m_temperature_incident_close { m_db, "UPDATE lot_storage SET end_date = ? WHERE id = ?" };
    Writer m_temperature_incident_placed {
        m_db,
        "INSERT INTO temperature_incident_placements (incident_id, lot_storage_id, role) "
        "VALUES (?, ?, ?)"
    };
    Writer m_recalls_recall { m_db,
                              "INSERT INTO recalls (recall_code, recall_type, opened_at, closed_at, reason, "
                              "authority_notified) VALUES (?, 2, ?, ?, 'Contaminazione segnalata dal fornitore', 1)" };
    // The walk in recalls() can meet a lot twice, for instance when two of its ingredients descend
    // from the same root. OR IGNORE lets a repeat that breaks a uniqueness rule of the table pass
    // without stopping the run.
    Writer m_recalls_listed { m_db, "INSERT OR IGNORE INTO recall_lots (recall_id, lot_id) VALUES (?, ?)" };
    Writer m_recalls_status { m_db, "UPDATE lots SET status_id = 5 WHERE id = ?" };
    Writer m_recalls_history { m_db,
                               "INSERT INTO lot_status_history (lot_id, old_status, new_status, changed_by, "
                               "reason, changed_at) VALUES (?, 1, 5, ?, 'Richiamo', ?)" };

    Id user() { return m_users[static_cast<std::size_t>(m_random.between(0, static_cast<int>(m_users.size()) - 1))]; }
    // Returns a reference into the given vector, so copy the value if the vector may grow. The
    // vector must not be empty.
    template <class T>
    T const& pick(std::vector<T> const& from)
    {
        return from[static_cast<std::size_t>(m_random.between(0, static_cast<int>(from.size()) - 1))];
    }

    // Writes the ledger row and nothing else; the caller adjusts the balance in memory. The
    // quantity is passed as a positive number, the type telling whether it came in or went out.
    // The unit is taken from m_lots, so the lot must have gone through new_lot() first.
    void movement(Id lot, char const* type, double quantity, std::string const& when, Id origin, char const* kind,
                  char const* notes = nullptr)
    {
        if (notes)
            m_movement.run(lot, type, quantity, m_lots[static_cast<std::size_t>(lot)].unit, when, origin, kind, notes,
                           kOwnerUser, when, kOwnerUser);
        else
            m_movement.run(lot, type, quantity, m_lots[static_cast<std::size_t>(lot)].unit, when, origin, kind, nullptr,
                           kOwnerUser, when, kOwnerUser);
    }

    // Opens a lot with a balance of 0; stock arrives by a later add_stock(). The expiry counts
    // from `day`, when the lot comes in, not from `produced_day`: 30 days of shelf life received
    // on day 100 expire on day 130. recalls() works back from this to the day of receipt.
    // Appending to m_lots may move its entries, so no reference into it may be held across this
    // call.
    Id new_lot(std::size_t food, Id supplier, std::string const& number, char const* type, int produced_day, int day,
               std::string const& created_at, double temperature)
    {
        auto const& f = m_foods[food];
        // Laid out as a version 4 UUID, with the fixed digits 4 and 8 for version and variant. The
        // first group is the lot's own number, so two lots cannot share a UUID even if the random
        // groups coincide. The modulo keeps the food's position within four hex digits.
        auto const uuid = fmt::format("{:08x}-{:04x}-4{:03x}-8{:03x}-{:012x}", m_lots.size(), food % 0x10000,
                                      m_random.between(0, 0xfff), m_random.between(0, 0xfff),
                                      static_cast<std::uint64_t>(m_random.between(0, 0x7fffffff)));
        auto const expiry = day + f.shelf_life;
        Id const id = m_lot.run(uuid, supplier, number, f.id, type, date_of(produced_day), date_of(expiry), f.unit,
                                temperature, created_at, kOwnerUser);
        // m_lots is indexed by lot id all over the class. A template with lots in it, or an insert
        // into lots by another way, would make balances land on the wrong lot, so the run stops
        // here at the first mismatch.
        if (static_cast<std::size_t>(id) != m_lots.size())
            throw std::runtime_error("lot ids are expected to follow each other");
        m_lots.push_back(LotState { .food = food, .balance = 0, .expiry_day = expiry, .unit = f.unit });
        return id;
    }

    void add_stock(Id lot, double quantity)
    {
        auto& state = m_lots[static_cast<std::size_t>(lot)];
        auto& food = m_foods[state.food];
        // A lot that still has a balance keeps its place in the queue, and a repeated delivery
        // just raises it. A new or emptied lot joins at the back. The test must come before the
        // addition, since afterwards the two cases look alike.
        if (state.balance <= kEmpty)
            food.stock.push_back(lot);
        state.balance += quantity;
        food.stock_quantity += quantity;
    }

    // Does not check the quantity against the balance: callers limit it first. The lot stays in
    // the food's queue even when emptied, so take_first_in() can go on walking the queue by
    // position; settle_front() removes it later. Waste counts as use here, like sales and
    // ingredients do, and so raises the pace of reordering.
    void take_stock(Id lot, double quantity)
    {
        auto& state = m_lots[static_cast<std::size_t>(lot)];
        state.balance -= quantity;
        auto& food = m_foods[state.food];
        food.stock_quantity -= quantity;
        food.used_today += quantity;
        if (running_low(food))
            want(state.food);
    }

    // Below what covers the next days at the usual pace, or half a lot.
    static bool running_low(Food const& food)
    {
        bool const own = food.kind == Kind::SemiFinished || food.kind == Kind::Finished;
        // With a lot size of 20 and 6 used a day, a bought food is low under max(10, 30) = 30,
        // five days of use; an own product is low under max(20, 12) = 20, a whole lot. Own
        // products get the shorter horizon of two days.
        return food.stock_quantity < std::max(food.lot_mean * (own ? 1.0 : 0.5), food.used_per_day * (own ? 2 : 5));
    }

    void close_day()
    {
        for (auto& food : m_foods) {
            // Today weighs one tenth: an average of 10 with 20 used today becomes 11, so one busy
            // day does not set off a wave of orders. It has to run once a day, after the last use
            // of stock, or used_today would mix two days.
            food.used_per_day = 0.9 * food.used_per_day + 0.1 * food.used_today;
            food.used_today = 0;
        }
    }

    // Stock running low: reorder a bought food, make an own one.
    void want(std::size_t food_index)
    {
        auto& food = m_foods[food_index];
        // The flag holds a food to a single place in the queues however often it runs short.
        // Whoever takes it off, delivery_lines() or product_to_make(), must clear the flag, or the
        // food would not be ordered or made on request again.
        if (food.wanted)
            return;
        food.wanted = true;
        if (food.kind == Kind::SemiFinished || food.kind == Kind::Finished) {
            m_to_produce.push_back(food_index);
            return;
        }
        auto& pending = m_to_order[food.supplier_index];
        // A supplier is queued when the first food is added to an empty list, and further foods
        // join that list without queuing the supplier again. This has to be tested before the push
        // below.
        if (pending.empty())
            m_suppliers_to_call.push_back(food.supplier_index);
        pending.push_back(food_index);
    }

    // Drops emptied and expired lots from the front of a food's stock.
    void settle_front(Food& food, int today)
    {
        // Afterwards the front lot has stock and is in date, or the queue is empty. A lot is still
        // good on its expiry day. Emptied or expired lots further back stay until they reach the
        // front, so code that looks past the front must test them itself.
        while (!food.stock.empty()) {
            auto const& lot = m_lots[static_cast<std::size_t>(food.stock.front())];
            if (lot.balance > kEmpty && lot.expiry_day >= today)
                return;
            // What is left of an expired lot no longer counts as available, though its own balance
            // stays and no movement is written. An emptied lot can be a hair below zero, and the
            // max() stops that from adding to the stock.
            food.stock_quantity -= std::max(lot.balance, 0.0);
            food.stock.pop_front();
        }
    }

    void registries()
    {
        // The order of the rows matters: foods() uses the ids 1, 3 and 4 literally for kilogram,
        // litre and piece. That needs a table which starts out empty.
        m_db.exec("INSERT INTO units_of_measure (code, name, symbol, unit_type, decimal_places) VALUES "
                  "('KG', 'Chilogrammo', 'kg', 'massa', 3), ('G', 'Grammo', 'g', 'massa', 0), "
                  "('L', 'Litro', 'l', 'volume', 3), ('PZ', 'Pezzo', 'pz', 'quantità', 0), "
                  "('CF', 'Confezione', 'conf', 'quantità', 0)");
        Writer user(m_db, "INSERT INTO users (nick_name, first_name, last_name, role) VALUES (?, ?, ?, ?)");
        m_users.push_back(kOwnerUser);
        // The first two are given the quality role, the other four are operators. With the owner,
        // m_users ends with seven entries.
        for (int i = 1; i <= 6; ++i)
            m_users.push_back(user.run(fmt::format("operatore{}", i), fmt::format("Nome{}", i),
                                       fmt::format("Cognome{}", i), i <= 2 ? "quality" : "operator"));
        Writer company(m_db,
                       "INSERT INTO companies (company_type, legal_name, vat_number, city, country, created_by) "
                       "VALUES (?, ?, ?, ?, 'IT', 1)");
        m_owner_company = company.run("internal", "Gastronomia Benchmark S.r.l.", "IT00000000001", "Bologna");
        m_db.exec(fmt::format("INSERT INTO configurations (key, value) VALUES ('company_id', '{}')", m_owner_company));
        for (int i = 1; i <= m_counts.suppliers; ++i) {
            // Drawn in a statement of its own: C++ leaves the order in which arguments are
            // evaluated open, so two draws inside one call could swap between compilers and change
            // the rows for a given seed.
            auto const name = m_shape.supplier(i, m_random);
            // Suppliers are numbered from IT1 and customers from IT2, followed by ten digits, so
            // the two ranges cannot meet. Supplier 7 becomes IT10000000007.
            m_suppliers.push_back(
                company.run("supplier", name, fmt::format("IT1{:010}", i), m_shape.city("supplier", m_random)));
        }
        for (int i = 1; i <= m_counts.customers; ++i) {
            auto const name = m_shape.customer(i, m_random);
            m_customers.push_back(
                company.run("customer", name, fmt::format("IT2{:010}", i), m_shape.city("customer", m_random)));
        }
        Writer department(m_db, "INSERT INTO departments (code, name, created_by) VALUES (?, ?, 1)");
        for (auto const* name : { "Cucina", "Pasticceria", "Magazzino", "Confezionamento" })
            department.run(std::string(name).substr(0, 3), name);
        Writer storage_type(m_db, "INSERT INTO storage_types (name) VALUES (?)");
        for (auto const* name : { "Refrigerato", "Congelato", "Secco", "Ambiente" })
            storage_type.run(name);
        Writer unit(m_db,
                    "INSERT INTO storage_units (code, name, room_location, min_temperature, max_temperature, "
                    "created_by) VALUES (?, ?, ?, ?, ?, 1)");
        Writer unit_type(m_db, "INSERT INTO storage_unit_type (storage_id, storage_type) VALUES (?, ?)");
        for (int i = 1; i <= m_counts.storage_units; ++i) {
            // Cycles through the ids of the four storage types just inserted: unit 1 gets type 2,
            // unit 2 type 3, unit 3 type 4 and unit 4 type 1. Type 1 is then kept from 0 to 6
            // degrees, type 2 from -25 to -18 and the others from 10 to 16.
            int const type = 1 + i % 4;
            double const low = type == 1 ? 0 : type == 2 ? -25 : 10;
            Id const id = unit.run(fmt::format("SU{:02}", i), fmt::format("Cella {:02}", i), "Magazzino", low,
                                   low + (type == 2 ? 7 : 6));
            unit_type.run(id, type);
            m_storage_units.push_back(id);
        }
        Writer category(m_db, "INSERT INTO issue_categories (code, name, created_by) VALUES (?, ?, 1)");
        Writer type(m_db,
                    "INSERT INTO issue_types (issue_category_id, code, name, severity_default, created_by) "
                    "VALUES (?, ?, ?, 'media', 1)");
        // Three types in a row for each category. receive_delivery() works out the category from
        // the type id by dividing by 3, so another number of types per category, or another order
        // of inserts, must be matched there.
        for (int c = 1; c <= 4; ++c) {
            Id const category_id = category.run(fmt::format("CAT{}", c), fmt::format("Categoria {}", c));
            for (int t = 1; t <= 3; ++t)
                m_issue_types.push_back(
                    type.run(category_id, fmt::format("T{}{}", c, t), fmt::format("Non conformità {}.{}", c, t)));
        }
        Writer equipment(m_db,
                         "INSERT INTO equipment (code, name, equipment_type, department_id, "
                         "maintenance_interval_days, created_by) VALUES (?, ?, ?, 1, 90, 1)");
        for (int i = 1; i <= 12; ++i)
            m_equipment.push_back(equipment.run(fmt::format("EQ{:02}", i), fmt::format("Attrezzatura {}", i),
                                                i % 2 ? "forno" : "abbattitore"));
        m_db.exec(
            "INSERT INTO document_categories (code, name, sort_order) VALUES ('DDT', 'Documenti di trasporto', 1), "
            "('CERT', 'Certificati', 2), ('ANALISI', 'Analisi di laboratorio', 3), "
            "('HACCP', 'Manuale HACCP', 4), ('CONTR', 'Contratti', 5)");
        m_db.exec("INSERT INTO label_templates (name, code, paper_width_mm, paper_height_mm, orientation, "
                  "available_fields, created_by) VALUES ('Etichetta piccola', 'S', 50, 30, 'landscape', '[]', 1), "
                  "('Etichetta grande', 'L', 100, 70, 'portrait', '[]', 1)");
    }

    void foods()
    {
        Writer food(m_db,
                    "INSERT INTO foods (food_uuid, gtin, name, default_unit_of_measure_id, category_id, "
                    "producer_id, description, country, shelf_life_days, storage_min_temp, storage_max_temp, "
                    "internal_production, purchase_price, created_by) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, 'IT', ?, ?, ?, ?, ?, 1)");
        Writer allergen(m_db, "INSERT INTO food_allergens (food_id, allergen_id) VALUES (?, ?)");
        // One list for each supplier from the start, as want() and delivery_lines() index them by
        // supplier position without a check.
        m_supplier_foods.resize(m_counts.suppliers);
        m_to_order.resize(m_counts.suppliers);
        int const total = m_counts.bought_foods + m_counts.semi_foods + m_counts.finished_foods;
        // Bought foods come first, then semi-finished, then finished products, and `i` is also the
        // position the food gets in m_foods. recipes() depends on this layout when it subtracts
        // the number of bought foods from a position.
        for (int i = 0; i < total; ++i) {
            Food f;
            bool const bought = i < m_counts.bought_foods;
            f.kind = bought                                       ? Kind::Ingredient
                : i < m_counts.bought_foods + m_counts.semi_foods ? Kind::SemiFinished
                                                                  : Kind::Finished;
            // Kilograms fill two of the four places, so weighed foods come up more often than
            // litres or pieces.
            f.unit = std::array<Id, 4> { 1, 1, 3, 4 }[static_cast<std::size_t>(m_random.between(0, 3))];
            f.lot_mean = bought
                ? std::array<double, 5> { 5, 10, 20, 25, 50 }[static_cast<std::size_t>(m_random.between(0, 4))]
                : f.kind == Kind::SemiFinished ? m_random.between(m_lineage.semi_lot_low, m_lineage.semi_lot_high)
                                               : m_random.between(10, 60);
            f.shelf_life = bought
                ? std::array<int, 5> { 30, 90, 180, 365, 730 }[static_cast<std::size_t>(m_random.between(0, 4))]
                : m_random.between(3, 20);
            // Must be read before the staple factor below is applied. If staple_lots were 10, a
            // staple drawn at 20 would arrive in lots of about 200 while recipes still reckon with
            // 20 a batch.
            f.batch_share = f.lot_mean;
            if (i < m_lineage.staples) {
                f.lot_mean *= m_lineage.staple_lots;
                f.shelf_life = 365;
            }
            int const storage = m_random.between(0, m_counts.storage_units - 1);
            f.storage_unit = m_storage_units[static_cast<std::size_t>(storage)];
            // Foods are dealt out to the suppliers in turn: with 60 suppliers, 2,400 bought foods
            // make 40 for each, and food 61 goes to position 1. It is set for own products too,
            // where want() does not use it.
            f.supplier_index = static_cast<std::size_t>(i % m_counts.suppliers);
            f.supplier = bought ? m_suppliers[f.supplier_index] : m_owner_company;
            // Thirteen digits in both cases, with a different prefix for bought and own foods so
            // that they cannot collide. Food 5 becomes 8000001000005, own product 2400 becomes
            // 2000000002400.
            f.gtin = bought ? fmt::format("80{:011}", 1'000'000 + i) : fmt::format("20{:011}", i);
            auto const name = bought ? m_shape.bought_food(i + 1, m_random)
                : f.kind == Kind::SemiFinished
                ? m_shape.semi_finished(i - m_counts.bought_foods + 1, m_random)
                : m_shape.finished(i - m_counts.bought_foods - m_counts.semi_foods + 1, m_random);
            auto const description = m_shape.description(name, m_random);
            bool const chilled = storage % 4 == 0;
            f.id = food.run(fmt::format("food-{:06}", i), f.gtin, name, f.unit,
                            bought                             ? 1
                                : f.kind == Kind::SemiFinished ? 3
                                                               : 2,
                            bought ? f.supplier : m_owner_company, description, f.shelf_life, chilled ? 0.0 : 10.0,
                            chilled ? 4.0 : 25.0, bought ? 0 : 1, m_random.real(0.5, 30.0));
            // None, one or two allergens among the ids 1 to 14. The step of 5 keeps the two apart:
            // food 11 gets 12 and then 1 + 16 % 14 = 3.
            for (int a = 0; a < i % 3; ++a)
                allergen.run(f.id, 1 + (i + a * 5) % 14);
            // The size before the push_back() below is the position this food is about to take, so
            // the lists must be filled before the food is moved into m_foods.
            if (bought)
                m_supplier_foods[static_cast<std::size_t>(i % m_counts.suppliers)].push_back(m_foods.size());
            else
                (f.kind == Kind::SemiFinished ? m_semi : m_finished).push_back(m_foods.size());
            m_foods.push_back(std::move(f));
        }
    }

    // Semi-finished products use bought foods and earlier semi-finished ones;
    // finished products use both: lineages run several levels deep.
    void recipes()
    {
        Writer recipe(m_db,
                      "INSERT INTO recipe (identifier, name, gtin, default_unit_of_measure_id, shelf_life_days, "
                      "created_by, updated_by) VALUES (?, ?, ?, ?, ?, 1, 1)");
        Writer component(m_db, "INSERT INTO recipe_foods (recipe_id, food_id, food_quantity) VALUES (?, ?, ?)");
        Writer link(m_db, "UPDATE foods SET source_recipe_id = ? WHERE id = ?");
        std::vector<bool> used(m_foods.size(), false);
        // Visits own products alone, semi-finished before finished. m_foods does not grow any
        // more, so the references taken into it hold for the whole loop.
        for (auto index = static_cast<std::size_t>(m_counts.bought_foods); index < m_foods.size(); ++index) {
            auto& own = m_foods[index];
            Id const recipe_id = recipe.run(fmt::format("R{:08}", index), fmt::format("Ricetta {}", index), own.gtin,
                                            own.unit, own.shelf_life);
            link.run(recipe_id, own.id);
            int const count = m_random.between(3, 8);
            for (int c = 0; c < count; ++c) {
                // A few staples (flour, oil, salt) are in many recipes.
                std::size_t source = static_cast<std::size_t>(m_random.chance(0.3)
                                                                  ? m_random.skewed(m_counts.bought_foods)
                                                                  : m_random.between(0, m_counts.bought_foods - 1));
                if (m_lineage.staples > 0 && m_random.chance(m_lineage.staple_chance))
                    source = static_cast<std::size_t>(m_random.between(0, m_lineage.staples - 1));
                // A finished product may take semi-finished ones for its first semi_components
                // places. The first eleven semi-finished products use bought foods only and give
                // the lineages a bottom; the later ones take a semi-finished product as their
                // first component, and perhaps a few more. The second operand of && is drawn only
                // when the first holds, so reordering the conditions changes the random sequence.
                bool const semi_source = own.kind == Kind::Finished
                    ? c < m_lineage.semi_components && m_random.chance(m_lineage.semi_chance)
                    : index > static_cast<std::size_t>(m_counts.bought_foods) + 10
                        && (c == 0 || (c < m_lineage.semi_in_semi && m_random.chance(m_lineage.semi_chance)));
                if (semi_source) {
                    // For a semi-finished product this is its own place among its kind, so it
                    // picks strictly earlier ones: at position 2415 with 2,400 bought foods, from
                    // the first 15. That keeps recipes free of cycles, without which no chain of
                    // ingredients would end.
                    auto const last = own.kind == Kind::Finished ? m_semi.size() : index - m_counts.bought_foods;
                    source = m_semi[static_cast<std::size_t>(m_random.between(0, static_cast<int>(last) - 1))];
                }
                auto const& from = m_foods[source];
                // Scaled so that an average batch takes about one batch_share of the ingredient,
                // times the random factor. With a share of 20, a factor of 1 and a product lot of
                // 40, it is 0.5 per unit, and a batch of 40 uses 20.
                auto const per_unit = from.batch_share * m_random.real(0.45, 1.9)
                    * (semi_source ? m_lineage.semi_share : 1.0) / own.lot_mean;
                component.run(recipe_id, from.id, per_unit);
                own.recipe.push_back({ source, per_unit });
                used[source] = true;
            }
        }
        // Runs after all recipes are written, since a food is known to be unused only then. The
        // change of kind also takes these foods out of the choice of roots in recalls(), which
        // looks for Ingredient.
        for (std::size_t index = 0; index < static_cast<std::size_t>(m_counts.bought_foods); ++index)
            if (!used[index]) {
                m_foods[index].kind = Kind::Resale;
                m_resale.push_back(index);
            }
    }

    // How many of `total` records crowded into the old years (or evenly, as
    // the shape has them) are written by the end of `day`.
    int until_in_old_years(int total, int day) const
    {
        // An even spread, in 64 bits because total times days outgrows an int on long spans. The
        // last day, where day + 1 equals g_days, yields exactly `total`.
        if (!m_shape.old_years_dense())
            return static_cast<int>(static_cast<std::int64_t>(total) * (day + 1) / g_days);
        // The square root puts the weight at the start: after a quarter of the days half of the
        // records are written, and after the last day all of them.
        return static_cast<int>(total * std::sqrt(static_cast<double>(day + 1) / g_days));
    }
    // The day of the `n`-th of `total` such records.
    int day_in_old_years(int n, int total) const
    {
        if (!m_shape.old_years_dense())
            return static_cast<int>(std::int64_t { g_days } * n / total);
        double const share = static_cast<double>(n) / total;
        // The inverse of the square root above: the record halfway through falls a quarter into
        // the time, day 456 of 1,826. With n below total the day stays inside the span.
        return static_cast<int>(g_days * share * share);
    }

    void days()
    {
        // These counters run on over all days and pass the record's number to the calls that take
        // one. The loops compare them with a running target, so what rounding withholds on one day
        // is made up on a later one.
        int delivery = 0, batch = 0, sale = 0, control = 0, reading = 0, incident = 0;
        for (int day = 0; day < g_days; ++day) {
            auto const until = [&](int total) {
                // For 60,000 deliveries over 1,826 days the target is 32 after the first day and
                // 65 after the second, so 32 and then 33 are made. Over long spans the product
                // does not fit an int.
                return static_cast<int>(static_cast<std::int64_t>(total) * (day + 1) / g_days);
            };
            // Each delivery has its own slot of five minutes from 06:00, so timestamps rise and no
            // two share a second, which the codes made from them need. Batches and sales below
            // follow the same pattern with four-minute and one-minute slots. Goods come in first,
            // then production takes them, then sales draw on both.
            for (int n = 0; delivery < until(m_counts.deliveries); ++delivery, ++n)
                receive_delivery(day, 6 * 3600 + n * 300 + m_random.between(0, 299), delivery);
            for (int n = 0; batch < until(m_counts.batches); ++batch, ++n)
                produce(day, 11 * 3600 + n * 240 + m_random.between(0, 239));
            for (int n = 0; sale < until(m_counts.sales); ++sale, ++n)
                sell(day, 15 * 3600 + n * 60 + m_random.between(0, 59), sale);
            for (; control < until(m_counts.quality_controls); ++control)
                quality_control(day, control);
            for (; reading < until_in_old_years(m_counts.temperature_readings, day); ++reading)
                temperature_reading(day, reading);
            for (; incident < until(m_counts.temperature_incidents); ++incident)
                temperature_incident(day);
            // Comes last, when the deliveries, batches, sales, controls and incidents of the day
            // have added to used_today.
            close_day();
        }
    }

    // Among a few of the supplier's foods drawn, the one whose stock covers
    // the fewest days of use: what a buyer adds to an order.
    std::size_t food_to_reorder(std::vector<std::size_t> const& foods)
    {
        // Days the stock would last. The lower limit of a hundredth of a lot a day avoids dividing
        // by zero for a food not used yet. A stock of 30 covers 5 days at 6 a day; unused, with a
        // lot size of 20, it counts as 150 days, so foods in use come first.
        auto const cover = [&](std::size_t f) {
            return m_foods[f].stock_quantity / std::max(m_foods[f].used_per_day, 0.01 * m_foods[f].lot_mean);
        };
        std::size_t best = pick(foods);
        for (int tries = 0; tries < 3; ++tries) {
            auto const other = pick(foods);
            if (cover(other) < cover(best))
                best = other;
        }
        return best;
    }

    // The supplier that let most time pass since a food of theirs ran short
    // brings what ran short, or a supplier of the buyer's choice comes; the
    // buyer fills the order with the supplier's foods lowest in stock.
    std::vector<std::size_t> delivery_lines(std::size_t& supplier_index)
    {
        // Returns positions in m_foods and sets supplier_index, which is meaningless before the
        // call. The same food may fill more than one line, since the choice that tops up the order
        // does not look at the lines already there.
        std::vector<std::size_t> lines;
        auto const limit = static_cast<std::size_t>(m_random.between(1, 8) + (m_random.chance(0.1) ? 1 : 0));
        if (!m_suppliers_to_call.empty()) {
            supplier_index = m_suppliers_to_call.front();
            m_suppliers_to_call.pop_front();
            auto& pending = m_to_order[supplier_index];
            for (; !pending.empty() && lines.size() < limit; pending.pop_front()) {
                // Cleared as soon as the food is on the order, so that it can be asked for again
                // if this delivery turns out too small or is refused.
                m_foods[pending.front()].wanted = false;
                lines.push_back(pending.front());
            }
            // What did not fit on this order keeps its place in the supplier's list, and the
            // supplier goes to the back of the queue behind the others waiting. Without this the
            // rest would stay marked as wanted with nobody coming to bring it.
            if (!pending.empty())
                m_suppliers_to_call.push_back(supplier_index);
        } else {
            supplier_index = static_cast<std::size_t>(m_random.skewed(m_counts.suppliers));
        }
        while (lines.size() < limit)
            lines.push_back(food_to_reorder(m_supplier_foods[supplier_index]));
        return lines;
    }

    void receive_delivery(int day, int second, int index)
    {
        std::size_t supplier_index = 0;
        auto const lines = delivery_lines(supplier_index);
        Id const supplier = m_suppliers[supplier_index];
        auto const when = timestamp_of(day, second);
        Day const today { .number = day, .iso = date_of(day) };
        auto const number = m_shape.delivery_number(supplier_index, index, today);
        // The document may be dated up to two days before it arrives, but not before day 0.
        Id const document_id = m_receive_delivery_document.run(
            number, date_of(std::max(0, day - m_random.between(0, 2))), supplier, date_of(day), when);
        Id const inspector = user();
        Id const control_id = m_receive_delivery_control.run(document_id, fmt::format("RC-{}", compact(when)),
                                                             inspector, when, when);
        m_audit.run("delivery_documents", document_id, inspector, when);
        for (auto const food_index : lines) {
            auto& food = m_foods[food_index];
            double const received = m_shape.quantity(food.lot_mean * m_random.real(0.5, 1.5), 100);
            auto const lot_number = m_shape.supplier_lot(supplier_index, m_lots.size(), today, m_random);
            // One roll decides the line: under 0.01 it is refused whole, from 0.01 to 0.03 partly
            // accepted, otherwise taken in full. The issue type is drawn before the outcome is
            // known, so accepted lines use up that draw as well.
            double const roll = m_random.real(0, 1);
            Id const type_id = pick(m_issue_types);
            // Relies on three consecutive type ids for each category, with categories numbered
            // from 1. If the first type has id 1, type 5 gives (5 - 1) / 3 + 1 = 2.
            Id const category_id = (type_id - m_issue_types.front()) / 3 + 1;
            if (roll < 0.01) {
                // Refused whole: no lot, no stock.
                auto const why = m_shape.refusal(m_random);
                m_receive_delivery_item.run(document_id, nullptr, received, food.unit);
                m_receive_delivery_issue.run(control_id, nullptr, category_id, type_id, received, 0.0, received,
                                             "rejected", why, when, inspector);
                m_receive_delivery_rejected.run(document_id, number, date_of(day), nullptr, supplier, food.gtin,
                                                lot_number, received, received, food.unit, category_id, type_id, why,
                                                when, inspector);
                // Skips the low-stock check at the end of the loop. The food is no longer marked
                // as wanted, so it is ordered again once a later use or a failed attempt to take
                // it shows the shortage.
                continue;
            }
            bool const partly = roll < 0.03;
            double const accepted = partly ? m_shape.quantity(received * m_random.real(0.5, 0.95), 100) : received;
            // The same supplier lot delivered again within three weeks.
            bool const again = food.last_lot != 0 && day - food.last_lot_day <= 21 && m_random.chance(0.08);
            Id const lot = again
                ? food.last_lot
                : new_lot(food_index, supplier, lot_number, "incoming", std::max(0, day - m_random.between(1, 10)), day,
                          when, m_random.real(1.0, 6.0));
            // A repeat adds to the existing lot and opens no second placement. The day is not
            // moved on either, so the three weeks count from the delivery that opened the lot, not
            // from the latest one.
            if (!again) {
                food.last_lot = lot;
                food.last_lot_day = day;
                m_placement.run(lot, food.storage_unit, accepted, when);
            }
            // The document line carries what arrived, while the ledger and the stock below get
            // what was accepted. The difference is on the issue and rejection rows.
            m_receive_delivery_item.run(document_id, lot, received, food.unit);
            if (partly) {
                auto const why = m_shape.damage(m_random);
                m_receive_delivery_issue.run(control_id, lot, category_id, type_id, received, accepted,
                                             received - accepted, "partially_accepted", why, when, inspector);
                m_receive_delivery_rejected.run(document_id, number, date_of(day), lot, supplier, food.gtin, lot_number,
                                                received, received - accepted, food.unit, category_id, type_id, why,
                                                when, inspector);
            } else {
                // Lines without a problem get a control row too, with no category or type and
                // nothing rejected, so each delivery line has its outcome on record.
                m_receive_delivery_issue.run(control_id, lot, nullptr, nullptr, received, accepted, 0.0, "accepted",
                                             nullptr, when, inspector);
            }
            movement(lot, "incoming", accepted, when, document_id, "delivery_document");
            add_stock(lot, accepted);
            // A food used faster than one lot a delivery is ordered again.
            if (running_low(food))
                want(food_index);
        }
    }

    // First in, first out; kitchens often work from two to four open lots
    // at once, so the need is first spread over the oldest few.
    struct Take {
        Id lot;
        double quantity;
    };
    // Returns what was taken from each lot, which may add up to less than `need`. With a need of
    // 12, three open lots and balances of 2, 10 and 10, the share is 4: the first pass takes 2, 4
    // and 4, the second finds 2 missing and takes them from the second lot, giving 2, 6 and 4.
    // `open_lots` must be at least 1, as the need is divided by it.
    std::vector<Take> take_first_in(std::size_t food_index, double need, int today, int open_lots)
    {
        auto& food = m_foods[food_index];
        settle_front(food, today);
        std::vector<Take> takes;
        // The second pass comes back to lots the first has already used. Merging here gives one
        // entry for each lot, and so one ingredient row and one movement for it in the batch.
        auto const add = [&](Id lot, double quantity) {
            for (auto& take : takes)
                if (take.lot == lot) {
                    take.quantity += quantity;
                    return;
                }
            takes.push_back({ lot, quantity });
        };
        double const share = need / open_lots;
        std::size_t position = 0;
        for (int open = 0; open < open_lots && position < food.stock.size(); ++position) {
            auto const lot = food.stock[position];
            auto const& state = m_lots[static_cast<std::size_t>(lot)];
            // Skipped lots do not count towards open_lots: settle_front() clears just the front,
            // so emptied or expired ones can still stand in between.
            if (state.balance <= kEmpty || state.expiry_day < today)
                continue;
            double const quantity = std::min(share, state.balance);
            take_stock(lot, quantity);
            add(lot, quantity);
            need -= quantity;
            ++open;
        }
        // Starts again from the oldest lot, because lots smaller than the share left part of the
        // need open and the first ones may still have stock.
        for (position = 0; need > kEmpty && position < food.stock.size(); ++position) {
            auto const lot = food.stock[position];
            auto const& state = m_lots[static_cast<std::size_t>(lot)];
            if (state.balance <= kEmpty || state.expiry_day < today)
                continue;
            double const quantity = std::min(need, state.balance);
            take_stock(lot, quantity);
            add(lot, quantity);
            need -= quantity;
        }
        settle_front(food, today);
        // The caller gets the smaller amount and carries on; the food is queued for a delivery or
        // a batch so that later days find more.
        if (need > kEmpty)
            want(food_index);
        return takes;
    }

    std::size_t lowest_stock(std::vector<std::size_t> const& foods)
    {
        // Compares stock in lots, not in units, so a product made 60 at a time can be weighed
        // against one made 10 at a time. Three draws instead of the whole list keep some chance in
        // the choice.
        std::size_t best = pick(foods);
        for (int tries = 0; tries < 2; ++tries) {
            auto const other = pick(foods);
            if (m_foods[other].stock_quantity / m_foods[other].lot_mean
                < m_foods[best].stock_quantity / m_foods[best].lot_mean)
                best = other;
        }
        return best;
    }

    // What ran short first; otherwise a best seller or the semi-finished
    // product lowest in stock.
    std::size_t product_to_make()
    {
        if (m_to_produce.empty())
            return m_random.chance(0.25)
                ? lowest_stock(m_semi)
                : m_finished[static_cast<std::size_t>(m_random.skewed(m_counts.finished_foods))];
        auto const food_index = m_to_produce.front();
        m_to_produce.pop_front();
        // The counterpart of the flag set in want(). From here on the product can be queued again,
        // which produce() does itself if the new batch is still not enough.
        m_foods[food_index].wanted = false;
        return food_index;
    }

    void produce(int day, int second)
    {
        auto const food_index = product_to_make();
        auto const& food = m_foods[food_index];
        auto const when = timestamp_of(day, second);
        bool const semi = food.kind == Kind::SemiFinished;
        // The output lot is opened before the ingredients are taken because the batch row needs
        // its id, and the ingredient rows need the batch's. It has no stock until add_stock()
        // further down.
        Id const lot = new_lot(food_index, m_owner_company, (semi ? "S" : "L") + compact(when), "internal", day, day,
                               when, 4.0);
        Id const responsible = user();
        // The hyphen goes after the eight digits of the date: a batch at 11:05:12 on 1 January
        // 2026 becomes PROD-20260101-110512.
        Id const batch_id = m_produce_batch.run("PROD-" + compact(when).insert(8, "-"), lot, date_of(day), responsible,
                                                when);
        double const quantity = m_shape.quantity(food.lot_mean * m_random.real(0.7, 1.3), 10);
        movement(lot, "production_output", quantity, when, batch_id, "production_batch");
        for (auto const& component : food.recipe) {
            // The need follows the batch size: 0.5 per unit makes 20 for a batch of 40. How many
            // lots are open is drawn for each component, from one to four.
            auto const takes = take_first_in(component.food, component.per_unit * quantity, day,
                                             m_random.between(1, 4));
            for (auto const& take : takes) {
                m_produce_ingredient.run(batch_id, take.lot, take.quantity,
                                         m_lots[static_cast<std::size_t>(take.lot)].unit);
                movement(take.lot, "production_input", take.quantity, when, batch_id, "production_batch");
            }
        }
        // The new stock joins once the ingredients are out, and the check that follows sees the
        // stock with this batch included.
        add_stock(lot, quantity);
        if (running_low(food))
            want(food_index);
        m_placement.run(lot, food.storage_unit, quantity, when);
        m_audit.run("production_batches", batch_id, responsible, when);
    }

    void sell(int day, int second, int index)
    {
        auto const when = timestamp_of(day, second);
        Id const customer = m_customers[static_cast<std::size_t>(m_random.skewed(m_counts.customers))];
        auto const number = m_shape.sale_number(index, Day { .number = day, .iso = date_of(day) }, m_random);
        Id const sale_id = m_sell_sale.run(customer, number, date_of(day), m_random.between(1, 6));
        int const items = m_random.between(1, 7) + (m_random.chance(0.17) ? 1 : 0);
        for (int n = 0; n < items; ++n) {
            // Up to six foods are tried for an item. A food without stock is put on the waiting
            // list, so demand that can't be met still drives production and orders; after six
            // misses the item is left out of the sale.
            for (int tries = 0; tries < 6; ++tries) {
                auto const food_index = m_random.chance(0.8)
                    ? m_finished[static_cast<std::size_t>(m_random.skewed(m_counts.finished_foods))]
                    : m_resale[static_cast<std::size_t>(m_random.skewed(static_cast<int>(m_resale.size())))];
                auto& food = m_foods[food_index];
                settle_front(food, day);
                if (food.stock.empty()) {
                    want(food_index);
                    continue;
                }
                // An item is served from the oldest usable lot alone and cut to what that lot
                // holds, so it does not spread over two lots. settle_front() above guarantees that
                // the front has stock and is in date.
                Id const lot = food.stock.front();
                double const quantity = std::min(m_lots[static_cast<std::size_t>(lot)].balance,
                                                 m_shape.sold(food.lot_mean * m_random.real(0.025, 0.13)));
                take_stock(lot, quantity);
                m_sell_item.run(sale_id, lot, quantity, food.unit);
                movement(lot, "sale", quantity, when, sale_id, "sale");
                // Drops the lot if this sale emptied it, so that the queue no longer leads with
                // it.
                settle_front(food, day);
                // Leaves the attempts, not the sale: the outer loop goes on with the next item.
                break;
            }
        }
        m_audit.run("sales", sale_id, user(), when);
    }

    // A lot with stock of any food, for controls and incidents.
    Id lot_in_stock(int day)
    {
        // Takes the newest lot of a food that has some in stock. After 20 foods without any it
        // gives up and returns 0, which is no lot's id; the caller must test for it before using
        // it as an index.
        for (int tries = 0; tries < 20; ++tries) {
            auto& food = m_foods[static_cast<std::size_t>(m_random.between(0, static_cast<int>(m_foods.size()) - 1))];
            settle_front(food, day);
            if (!food.stock.empty())
                return food.stock.back();
        }
        return 0;
    }

    void quality_control(int day, int index)
    {
        // The running index moves the time on by a second for each control, so those of one day
        // get different codes. The modulo keeps them between 09:00 and 10:00.
        auto const when = timestamp_of(day, 9 * 3600 + index % 3600);
        Id const inspector = user();
        Id const control_id = m_quality_control_control.run(fmt::format("QC-{}", compact(when)), inspector,
                                                            date_of(day), m_shape.control_notes(m_random), when);
        int const lots = m_random.between(1, 3);
        for (int n = 0; n < lots; ++n) {
            Id const lot = lot_in_stock(day);
            if (lot == 0)
                continue;
            auto const balance = m_lots[static_cast<std::size_t>(lot)].balance;
            double const checked = m_shape.quantity(balance * 0.5, 100);
            // Nine controls in ten find nothing. An amount of 0.01 or less is accepted as well, so
            // that no waste is recorded on next to nothing.
            if (!m_random.chance(0.1) || checked <= 0.01) {
                m_quality_control_controlled.run(control_id, lot, checked, checked, "accepted");
                continue;
            }
            double const wasted = m_shape.quantity(checked * m_random.real(0.2, 1.0), 100);
            // The id of this row, not that of the control, is the origin of the waste movement
            // below, matching its kind "quality_control_lot". It has to be kept before the next
            // insert.
            Id const row = m_quality_control_controlled.run(control_id, lot, checked, checked - wasted,
                                                            "partially_accepted");
            Id const issue_type = pick(m_issue_types);
            m_quality_control_issue.run(row, issue_type, m_shape.control_finding(m_random), wasted,
                                        "Scarto della parte non conforme");
            movement(lot, "waste", wasted, when, row, "quality_control_lot", "Decurtazione controllo qualità");
            take_stock(lot, wasted);
        }
    }

    void temperature_reading(int day, int index)
    {
        // Goes round the units in turn, so readings are spread evenly over them, at times between
        // 07:00 and 09:00.
        auto const unit = m_storage_units[static_cast<std::size_t>(index % m_counts.storage_units)];
        m_temperature_reading_reading.run(unit, user(), timestamp_of(day, 7 * 3600 + index % 7200),
                                          m_random.real(1.0, 5.0));
    }

    // A failed cell: the lots placed there are discarded or moved.
    void temperature_incident(int day)
    {
        auto const unit = pick(m_storage_units);
        auto const when = timestamp_of(day, 3 * 3600);
        Id const incident_id = m_temperature_incident_incident.run(unit, when, timestamp_of(day, 5 * 3600),
                                                                   m_random.real(9.0, 14.0), user(), when);
        SQLite::Statement open(m_db,
                               "SELECT id, lot_id FROM lot_storage WHERE storage_unit_id = ? AND end_date IS NULL "
                               "ORDER BY id DESC LIMIT 6");
        open.bind(1, unit);
        // The list is read to its end before anything is changed: the loop below closes placements
        // and inserts new ones in the very table the query walks.
        std::vector<std::pair<Id, Id>> placements;
        while (open.executeStep())
            placements.emplace_back(open.getColumn(0).getInt64(), open.getColumn(1).getInt64());
        for (auto const& [placement, lot] : placements) {
            // A copy on purpose: take_stock() lowers the original, while the movement and the
            // deduction must both use the full amount.
            auto const balance = m_lots[static_cast<std::size_t>(lot)].balance;
            // An emptied lot can still have an open placement. It counts as moved, never as
            // discarded, so no waste movement of zero is written.
            bool const discard = m_random.chance(0.5) && balance > kEmpty;
            m_temperature_incident_affected.run(incident_id, lot, discard ? "eliminato" : "trasferito");
            m_temperature_incident_close.run(when, placement);
            m_temperature_incident_placed.run(incident_id, placement, "closed");
            if (discard) {
                movement(lot, "waste", balance, when, incident_id, "temperature_incident",
                         "Eliminazione per anomalia temperatura");
                take_stock(lot, balance);
            } else {
                // The lower limit of 0.01 gives an emptied lot a placement with a positive
                // quantity. The id is kept so that the incident can list the placement it opened
                // next to the one it closed.
                Id const moved = m_placement.run(lot, pick(m_storage_units), std::max(balance, 0.01), when);
                m_temperature_incident_placed.run(incident_id, moved, "opened");
            }
        }
    }

    // Recalls of bought lots and the lots made from them.
    void recalls()
    {
        SQLite::Statement made_from(m_db,
                                    "SELECT DISTINCT pb.output_lot_id FROM production_batch_ingredients pbi "
                                    "JOIN production_batches pb ON pb.id = pbi.production_batch_id "
                                    "WHERE pbi.source_lot_id = ?");
        for (int r = 0; r < m_counts.recalls; ++r) {
            // Spreads the recalls evenly and away from both ends: four recalls over 1,826 days
            // fall on days 365, 730, 1095 and 1460.
            int const day = g_days * (r + 1) / (m_counts.recalls + 1);
            // The recall's number is added as seconds, so two that fall on the same day of a short
            // run still get different codes.
            auto const when = timestamp_of(day, 20 * 3600 + r);
            Id const recall_id = m_recalls_recall.run(fmt::format("RCL-{}", compact(when)), when,
                                                      timestamp_of(day + 10, 0));
            // A bought lot received about a month before.
            Id root = 0;
            // Goes backwards from the newest lot, so the match is the latest that fits. Expiry
            // less shelf life gives the day of receipt: for a recall on day 365, a lot received on
            // day 320 with 90 days of shelf life qualifies, since 320 is before 335 and its expiry
            // on 410 is after 395.
            for (Id lot = static_cast<Id>(m_lots.size()) - 1; lot > 0 && root == 0; --lot) {
                auto const& state = m_lots[static_cast<std::size_t>(lot)];
                if (m_foods[state.food].kind == Kind::Ingredient && state.expiry_day > day + 30
                    && state.expiry_day - m_foods[state.food].shelf_life < day - 30)
                    root = lot;
            }
            std::vector<Id> lots { root };
            // Walks the lineage breadth first, the list growing while it is read; an index is used
            // because push_back() may move the elements. The limit of 200 is tested between lots,
            // so the products of the last one can take the list past it. A lot reached by two
            // routes stands in it twice.
            for (std::size_t n = 0; n < lots.size() && lots.size() < 200; ++n) {
                made_from.bind(1, lots[n]);
                while (made_from.executeStep())
                    lots.push_back(made_from.getColumn(0).getInt64());
                // Needed before the next bind(), which SQLite rejects on a statement that has been
                // stepped and not reset.
                made_from.reset();
            }
            for (auto const lot : lots) {
                m_recalls_listed.run(recall_id, lot);
                m_recalls_status.run(lot);
                m_recalls_history.run(lot, kOwnerUser, when);
                auto const balance = m_lots[static_cast<std::size_t>(lot)].balance;
                // take_stock() brings the balance to zero, so a lot that stands twice in the list
                // gets its waste movement once.
                if (balance > kEmpty) {
                    movement(lot, "waste", balance, when, recall_id, "recall",
                             "Quantità rimossa per richiamo (ritiro)");
                    take_stock(lot, balance);
                }
            }
        }
    }

    void side_registers()
    {
        Writer plan(m_db,
                    "INSERT INTO sanitization_plans (name, storage_unit_id, area, sanitization_type, interval_days, "
                    "responsible_user_id, created_by) VALUES (?, ?, 'Magazzino', ?, 7, ?, 1)");
        Writer log(m_db,
                   "INSERT INTO sanitization_logs (sanitization_plan_id, storage_unit_id, area, sanitization_type, "
                   "performed_by, performed_at, verified_by, verified_at, outcome, products_used, next_due_date) "
                   "VALUES (?, ?, 'Magazzino', ?, ?, ?, ?, ?, ?, 'Detergente alcalino', ?)");
        Writer issue(m_db,
                     "INSERT INTO sanitization_issues (sanitization_log_id, issue_type_id, description, "
                     "corrective_action, resolved) VALUES (?, ?, 'Residui visibili', 'Ripetuta la pulizia', 1)");
        std::vector<Id> plans;
        for (std::size_t u = 0; u < m_storage_units.size(); ++u)
            plans.push_back(plan.run(fmt::format("Pulizia cella {}", u + 1), m_storage_units[u], "pulizia", user()));
        for (int n = 0; n < m_counts.sanitization_logs; ++n) {
            // Spaces the logs evenly over the whole time; n below the count keeps the day inside
            // it.
            int const day = static_cast<int>(std::int64_t { g_days } * n / m_counts.sanitization_logs);
            // plans and m_storage_units have the same order, so one index picks a plan together
            // with the unit it belongs to.
            auto const p = static_cast<std::size_t>(n) % plans.size();
            bool const failed = m_random.chance(0.03);
            Id const row = log.run(plans[p], m_storage_units[p], "pulizia", user(), timestamp_of(day, 21 * 3600),
                                   user(), timestamp_of(day, 22 * 3600), failed ? "non conforme" : "conforme",
                                   date_of(day + 7));
            if (failed)
                issue.run(row, pick(m_issue_types));
        }
        Writer maintenance_plan(m_db,
                                "INSERT INTO maintenance_plans (equipment_id, maintenance_type, interval_days, "
                                "description, responsible_user_id, created_by) VALUES (?, 'ordinaria', 90, "
                                "'Manutenzione ordinaria', ?, 1)");
        Writer maintenance(m_db,
                           "INSERT INTO maintenance_logs (equipment_id, maintenance_type, description, "
                           "performed_by, performed_at, next_due_date, cost, created_by) "
                           "VALUES (?, 'ordinaria', 'Controllo e pulizia', ?, ?, ?, ?, 1)");
        for (auto const equipment : m_equipment)
            maintenance_plan.run(equipment, user());
        for (int n = 0; n < m_counts.maintenance_logs; ++n) {
            int const day = static_cast<int>(std::int64_t { g_days } * n / m_counts.maintenance_logs);
            maintenance.run(pick(m_equipment), user(), timestamp_of(day, 14 * 3600), date_of(day + 90),
                            m_random.real(50, 400));
        }
        Writer document(m_db,
                        "INSERT INTO documents (document_code, category_id, title, file_name, file_path, "
                        "file_size, mime_type, issue_date, expiry_date, issuer_name, reference_table, "
                        "reference_id, created_at, created_by) "
                        "VALUES (?, ?, ?, ?, ?, ?, 'application/pdf', ?, ?, ?, ?, ?, ?, 1)");
        for (int n = 0; n < m_counts.documents; ++n) {
            int const day = day_in_old_years(n, m_counts.documents);
            int const category = 1 + n % 5;
            auto const file = fmt::format("documento-{:05}.pdf", n + 1);
            bool const of_delivery = category == 1;
            // Documents of category 1 come up when n is a multiple of 5, and refer to deliveries
            // 120 apart: n = 0 to delivery 1, n = 5 to 121, n = 10 to 241. This counts on delivery
            // ids starting at 1 without gaps.
            document.run(fmt::format("DOC-{:05}", n + 1), category, fmt::format("Documento {}", n + 1), file,
                         fmt::format("archivio/{}/{}", date_of(day).substr(0, 4), file), 50'000 + n * 17, date_of(day),
                         date_of(day + 365), "Fornitore", of_delivery ? "delivery_documents" : "",
                         of_delivery ? static_cast<Id>(n / 5 * 120 + 1) : 0, timestamp_of(day, 12 * 3600));
        }
        // Leaves the two reference columns NULL for documents that belong to no delivery, so a
        // query for references finds just the real ones. It must follow the loop that writes the
        // documents.
        m_db.exec("UPDATE documents SET reference_table = NULL, reference_id = NULL WHERE reference_table = ''");
        m_db.exec("INSERT INTO menus (name, menu_type, valid_from, created_by) VALUES "
                  "('Menu pranzo', 'pranzo', '2022-01-01', 1), ('Menu cena', 'cena', '2022-01-01', 1)");
        // Takes one recipe in twenty, 30 of the 600 own products, so recipes() must have run
        // before.
        m_db.exec("INSERT INTO menu_items (menu_id, recipe_id, menu_category_id, sort_order, portion_price) "
                  "SELECT 1 + id % 2, id, 1 + id % 7, id, 12.5 FROM recipe WHERE id % 20 = 0");
    }
};

void print_counts(SQLite::Database& db)
{
    // The names are put into the SQL text because a table name cannot be bound as a parameter;
    // they come from this fixed list.
    for (auto const* table :
         { "delivery_documents", "delivery_document_items", "lots", "production_batches",
           "production_batch_ingredients", "sales", "sale_items", "inventory_movements", "lot_movement_totals",
           "lot_storage", "quality_controls", "recalls", "recall_lots", "temperature_logs", "temperature_incidents",
           "sanitization_logs", "documents", "audit_logs" })
        std::printf("%-30s %10lld\n", table,
                    static_cast<long long>(db.execAndGet(fmt::format("SELECT COUNT(*) FROM {}", table)).getInt64()));
}

std::unique_ptr<Shape> shape_named(std::string const& name)
{
    // An unknown name gives a null pointer, which read_options() treats as a wrong call.
    if (name == "plain")
        return std::make_unique<quorbel::bench::PlainShape>();
    if (name == "kitchen")
        return std::make_unique<quorbel::bench::KitchenShape>();
    if (name == "wholesale")
        return std::make_unique<quorbel::bench::WholesaleShape>();
    return nullptr;
}

// The options "--shape NAME", "--years N" and "--days N" taken out of the
// arguments; the rest stay in order.
struct Options {
    std::unique_ptr<Shape> shape = shape_named("plain");
    int years = 5;
    // When given, the days in place of the years.
    int days = 0;
    std::vector<char const*> positional;

    // The extra day makes up for a leap year in the usual five: 5 years are 1,826 days, 10 years
    // 3,651. `days` takes precedence whenever it is set, whatever the order of the options.
    int span_days() const { return days > 0 ? days : years * 365 + 1; }
    Counts counts() const
    {
        // Scales by the same choice as span_days(), so that the flows per day stay about the same
        // for a short and a long run: 30 days get 30/1,825 of the five-year numbers.
        return days > 0 ? in_proportion(shape->counts(), days, 5 * 365) : in_proportion(shape->counts(), years, 5);
    }
};

std::optional<Options> read_options(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string const arg = argv[i];
        // An option in last place, with no value after it, fails this test and is kept as a
        // positional argument.
        if ((arg == "--shape" || arg == "--years" || arg == "--days") && i + 1 < argc) {
            std::string const value = argv[++i];
            if (arg == "--shape")
                options.shape = shape_named(value);
            else
                (arg == "--years" ? options.years : options.days) = std::atoi(value.c_str());
            // Text that is not a number becomes 0 in atoi() and is refused here. `days` is checked
            // only when it has just been given, as its default of 0 means "use the years".
            if (!options.shape || options.years < 1 || options.years > 40 || (arg == "--days" && options.days < 1))
                return std::nullopt;
        } else {
            options.positional.push_back(argv[i]);
        }
    }
    if (options.positional.empty())
        return std::nullopt;
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    auto options = read_options(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: %s <new database path> [seed] [last day YYYY-MM-DD] [--shape plain|kitchen|wholesale] "
                     "[--years N | --days N]\n",
                     argv[0]);
        return 2;
    }
    auto const& args = options->positional;
    fs::path const path = args[0];
    // Besides protecting an existing file from the copy, this makes the removal after a failure
    // touch nothing but a file of this run.
    if (fs::exists(path)) {
        std::fprintf(stderr, "%s exists already: give a new path\n", path.c_str());
        return 2;
    }
    // Text that does not start with a number gives seed 0.
    std::uint64_t const seed = args.size() > 1 ? std::strtoull(args[1], nullptr, 10) : 20260101;
    auto last_day = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()) - std::chrono::days { 1 };
    if (args.size() > 2) {
        int year = 0;
        unsigned month = 0, day = 0;
        // Braces fix the evaluation from left to right, so sscanf() has filled month and day
        // before they are read; with parentheses that would not be certain. If fewer than three
        // numbers are found the day stays 0, and ok() then rejects the date, as it does 30
        // February.
        std::chrono::year_month_day const given {
            std::chrono::year { std::sscanf(args[2], "%d-%u-%u", &year, &month, &day) == 3 ? year : 0 },
            std::chrono::month { month }, std::chrono::day { day }
        };
        if (!given.ok()) {
            std::fprintf(stderr, "not a day: %s\n", args[2]);
            return 2;
        }
        last_day = std::chrono::sys_days { given };
    }
    g_days = options->span_days();
    // Both globals must be set before the Generator runs, as date_of() and the daily targets read
    // them. One less than the length, so that the last simulated day is last_day itself.
    g_first_day = last_day - std::chrono::days { g_days - 1 };
    auto const started = std::chrono::steady_clock::now();
    try {
        fs::copy_file(fs::path(QUORBEL_BUILD_RESOURCE_DIR) / "src/db/quorbel-empty-db.sqlite3", path);
        SQLite::Database db(path.string(), SQLite::OPEN_READWRITE);
        // Trades durability for speed, which suits a file that can be made again: no rollback
        // journal and no waiting for the disk. A negative cache size is in KiB, so about 1 GB.
        // These go before the transaction because SQLite ignores a change of foreign_keys inside
        // one.
        db.exec("PRAGMA foreign_keys = ON; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
                "PRAGMA cache_size = -1000000");
        {
            SQLite::Transaction transaction(db);
            // The Generator is a temporary and is gone at the end of this statement, which
            // finalizes its prepared statements before the commit.
            Generator(db, seed, *options->shape, options->counts()).run();
            transaction.commit();
        }
        // No ANALYZE: the program never runs it, so the planner must work
        // without statistics on a user's file too.
        db.exec("PRAGMA journal_mode = DELETE");
        print_counts(db);
    } catch (std::exception const& failure) {
        std::fprintf(stderr, "generation failed: %s\n", failure.what());
        // Without a rollback journal a failed run cannot be undone, so the half-filled file is
        // deleted. Leaving the try block has already destroyed the database object and closed the
        // file.
        fs::remove(path);
        return 1;
    }
    std::printf("written %s in %.0f s\n", path.c_str(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return 0;
}
