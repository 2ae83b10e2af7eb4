// One seeded random walk over the whole stock ledger, through the desktop
// commands: receipts and their edits, storage, productions, sales, quality
// controls, recalls, blocked lots and temperature incidents, with the
// ledger's invariants checked after every step. A failure names the seed and
// the step; QUORBEL_WALK_SEED replays another walk.

#include "repositories/lot_lineage_repository.hpp"
#include "support/delivery_fixture.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace quorbel {
namespace {

using commands::Json;

// The same seed draws the same walk only while the steps and their draws stay as they are. The
// standard leaves the algorithms of the distributions open, so another standard library may also
// turn this seed into a different walk.
constexpr std::uint32_t kDefaultSeed = 20261217;
// Counts draws, not commands run: a step that finds nothing to act on uses up one of the thousand.
constexpr int kSteps = 1000;
// The full integrity check also compares every index with its table, which
// takes longer than everything else a step checks: it runs this often, and
// the quick check (the same without the index comparison) after every step.
constexpr int kFullCheckEvery = 100;

std::uint32_t walk_seed()
{
    // Text that is not a number reads as seed 0 rather than failing, since strtoul gives 0 when it
    // finds no digits.
    auto const* text = std::getenv("QUORBEL_WALK_SEED");
    return text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : kDefaultSeed;
}

// Rows of the ledger that disagree with what they are kept from or bound by,
// each query answering one line per offending row.
struct Invariant {
    // Goes into the failure message in front of the offending row, so it is worded as the wrong
    // thing found.
    char const* what;
    // Must give its text in the first column, the one rows() reads, and no row at all when the
    // rule holds.
    char const* query;
};

// Most of these recompute a kept table from its source rows and FULL JOIN the two, so a row
// missing on either side shows up as a NULL key as well as a row with a wrong value. Quantities
// are sums of doubles, hence the small tolerances instead of equality; category_id is compared
// with IS NOT because a plain <> would let a NULL against a value pass. In the balance query a lot
// with 10 incoming, 3 sold and 2 wasted gives 10 - 3 - 2 = 5, and a movement type in neither list
// counts as 0.
constexpr Invariant kInvariants[] = {
    { "a lot's balance below -0.001",
      "SELECT lot_id || ': ' || balance FROM (SELECT lot_id, SUM(CASE WHEN movement_type IN ('incoming', "
      "'production_output', 'return', 'adjustment') THEN quantity WHEN movement_type IN ('sale', 'production_input', "
      "'waste') THEN -quantity ELSE 0 END) AS balance FROM inventory_movements GROUP BY lot_id) WHERE balance < "
      "-0.001" },
    { "a per-lot movement total that is not the sum of its movements",
      "SELECT COALESCE(r.lot_id, t.lot_id) || ' ' || COALESCE(r.movement_type, t.movement_type) FROM "
      "(SELECT lot_id, movement_type, SUM(quantity) AS quantity, COUNT(*) AS movements FROM inventory_movements "
      "GROUP BY lot_id, movement_type) r FULL JOIN lot_movement_totals t ON t.lot_id = r.lot_id AND "
      "t.movement_type = r.movement_type WHERE r.lot_id IS NULL OR t.lot_id IS NULL OR r.movements <> t.movements "
      "OR ABS(r.quantity - t.quantity) > 1e-9" },
    { "a lot's stock row that is not what its totals give",
      "SELECT COALESCE(v.lot_id, s.lot_id) FROM lot_stock_by_totals v FULL JOIN lot_stock s ON s.lot_id = v.lot_id "
      "WHERE v.lot_id IS NULL OR s.lot_id IS NULL OR ABS(v.available - s.available) > 1e-9 "
      "OR v.category_id IS NOT s.category_id" },
    { "a lot's placement totals that are not what its rows give",
      "SELECT COALESCE(v.lot_id, t.lot_id) FROM lot_placement_totals_by_rows v FULL JOIN lot_placement_totals t "
      "ON t.lot_id = v.lot_id WHERE v.lot_id IS NULL OR t.lot_id IS NULL OR ABS(v.received - t.received) > 1e-9 "
      "OR ABS(v.placed - t.placed) > 1e-9" },
    { "a lot group row that is not what its lots give",
      "SELECT COALESCE(v.number, g.number) FROM lot_groups_by_rows v FULL JOIN lot_groups g ON g.food_id = v.food_id "
      "AND g.supplier_id = v.supplier_id AND g.number = v.number WHERE v.number IS NULL OR g.number IS NULL "
      "OR g.earliest_expiry <> v.earliest_expiry OR g.food_name <> v.food_name OR ABS(g.received - v.received) > 1e-9 "
      "OR g.short_lots <> v.short_lots" },
    { "open placements above what the lot received",
      "SELECT p.lot_id || ': placed ' || p.placed || ', received ' || COALESCE(e.entered, 0) FROM "
      "(SELECT lot_id, SUM(quantity) AS placed FROM lot_storage WHERE end_date IS NULL GROUP BY lot_id) p LEFT JOIN "
      "(SELECT lot_id, SUM(quantity) AS entered FROM inventory_movements WHERE movement_type IN ('incoming', "
      "'production_output') GROUP BY lot_id) e ON e.lot_id = p.lot_id WHERE p.placed > COALESCE(e.entered, 0) + 1e-6" },
    { "a consumption without its ingredient row, or the other way round",
      "SELECT COALESCE(m.origin_id, i.production_batch_id) || ' ' || COALESCE(m.lot_id, i.source_lot_id) FROM "
      "(SELECT origin_id, lot_id, SUM(quantity) AS quantity FROM inventory_movements WHERE movement_type = "
      "'production_input' GROUP BY origin_id, lot_id) m FULL JOIN (SELECT production_batch_id, source_lot_id, "
      "SUM(quantity) AS quantity FROM production_batch_ingredients GROUP BY production_batch_id, source_lot_id) i "
      "ON i.production_batch_id = m.origin_id AND i.source_lot_id = m.lot_id "
      "WHERE m.lot_id IS NULL OR i.source_lot_id IS NULL OR ABS(m.quantity - i.quantity) > 1e-9" },
    // The walk never changes a recipe after its first run, so every batch must
    // link a lot of each food its recipe names.
    { "a batch that links no lot of an ingredient of its recipe",
      "SELECT b.id || ' ' || rf.food_id FROM production_batches b JOIN lots o ON o.id = b.output_lot_id "
      "JOIN foods f ON f.id = o.food_id JOIN recipe_foods rf ON rf.recipe_id = f.source_recipe_id WHERE NOT EXISTS "
      "(SELECT 1 FROM production_batch_ingredients i JOIN lots l ON l.id = i.source_lot_id "
      "WHERE i.production_batch_id = b.id AND l.food_id = rf.food_id)" },
    { "a batch whose output lot or output movement is missing",
      "SELECT b.id FROM production_batches b LEFT JOIN lots l ON l.id = b.output_lot_id WHERE l.id IS NULL OR NOT "
      "EXISTS (SELECT 1 FROM inventory_movements m WHERE m.lot_id = b.output_lot_id AND m.movement_type = "
      "'production_output' AND m.origin_id = b.id)" },
    { "a database file that is not intact", "SELECT quick_check FROM pragma_quick_check WHERE quick_check <> 'ok'" },
    { "a row whose reference is missing", "SELECT \"table\" || ' ' || rowid FROM pragma_foreign_key_check" },
};

// Writes go through the commands, apart from a few set-up rows, while the checks read the same
// file over a connection of their own. The helpers that look at the ledger are const and return
// text, empty when all is well, so the test can join their findings into one message.
class LedgerWalkTest : public testing::DeliveryFixture {
protected:
    // The order matters: the recipes need both foods, and the base fixture has to be ready before
    // any insert, command or use of the pool.
    void SetUp() override
    {
        DeliveryFixture::SetUp();
        m_sugar = add_food("8002", "Zucchero");
        auto const owner = insert("INSERT INTO companies (company_type, legal_name, created_by) VALUES ('owner', "
                                  "'Forno Nostro', 1)");
        // The configuration refers to the owner by id, so the company row has to be inserted
        // first.
        sql("INSERT INTO configurations (key, value) VALUES ('company_id', '" + std::to_string(owner) + "')");
        ok("get_owner_company_data");
        m_customer = insert("INSERT INTO companies (company_type, legal_name, created_by) VALUES ('customer', "
                            "'Bar Centrale', 1)");
        // With several units a placement can be transferred somewhere else; the temperature
        // incident step skips a transfer whose destination is the unit it started from.
        for (auto const* code : { "FR1", "FR2", "CR1" })
            m_units.push_back(insert(std::string("INSERT INTO storage_units (code, name, created_by) VALUES ('") + code
                                     + "', 'Unità " + code + "', 1)"));
        // Quantities are per unit produced: 4 of Torta need 4 * 0.5 = 2 of m_food and 4 * 0.2 =
        // 0.8 of sugar. Both recipes use m_food, so their productions compete for the same lots.
        m_recipes = { recipe("Torta", { { m_food, 0.5 }, { m_sugar, 0.2 } }), recipe("Pane", { { m_food, 1.0 } }) };
        m_read.emplace(database_path().string());
        skip_disk_flushes();
    }

