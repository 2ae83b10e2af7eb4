/*
 * Turns a sale request into rows and stock movements that agree with each other. The header is
 * checked before a connection is taken; the items are then checked against lot state and balance
 * inside the write transaction, and only after that are the items and their movements written. An
 * edit or a deletion first removes the sale's movements and items. Booking does no checks of its
 * own and relies on that order. The reading functions take a pooled connection and pass on what
 * the repository answers.
 */
#include "services/sale_service.hpp"

#include "db/changed_rows.hpp"
#include "ground/local_time.hpp"
#include "ground/text.hpp"
#include "repositories/inventory_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "repositories/sale_repository.hpp"
#include "services/audited_write.hpp"
#include "services/service_support.hpp"

#include <fmt/format.h>

#include <unordered_map>

namespace quorbel::sale_service {

namespace {

constexpr std::string_view kTable = "sales";

// Both run before the database is touched, the customer first.
Result<void> check_header(NewSaleDto const& sale)
{
    if (sale.customer_id <= 0)
        return refused("Seleziona un cliente per la vendita.");
    if (sale.items.empty())
        return refused("Aggiungi almeno un articolo alla vendita.");
    return {};
}

// What the items checked so far take from one lot, against its balance.
struct LotDemand {
    double balance {};
    double requested {};
};

// The first test that fails decides the message: status, then origin, then number, then expiry. A
// suspended lot that has also expired is therefore reported for its status.
Result<void> check_lot(Lot const& lot, std::int64_t active_status_id, std::chrono::year_month_day today)
{
    if (lot.status_id != active_status_id)
        return refused(fmt::format(
            "Il lotto {} non è vendibile: il suo stato non è 'active' (sospeso, bloccato o richiamato).", lot.number));
    if (lot.lot_type != lot_repository::kInternalLot)
        return refused(fmt::format("Il lotto {} non è un prodotto di produzione interna.", lot.number));
    if (!lot.number.starts_with('L'))
        return refused(fmt::format("Il lotto {} è un semilavorato ('S...') e non può essere venduto.", lot.number));
    auto const expiry = local_time::parse_date(lot.expiration_date.value_or(std::string()));
    // The comparison is strict, so a lot can still be sold on its expiry day: if today is 10
    // March, 9 March is refused and 10 March passes.
    if (expiry && *expiry < today)
        return refused(fmt::format("Il lotto {} è scaduto e non può essere venduto.", lot.number));
    return {};
}

// Expects items that validate_sale_items has passed in the same transaction. Two items on one lot
// stay two sale items and two movements; they are summed only for the check.
Result<void> book_items(db::WriteTransaction& transaction, std::int64_t sale_id,
                        std::vector<NewSaleItemDto> const& items, std::int64_t user_id)
{
    for (auto const& item : items) {
        TRY(sale_repository::create_sale_item(transaction, sale_id, item.lot_id, item.quantity,
                                              item.unit_of_measure_id));
        // The movement carries the sale's id, by which delete_sale_movements takes it back when
        // the sale is edited or deleted.
        TRY(inventory_repository::create_sale_movement(transaction, item.lot_id, item.quantity, item.unit_of_measure_id,
                                                       sale_id, user_id));
    }
    return {};
}

} // namespace

// Keeps a running total per lot while walking the list. It has to run before any of these items is
// booked, or their movements would already have lowered the balance they are measured against.
Result<void> validate_sale_items(db::Connection& transaction, std::vector<NewSaleItemDto> const& items)
{
    auto const today = local_time::today();
    auto const active_status_id = TRY(lot_repository::get_status_id_by_code(transaction, "active"));
    if (!active_status_id)
        return refused("Stato 'active' non configurato nel sistema.");

    // Items on the same lot are checked together, so that no list can take a
    // lot below zero however it is split.
    std::unordered_map<std::int64_t, LotDemand> demands;
    for (auto const& item : items) {
        // The negated form also refuses NaN, which `quantity <= 0` would let into the total, where
        // the later comparison with the balance would be false as well.
        if (!(item.quantity > 0))
            return refused("La quantità venduta deve essere positiva.");
        auto const lot = TRY(lot_repository::get_lot_by_id(transaction, item.lot_id));
        TRY(check_lot(lot, *active_status_id, today));
        // Inserts a zeroed entry only when the lot is new to the list, which `first` tells; later
        // items on it reuse the balance read then.
        auto [demand, first] = demands.try_emplace(lot.id);
        if (first)
            demand->second.balance = TRY(inventory_repository::get_lot_balance(transaction, lot.id));
        demand->second.requested += item.quantity;
        // With a balance of 10 and items of 6 and 5, the first passes at 6 and the second is
        // refused at 11. The message gives that total, not the item's own 5. Taking exactly 10 is
        // allowed.
        if (demand->second.requested > demand->second.balance)
            return refused(fmt::format("Quantità richiesta ({}) superiore alla disponibilità del lotto {} "
                                       "(disponibili: {}).",
                                       text::plain_number(demand->second.requested), lot.number,
                                       text::plain_number(demand->second.balance)));
    }
    return {};
}

Result<std::string> create_sale(db::Pool& pool, NewSaleDto const& sale, std::int64_t user_id)
{
    TRY(check_header(sale));
    TRY(audited_write::create(pool, { kTable, user_id },
                              [&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
                                  TRY(validate_sale_items(transaction, sale.items));
                                  auto const sale_id = TRY(sale_repository::create_sale(transaction, sale));
                                  TRY(book_items(transaction, sale_id, sale.items, user_id));
                                  return sale_id;
                              }));
    return "Vendita registrata con successo.";
}

Result<std::string> update_sale(db::Pool& pool, std::int64_t sale_id, NewSaleDto const& sale, std::int64_t user_id)
{
    TRY(check_header(sale));
    TRY(audited_write::update(
        pool, { kTable, user_id }, sale_id, [&](db::WriteTransaction& transaction) -> Result<int> {
            // Freed first, so the sale can be saved again with its own quantities.
            TRY(inventory_repository::delete_sale_movements(transaction, sale_id));
            TRY(sale_repository::delete_sale_items(transaction, sale_id));
            // A lot that received 10 and has 8 in this sale shows a balance of 2 until the
            // movements are gone; checked then, saving the same 8 again would be refused.
            TRY(validate_sale_items(transaction, sale.items));
            // The header update is an argument, so it has run before if_changed can call the
            // lambda that books the new items.
            return db::if_changed(sale_repository::update_sale(transaction, sale_id, sale),
                                  [&] { return book_items(transaction, sale_id, sale.items, user_id); });
        }));
    return "Vendita aggiornata con successo.";
}

Result<std::string> delete_sale(db::Pool& pool, std::int64_t sale_id, std::int64_t user_id)
{
    auto const removal = [sale_id](db::WriteTransaction& transaction) -> Result<int> {
        // Movements and items go before the sale they refer to; the count answered is that of the
        // sale row alone.
        TRY(inventory_repository::delete_sale_movements(transaction, sale_id));
        TRY(sale_repository::delete_sale_items(transaction, sale_id));
        return sale_repository::delete_sale(transaction, sale_id);
    };
    TRY(audited_write::remove(pool, { kTable, user_id }, sale_id, removal));
    return "Vendita eliminata con successo.";
}

Result<std::vector<SaleSummary>> get_sales(db::Pool& pool)
{
    return service_support::read_pooled(pool, sale_repository::get_sales_with_items);
}

records::WindowedRows<SaleSummary> get_sales_by_window(db::Pool& pool)
{
    // The pool is captured by reference and must outlive the returned object. Each window takes
    // its own connection, so none is held between two reads.
    return { [&pool](SaleSummary const* after, std::size_t sales) -> Result<std::vector<SaleSummary>> {
        auto connection = TRY(pool.acquire());
        // The id separates sales of the same date: a window that ends on the first of two such
        // sales can resume at the second. A null `after` gives no key and so asks for the first
        // window.
        auto const key = after
            ? std::optional(sale_repository::SaleListKey { .sale_date = after->sale_date, .id = after->id })
            : std::nullopt;
        return sale_repository::get_sales_after(*connection, key, static_cast<std::int64_t>(sales));
    } };
}

Result<SaleWindow> get_sale_window(db::Pool& pool, SaleListQuery const&, ListWindow const& window)
{
    auto connection = TRY(pool.acquire());
    return sale_repository::get_sale_window(*connection, window);
}

Result<SaleDetail> get_sale_by_id(db::Pool& pool, std::int64_t sale_id)
{
    auto connection = TRY(pool.acquire());
    auto sale = TRY(
        db::require_found(sale_repository::find_sale_header(*connection, sale_id), db::WhenMissing::NotFound));
    sale.items = TRY(sale_repository::get_sale_detail_items(*connection, sale_id));
    return sale;
}

Result<std::vector<SaleableFood>> get_saleable_foods(db::Pool& pool)
{
    return service_support::read_pooled(pool, sale_repository::get_saleable_foods);
}

Result<std::vector<SaleableLot>> get_saleable_lots(db::Pool& pool, std::int64_t food_id)
{
    auto connection = TRY(pool.acquire());
    return sale_repository::get_saleable_lots(*connection, food_id);
}

Result<std::vector<SaleableLot>> find_saleable_lots(db::Pool& pool, std::int64_t food_id, ListWindow const& window)
{
    auto connection = TRY(pool.acquire());
    return sale_repository::find_saleable_lots(*connection, food_id, window);
}

Result<std::vector<SaleChannel>> get_sale_channels(db::Pool& pool)
{
    return service_support::read_pooled(pool, sale_repository::get_sale_channels);
}

} // namespace quorbel::sale_service