    // The walk checks what the ledger holds, not how it survives a power cut:
    // its commits skip the flush to disk, which would take most of its time.
    void skip_disk_flushes()
    {
        // The synchronous setting belongs to one connection, so each has to be set in turn.
        // Holding those already done keeps the pool from handing the same one out again; they go
        // back when this vector is destroyed. The loop count is the default maximum, so a pool
        // built with a larger one would keep some connections flushing.
        std::vector<db::PooledConnection> held;
        for (std::size_t opened = 0; opened < db::PoolSettings {}.max_connections; ++opened) {
            auto connection = pool().acquire();
            // A fatal assertion leaves just this function. As this is the last call in SetUp,
            // nothing else runs after it, and gtest then skips the test body.
            ASSERT_TRUE(connection);
            ASSERT_TRUE((*connection)->for_each_row("PRAGMA synchronous = OFF", [](db::Row const&) {}));
            held.push_back(std::move(*connection));
        }
    }

    // One ingredient of a recipe, with the quantity that goes into one unit of the product.
    struct Component {
        std::int64_t food_id;
        double quantity;
    };

    // Creates the recipe through the command and remembers its components under the new id, so
    // that the produce step can choose lots for them without reading the recipe back.
    std::int64_t recipe(std::string const& name, std::vector<Component> const& components)
    {
        Json parts = Json::array();
        for (auto const& part : components)
            parts.push_back(
                { { "food_id", part.food_id }, { "quantity", part.quantity }, { "unit_of_measure_id", m_kg } });
        auto const created = ok("create_recipe",
                                { { "recipe",
                                    { { "id", 0 },
                                      { "name", name },
                                      { "gtin", "" },
                                      { "default_unit_of_measure_id", m_kg },
                                      { "components", parts },
                                      { "allergen_ids", Json::array() } } } });
        m_components[created["id"].get<std::int64_t>()] = components;
        return created["id"].get<std::int64_t>();
    }

    // Reads the first column and ignores the rest. Queries that need two values therefore join
    // them with a space, and the caller splits the text at that space.
    std::vector<std::string> rows(std::string const& query) const
    {
        SQLite::Statement statement(*m_read, query);
        std::vector<std::string> found;
        while (statement.executeStep())
            found.push_back(statement.getColumn(0).getString());
        return found;
    }

    // The queries passed here have no ORDER BY, so pick() works on whatever order SQLite returns.
    // A changed query or index can therefore change the walk that a seed gives.
    std::vector<std::int64_t> ids(std::string const& query) const
    {
        SQLite::Statement statement(*m_read, query);
        std::vector<std::int64_t> found;
        while (statement.executeStep())
            found.push_back(statement.getColumn(0).getInt64());
        return found;
    }

    // The query has to return a row, because execAndGet throws without one. The callers make sure
    // of it with aggregates: TOTAL gives 0 over no rows, and COALESCE turns the NULL of an empty
    // MAX into 0.
    double number(std::string const& query) const { return m_read->execAndGet(query).getDouble(); }

    // Changes whenever another connection commits anything to the file: a
    // refused step must leave it as it was.
    std::int64_t commits_seen() const { return m_read->execAndGet("PRAGMA data_version").getInt64(); }

    // Every way the walk can go wrong, described; empty when the ledger holds.
    std::string broken_invariants() const
    {
        std::string broken;
        for (auto const& invariant : kInvariants) {
            auto const offending = rows(invariant.query);
            // Names the first offending row of each broken rule, which keeps the message short
            // while still showing every rule that broke in the same step.
            if (!offending.empty())
                broken += std::string(invariant.what) + ": " + offending.front() + "; ";
        }
        return broken;
    }

    std::string damaged_file() const
    {
        // An intact file answers with the single row 'ok', which the filter removes, so any row
        // left describes a problem.
        auto const problems = rows("SELECT integrity_check FROM pragma_integrity_check WHERE integrity_check <> 'ok'");
        return problems.empty() ? std::string() : "a damaged database file: " + problems.front() + "; ";
    }

    // Each output lot of the batches after `after_batch` as the recall finds
    // it: among the descendants of every one of its ingredient lots.
    std::string unreachable_outputs(std::int64_t after_batch) const
    {
        // The query gives one line per ingredient row. For "12 5" the output lot 12 must be among
        // the descendants of lot 5, and a batch made from two lots is checked from both. Passing 0
        // covers all batches, since their ids start above it.
        std::string broken;
        auto connection = pool().acquire();
        for (auto const& link : rows("SELECT b.output_lot_id || ' ' || i.source_lot_id FROM production_batches b JOIN "
                                     "production_batch_ingredients i ON i.production_batch_id = b.id WHERE b.id > "
                                     + std::to_string(after_batch))) {
            auto const output = std::stoll(link.substr(0, link.find(' ')));
            auto const ingredient = std::stoll(link.substr(link.find(' ') + 1));
            auto const descendants = lot_lineage_repository::get_descendant_lots(**connection, ingredient);
            // A failed lookup counts as a missing descendant, so an error in the lineage query
            // cannot pass for a good answer.
            if (!descendants
                || std::ranges::find(*descendants, output, &lot_lineage_repository::LineageLot::lot_id)
                    == descendants->end())
                broken += "lot " + std::to_string(output) + " is no descendant of its ingredient lot " + link + "; ";
        }
        return broken;
    }

    // Needs a non-empty vector: with size 0 the upper bound wraps round to the largest size_t and
    // the index falls outside. The reference points into the argument, so a result picked from a
    // temporary has to be copied within the same expression.
    template <class T>
    T const& pick(std::vector<T> const& from)
    {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(m_random)];
    }

    // Each draw moves the shared generator on, so adding, removing or reordering one changes
    // everything the walk does after it.
    bool chance(double probability) { return std::bernoulli_distribution(probability)(m_random); }

    // Repeating a value makes it likelier: in { 0.5, 0.5, 1, 3, 50 } the 0.5 comes up two times in
    // five.
    double any_of(std::vector<double> const& quantities) { return pick(quantities); }

    std::mt19937 m_random { walk_seed() };
    // Optional because the path is known only once the base fixture is set up, and mutable because
    // execAndGet is not const while the checks that call it are.
    mutable std::optional<SQLite::Database> m_read;
    std::int64_t m_sugar {};
    std::int64_t m_customer {};
    std::vector<std::int64_t> m_units;
    std::vector<std::int64_t> m_recipes;
    // Recipe id to its components, filled by recipe() and read when a production chooses its lots
    // by hand.
    std::map<std::int64_t, std::vector<Component>> m_components;
    // One counter for lot, delivery, sale and control numbers, so no two of them repeat within a
    // prefix unless a step reuses a lot number on purpose. The temperature incident also takes its
    // day from it.
    int m_serial {};
};

TEST_F(LedgerWalkTest, EveryStepKeepsTheLedgerTrue)
{
    auto const seed = walk_seed();
    using Step = std::function<std::optional<CallResult>()>;
    // Says that a step had nothing to act on. A refusal is different: it is a CallResult holding
    // an error, and the loop goes on to check that it changed nothing.
    auto const none = std::optional<CallResult>();
    // One delivery line for either food. About one in five reuses the number of an earlier
    // incoming lot of the same food, which puts several lots under one number and so gives the lot
    // group rows something to add up.
    auto const new_line = [&] {
        bool const sugar = chance(0.3);
        auto const food = sugar ? food_json(m_sugar, "8002", "Zucchero") : stored_food();
        auto const received = any_of({ 1, 2.5, 10, 20 });
        auto const numbers = rows(std::string("SELECT number FROM lots WHERE lot_type = 'incoming' AND food_id = ")
                                  + std::to_string(sugar ? m_sugar : m_food));
        auto const number = !numbers.empty() && chance(0.2) ? pick(numbers) : "R" + std::to_string(++m_serial);
        // The second chance is drawn only when the first fails, so rejections come to 0.85 * 0.05,
        // a little over 4 in 100. A partial line accepts one less than received: 2.5 gives 1.5,
        // and 1 gives 0 under a partial outcome, which the command may accept or refuse as long as
        // the ledger holds.
        auto const received_line = [&] {
            if (chance(0.15))
                return line(food, number, received, received - 1, "partially_accepted", issue(m_issue_type));
            if (chance(0.05))
                return line(food, number, received, 0, "rejected", issue(m_issue_type));
            return line(food, number, received, received);
        };
        // Some lots expire before the walk's production date, which no
        // production takes unasked.
        auto result = received_line();
        result["expiration_date"] = chance(0.2) ? "2026-02-28" : "2026-06-30";
        return result;
    };
    // Prefers produced lots with stock left, so that many sales can succeed. One time in ten, or
    // when there are none, it takes any internal lot, sold out or not.
    auto const sale_items = [&]() -> std::optional<Json> {
        auto lots = ids("SELECT l.id FROM lots l JOIN lot_stock s ON s.lot_id = l.id WHERE l.lot_type = 'internal' "
                        "AND l.number LIKE 'L%' AND s.available > 0");
        if (lots.empty() || chance(0.1))
            lots = ids("SELECT id FROM lots WHERE lot_type = 'internal'");
        if (lots.empty())
            return std::nullopt;
        Json items = Json::array();
        // Both items may name the same lot, so their quantities have to be weighed together. The
        // 50 is far above the 4 that the produce step asks for at most, which makes it a likely
        // refusal.
        for (int count = chance(0.3) ? 2 : 1; count > 0; --count)
            items.push_back({ { "lot_id", pick(lots) },
                              { "quantity", any_of({ 0.5, 0.5, 1, 3, 50 }) },
                              { "unit_of_measure_id", m_kg } });
        return items;
    };
    // Takes a new document number at every call, so editing a sale renumbers it as well as
    // replacing its items.
    auto const sale = [&](Json items) {
        return Json { { "customer_id", m_customer },
                      { "document_number", "V" + std::to_string(++m_serial) },
                      { "sale_date", "2026-03-10" },
                      { "sale_channel_id", 1 },
                      { "items", std::move(items) } };
    };
    // Placements still open in the unit, each as its id and quantity joined by a space.
    auto const open_placements = [&](std::int64_t unit) {
        return rows("SELECT id || ' ' || quantity FROM lot_storage WHERE end_date IS NULL AND storage_unit_id = "
                    + std::to_string(unit));
    };

    // Each step is equally likely and looks up its own targets when it runs, because earlier steps
    // may have added or deleted them. The names must be unique: successes are counted by name, and
    // each name needs at least one by the end.
    std::vector<std::pair<char const*, Step>> const steps {
        { "receive",
          [&]() -> std::optional<CallResult> {
              Json lines = Json::array({ new_line() });
              if (chance(0.4))
                  lines.push_back(new_line());
              return call("receive_delivery", { { "data", delivery(lines, "DDT" + std::to_string(++m_serial)) } });
          } },
        { "update delivery",
          [&]() -> std::optional<CallResult> {
              auto const deliveries = ok("get_deliveries");
              if (deliveries.empty())
                  return none;
              // Indexed by hand because pick() takes a vector and this is a Json array. The copy
              // is edited and sent back whole, so fields the walk does not touch return as they
              // were read.
              auto edited = deliveries[std::uniform_int_distribution<std::size_t>(0, deliveries.size() - 1)(m_random)];
              Json items = Json::array();
              for (auto item : edited["items"]) {
                  // Leaving a line out of the list is how the edit removes it; if every line goes,
                  // an empty list is sent.
                  if (item["lot_id"] == 0 || chance(0.15))
                      continue;
                  if (chance(0.4)) {
                      // 0 or 0.5 may be less than productions and sales have already taken from
                      // the lot, while the accepted quantity leaves a fully accepted line
                      // unchanged.
                      auto const quantity = any_of({ 0, 0.5, 2, item["accepted_quantity"].get<double>(), 30 });
                      // The three quantities, the outcome and the issues change together, so the
                      // line stays consistent. A line with 10 received, 9 accepted and one issue
                      // that draws 2 becomes 2, 2 and 2, accepted, with no issue.
                      item["received_quantity"] = quantity;
                      item["controlled_quantity"] = quantity;
                      item["accepted_quantity"] = quantity;
                      item["outcome"] = "accepted";
                      item["issues"] = Json::array();
                  }
                  items.push_back(item);
              }
              if (chance(0.3))
                  items.push_back(new_line());
              edited["items"] = items;
              return call("update_delivery", { { "data", edited } });
          } },
        { "remove a lot",
          [&]() -> std::optional<CallResult> {
              // Lots already produced from, sold or stored are not filtered out, so the command
              // has to deal with those too, by undoing them properly or by refusing.
              auto const lines = rows("SELECT delivery_document_id || ' ' || lot_id FROM delivery_document_items "
                                      "WHERE lot_id IS NOT NULL");
              if (lines.empty())
                  return none;
              auto const chosen = pick(lines);
              auto const space = chosen.find(' ');
              return call("delete_lot_from_delivery",
                          { { "deliveryDocumentId", std::stoll(chosen.substr(0, space)) },
                            { "lotId", std::stoll(chosen.substr(space + 1)) } });
          } },
        { "store",
          [&]() -> std::optional<CallResult> {
              auto const lots = ids("SELECT DISTINCT lot_id FROM lot_movement_totals WHERE movement_type IN "
                                    "('incoming', 'production_output')");
              if (lots.empty())
                  return none;
              auto const lot = pick(lots);
              // What entered the lot and not what is left of it, the same measure that the
              // invariant on open placements uses.
              auto const entered = number("SELECT TOTAL(quantity) FROM lot_movement_totals WHERE movement_type IN "
                                          "('incoming', 'production_output') AND lot_id = "
                                          + std::to_string(lot));
              // With 10 entered, 0.3 gives placements of 3 and 7, which may land in the same unit.
              // 1.0 gives 10 and a remainder of 0, which is dropped. 1.2 gives a single placement
              // of 12, more than the lot received, which the placement invariant would report if
              // it were stored.
              auto const share = entered * any_of({ 0.3, 0.5, 1.0, 1.2 });
              Json placements = Json::array();
              for (auto const& [unit, quantity] :
                   { std::pair { pick(m_units), share }, std::pair { pick(m_units), entered - share } })
                  if (quantity > 0)
                      placements.push_back({ { "id", 0 },
                                             { "lot_id", lot },
                                             { "storage_unit_id", unit },
                                             { "quantity", quantity },
                                             { "start_date", "" },
                                             { "end_date", "" } });
              if (placements.empty())
                  return none;
              return call("set_lot_storage", { { "lotStorage", placements } });
          } },
        { "produce",
          [&]() -> std::optional<CallResult> {
              auto const recipe_id = pick(m_recipes);
              auto const quantity = any_of({ 0.5, 1, 2, 4 });
              // Half of the productions name their lots and half send an empty list and leave the
              // choice to the command.
              bool const manual = chance(0.5);
              Json chosen = Json::array();
              if (manual)
                  for (auto const& component : m_components.at(recipe_id)) {
                      auto lots = ids("SELECT lot_id FROM lot_stock s JOIN lots l ON l.id = s.lot_id WHERE "
                                      "s.available > 0 AND l.food_id = "
                                      + std::to_string(component.food_id));
                      // Now and then any lot at all is offered, even one of another food or with
                      // no stock left.
                      if (lots.empty() || chance(0.05))
                          lots = ids("SELECT id FROM lots");
                      if (lots.empty())
                          return none;
                      auto const needed = component.quantity * quantity;
                      // For 2 of Torta, m_food needs 0.5 * 2 = 1, so the request asks for 0, -5, 1
                      // or 3, with 1 twice as likely. The zero and negative amounts try the input
                      // checks, and the triple tries the stock limit.
                      chosen.push_back({ { "food_id", component.food_id },
                                         { "quantity", any_of({ 0, -5, needed, needed, needed * 3 }) },
                                         { "lot_id", pick(lots) } });
                  }
              // The production date is the day after 2026-02-28, the earlier expiry that new_line
              // gives, so those lots have just expired and the others have not.
              Json request { { "recipe_id", recipe_id },
                             { "food_type", chance(0.2) ? "semilavorato" : "alimento" },
                             { "food_name", "" },
                             { "quantity", quantity },
                             { "unit_of_measure_id", m_kg },
                             { "production_date", "2026-03-01" },
                             { "expiration_date", "2099-12-31" },
                             { "status_id", 1 },
                             { "storage_unit_id", chance(0.5) ? pick(m_units) : 0 },
                             { "manual_lot_selection", manual },
                             { "selected_lots", chosen } };
              return call("execute_production", { { "request", request } });
          } },
        { "delete production",
          [&]() -> std::optional<CallResult> {
              // Any batch, including one whose output has already been sold, stored or recalled.
              auto const batches = ids("SELECT id FROM production_batches");
              if (batches.empty())
                  return none;
              return call("delete_production", { { "productionId", pick(batches) } });
          } },
        { "sell",
          [&]() -> std::optional<CallResult> {
              auto const items = sale_items();
              if (!items)
                  return none;
              return call("create_sale", { { "data", sale(*items) } });
          } },
        { "edit a sale",
          [&]() -> std::optional<CallResult> {
              auto const sales = ids("SELECT id FROM sales");
              // Drawn before looking at whether there is a sale to edit, so the generator moves on
              // either way.
              auto const items = sale_items();
              if (sales.empty() || !items)
                  return none;
              return call("update_sale", { { "saleId", pick(sales) }, { "data", sale(*items) } });
          } },
        { "delete a sale",
          [&]() -> std::optional<CallResult> {
              auto const sales = ids("SELECT id FROM sales");
              if (sales.empty())
                  return none;
              return call("delete_sale", { { "saleId", pick(sales) } });
          } },
        { "control quality",
          [&]() -> std::optional<CallResult> {
              auto const lots = ids("SELECT id FROM lots WHERE lot_type = 'internal'");
              if (lots.empty())
                  return none;
              auto const controlled = any_of({ 1, 2, 5 });
              // For 5 controlled, the accepted quantity is 5, 0 or 2.5. The outcome can be found
              // by exact comparison because the values are copied or halved from the same number.
              auto const accepted = chance(0.3) ? controlled : any_of({ 0, controlled / 2 });
              auto const outcome = accepted == controlled ? "accepted"
                  : accepted == 0                         ? "rejected"
                                                          : "partially_accepted";
              Json issues = Json::array();
              // The issue covers exactly the part not accepted, 5 - 2.5 = 2.5 in the partial case,
              // so the control adds up.
              if (accepted < controlled)
                  issues.push_back({ { "id", 0 },
                                     { "issue_type_id", m_issue_type },
                                     { "description", "" },
                                     { "affected_quantity", controlled - accepted } });
              Json control { { "id", 0 },
                             { "protocol_number", "QC-" + std::to_string(++m_serial) },
                             { "inspector_user_id", m_user },
                             { "inspection_date", "2026-03-10" },
                             { "notes", nullptr },
                             { "lots",
                               Json::array({ { { "id", 0 },
                                               { "lot_id", pick(lots) },
                                               { "controlled_quantity", controlled },
                                               { "accepted_quantity", accepted },
                                               { "outcome", outcome },
                                               { "issues", issues } } }) } };
              return call("create_qc", { { "data", control } });
          } },
        { "delete a control",
          [&]() -> std::optional<CallResult> {
              auto const controls = ids("SELECT id FROM quality_controls");
              if (controls.empty())
                  return none;
              return call("delete_qc", { { "qcId", pick(controls) } });
          } },
        { "recall from a control",
          [&]() -> std::optional<CallResult> {
              // The control row and its lot are read as a pair, so the recall names the lot that
              // was really controlled.
              auto const rows_controlled = rows("SELECT id || ' ' || lot_id FROM quality_control_lots");
              if (rows_controlled.empty())
                  return none;
              auto const chosen = pick(rows_controlled);
              auto const space = chosen.find(' ');
              return call(
                  "create_recall",
                  { { "data",
                      { { "qc_lot_id", std::stoll(chosen.substr(0, space)) },
                        { "lot_id", std::stoll(chosen.substr(space + 1)) },
                        { "consequence", pick(std::vector<std::string> { "recalled", "blocked", "quarantined" }) },
                        { "reason", "Muffa" },
                        { "notes", nullptr },
                        { "authority_notified", true } } } });
          } },
        { "apply a consequence",
          [&]() -> std::optional<CallResult> {
              // Incoming and produced lots alike; half of the time the consequence is also asked
              // for everything made from the lot.
              auto const lots = ids("SELECT id FROM lots");
              if (lots.empty())
                  return none;
              return call(
                  "apply_lot_consequence",
                  { { "data",
                      { { "lot_ids", { pick(lots) } },
                        { "consequence", pick(std::vector<std::string> { "recalled", "blocked", "quarantined" }) },
                        { "reason", "Fornitore" },
                        { "authority_notified", false },
                        { "include_descendants", chance(0.5) } } } });
          } },
        { "delete a recall",
          [&]() -> std::optional<CallResult> {
              auto const recalls = ids("SELECT id FROM recalls");
              if (recalls.empty())
                  return none;
              return call("delete_recall", { { "recallId", pick(recalls) } });
          } },
        { "reopen a lot",
          [&]() -> std::optional<CallResult> {
              // Recalled lots are left out, so this step asks to reopen just the other two
              // consequences.
              auto const lots = ids("SELECT l.id FROM lots l JOIN lot_status s ON s.id = l.status_id "
                                    "WHERE s.code IN ('blocked', 'quarantined')");
              if (lots.empty())
                  return none;
              return call("reopen_lot", { { "lotId", pick(lots) }, { "reason", "Analisi ok" } });
          } },
        { "temperature incident",
          [&]() -> std::optional<CallResult> {
              auto const unit = pick(m_units);
              auto const placements = open_placements(unit);
              Json transfers = Json::array();
              Json wastes = Json::array();
              // Each open placement is wasted whole (30 in 100), moved or left alone. The
              // destination is drawn first and may be the unit itself, which leaves the placement
              // where it is.
              for (auto const& placement : placements) {
                  auto const space = placement.find(' ');
                  auto const id = std::stoll(placement.substr(0, space));
                  auto const quantity = std::stod(placement.substr(space + 1));
                  auto const to = pick(m_units);
                  if (chance(0.3))
                      wastes.push_back({ { "lot_storage_id", id } });
                  else if (chance(0.5) && to != unit) {
                      // Splits the placement into two transfers to the same unit, 9 becoming 3 and
                      // 6. The second part is found by subtraction, so the two add up to the whole
                      // placement apart from rounding.
                      transfers.push_back(
                          { { "lot_storage_id", id }, { "quantity", quantity / 3 }, { "to_device", to } });
                      transfers.push_back(
                          { { "lot_storage_id", id }, { "quantity", quantity - quantity / 3 }, { "to_device", to } });
                  }
              }
              bool const acted = !transfers.empty() || !wastes.empty();
              // The remainder is taken before the 1 is added, so the day runs from 1 to 5 and the
              // single leading zero is right: a counter at 7 gives 1 + 2, the 3rd. Without
              // transfers or wastes the corrective action is other_action, so it agrees with the
              // lists.
              return call("save_temperature_incident",
                          { { "data",
                              { { "reporting_type", 2 },
                                { "date", "2026-03-0" + std::to_string(1 + m_serial++ % 5) + "T08:15" },
                                { "operator_id", m_user },
                                { "origin_storage_id", unit },
                                { "detected_temperature", 9.0 },
                                { "corrective_actions", acted ? "transfer_food_action" : "other_action" },
                                { "transfers", transfers },
                                { "wastes", wastes } } } });
          } },
        { "correct an incident",
          [&]() -> std::optional<CallResult> {
              // The last choice is free text and not one of the two codes sent when an incident is
              // saved, so a correction can also replace a code with plain words.
              auto const incidents = ids("SELECT id FROM temperature_incidents");
              if (incidents.empty())
                  return none;
              return call(
                  "update_temperature_incident",
                  { { "data",
                      { { "id", pick(incidents) },
                        { "detected_temperature", 7.5 },
                        { "corrective_action",
                          pick(std::vector<std::string> { "transfer_food_action", "other_action", "Porta chiusa" }) },
                        { "note", nullptr } } } });
          } },
        { "delete an incident",
          [&]() -> std::optional<CallResult> {
              auto const incidents = ids("SELECT id FROM temperature_incidents");
              if (incidents.empty())
                  return none;
              return call("remove_temperature_incident", { { "id", pick(incidents) }, { "userId", m_user } });
          } },
    };

    std::map<std::string, int> done;
    std::int64_t checked_batches = 0;
    for (int step = 0; step < kSteps; ++step) {
        auto const& [name, run] = pick(steps);
        // Has to be read before the step runs, and on the same connection as the later reading,
        // since data_version values can be compared only within one connection.
        auto const before = commits_seen();
        auto const result = run();
        // Nothing was called, so there is nothing to check and no success to count.
        if (!result)
            continue;
        auto const where = "seed " + std::to_string(seed) + ", step " + std::to_string(step) + ", " + name;
        if (*result) {
            ++done[name];
        } else {
            // A refused command must leave no commit behind, not even a partial one. The
            // invariants alone would miss a half-done change that happens to be consistent.
            ASSERT_EQ(commits_seen(), before)
                << where << " was refused with " << result->error().dump() << " and still changed the ledger";
        }
        // Runs after refusals as well as successes. Batches up to the mark were checked in an
        // earlier step, so the lineage lookups stay few as the ledger grows. The full check falls
        // on steps 0, 100, 200 and so on, unless that step had nothing to do.
        auto const broken = broken_invariants() + unreachable_outputs(checked_batches)
            + (step % kFullCheckEvery == 0 ? damaged_file() : "");
        // Stops at the first broken step, because later ones would run on a ledger that is already
        // wrong and hide which step did it.
        ASSERT_EQ(broken, "") << where;
        // Moved after the check, or new batches would be skipped. It is read from the table and
        // not counted up: if batch 7 is deleted the mark falls back to 6, so a later batch that is
        // given id 7 again is still checked.
        checked_batches = static_cast<std::int64_t>(number("SELECT COALESCE(MAX(id), 0) FROM production_batches"));
    }
    // Covers the steps since the last full check, which may be further back than a hundred if the
    // step due for it had nothing to do.
    EXPECT_EQ(damaged_file(), "") << "seed " << seed;
    // Goes over every batch again, because a later edit, deletion or recall could have cut a link
    // that was whole when its batch was first checked.
    EXPECT_EQ(unreachable_outputs(0), "") << "seed " << seed;
    // The walk went everywhere: every kind of step succeeded at least once.
    for (auto const& [name, run] : steps)
        EXPECT_GT(done[name], 0) << "seed " << seed << ": no " << name << " succeeded";
}

} // namespace
} // namespace quorbel
