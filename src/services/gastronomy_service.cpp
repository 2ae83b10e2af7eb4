/*
 * Composes menus from recipes, prices recipes as dishes, sets food purchase prices and produces
 * plans of several dishes. Menu writes are validated first, then go through `audited_write` with
 * `read_menu` to answer the stored menu. A production plan turns each dish into a request and runs
 * it before the next is planned, all in one transaction. Costs and margins are worked out in
 * memory from the rows read.
 */
#include "services/gastronomy_service.hpp"

#include "db/changed_rows.hpp"
#include "ground/local_time.hpp"
#include "ground/text.hpp"
#include "repositories/food_repository.hpp"
#include "repositories/menu_repository.hpp"
#include "repositories/recipe_repository.hpp"
#include "services/audited_write.hpp"
#include "steps/production_run.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

namespace quorbel::gastronomy_service {

namespace {

constexpr std::string_view kTable = "menus";
// Compared exactly, capitals included. The size has to match the list, because a spare entry would
// be an empty view and let an empty type pass.
constexpr std::array<std::string_view, 5> kMenuTypes { "carta", "fisso", "degustazione", "stagionale", "evento" };
// Far enough for any real shelf life, near enough that the date arithmetic
// stays inside the calendar.
constexpr std::int64_t kLongestShelfLifeDays = 365 * 1000;

// Reads the menu first, so an id that fails there never reaches the dishes. It takes a plain
// connection and so serves both the single read and the read-back of create and update.
Result<Menu> read_menu(db::Connection& connection, std::int64_t menu_id)
{
    auto menu = TRY(menu_repository::get_menu_by_id(connection, menu_id));
    menu.items = TRY(menu_repository::get_menu_items(connection, menu_id));
    return menu;
}

// The items table keeps no foreign key to the recipes, so a dish naming no
// recipe is refused here, before the menu stores it.
Result<void> create_items(db::WriteTransaction& transaction, std::int64_t menu_id,
                          std::vector<MenuItemDto> const& items)
{
    // Each dish is checked just before it is stored, so when the third names no recipe the first
    // two are already written. Callers must pass the error on rather than carry on with a partial
    // menu.
    for (auto const& item : items) {
        if (!TRY(recipe_repository::get_recipe_by_id(transaction, item.recipe_id)))
            return refused(fmt::format("Ricetta {} non trovata", item.recipe_id));
        TRY(menu_repository::create_menu_item(transaction, menu_id, item));
    }
    return {};
}

// Works out one dish's figures per serving. A dish costing 12 with 4 servings costs 3 each, and a
// sale price of 10 leaves a margin of 7. The margin may be negative, and there is none without a
// sale price.
DishWithCost dish_of(DishCost const& row)
{
    // A missing cost counts as 0, so the margin then equals the whole sale price.
    auto const dish_cost = row.dish_cost.value_or(0.0);
    // Missing, zero, negative or single servings all divide by 1, which rules out a division by
    // zero and leaves the dish cost as the cost per serving.
    auto const divisor = row.servings && *row.servings >= 2 ? static_cast<double>(*row.servings) : 1.0;
    auto const cost_per_serv = dish_cost / divisor;
    return DishWithCost {
        .recipe_id = row.recipe_id,
        .name = row.name,
        .menu_category_name = row.menu_category_name,
        .technique_name = row.technique_name,
        .servings = row.servings,
        .dish_cost = dish_cost,
        .cost_per_serv = cost_per_serv,
        .sale_price = row.sale_price,
        .final_price = row.sale_price,
        .margin = row.sale_price ? std::optional(*row.sale_price - cost_per_serv) : std::nullopt,
    };
}

// The item's own date, else today plus the recipe's shelf life, else none ("").
Result<std::string> expiration_of(ProduceDishDto const& item, RecipeRow const& recipe,
                                  std::chrono::year_month_day today)
{
    // Passed on as given, without a check of its format or of whether it lies in the past.
    if (item.expiration_date)
        return *item.expiration_date;
    if (!recipe.shelf_life_days)
        return std::string();
    auto const days = *recipe.shelf_life_days;
    // Checked before any date arithmetic. Both limits are allowed: 365000 days pass and 365001 are
    // refused. Negative values within the range pass too and give a date before today.
    if (days < -kLongestShelfLifeDays || days > kLongestShelfLifeDays)
        return refused(fmt::format("La durata di conservazione della ricetta '{}' non è valida", recipe.name));
    // Adds calendar days, so month ends and leap years come out right: 28 February of a leap year
    // plus 2 days is 1 March.
    return local_time::date_text(std::chrono::sys_days(today) + std::chrono::days(days));
}

// One dish of a plan as the production run takes it.
struct PlannedRun {
    // Kept beside the request because the request holds only the recipe id, while an error about
    // the dish shows the name.
    std::string recipe_name;
    ProductionRequestDto request;
};

// Builds the production request from the plan's entry and its recipe. Its own refusals don't pass
// through `naming_dish`; they already carry the recipe's id or name.
Result<PlannedRun> planned_run(db::Connection& transaction, ProduceDishDto const& item,
                               std::chrono::year_month_day today)
{
    auto const recipe = TRY(recipe_repository::get_recipe_by_id(transaction, item.recipe_id));
    if (!recipe)
        return refused(fmt::format("Ricetta {} non trovata", item.recipe_id));
    // Recipe, food type and quantity come from the plan, the unit from the recipe. No lots are
    // picked by hand. A refused shelf life returns from within this initialiser, so no request is
    // made.
    return PlannedRun { .recipe_name = recipe->name,
                        .request = ProductionRequestDto {
                            .recipe_id = item.recipe_id,
                            .food_type = item.food_type,
                            .food_name = "",
                            .quantity = item.quantity,
                            .unit_of_measure_id = recipe->default_unit_of_measure_id,
                            .production_date = local_time::date_text(today),
                            .expiration_date = TRY(expiration_of(item, *recipe, today)),
                            .status_id = 1,
                            .storage_unit_id = 0,
                            .manual_lot_selection = false,
                            .selected_lots = {},
                            .lot_number = {},
                            .expired_lots_confirmed = {},
                        } };
}

// A refusal of one dish of the plan says which dish, since the whole plan is
// undone with it.
AppError naming_dish(AppError error, std::size_t position, std::string_view recipe_name)
{
    // Only validation errors are reworded. Other kinds go back untouched, so callers still see
    // their kind and payload.
    if (error.kind() != AppError::Kind::Validation)
        return error;
    return AppError::validation(fmt::format("Portata {} ({}): {} Nessuna portata del piano è stata prodotta.", position,
                                            recipe_name, error.payload()));
}

} // namespace

Result<std::vector<Menu>> get_menus(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    auto menus = TRY(menu_repository::get_all_menus(*connection));
    // One query per menu on the same connection; a failure for any menu fails the whole list.
    for (auto& menu : menus)
        menu.items = TRY(menu_repository::get_menu_items(*connection, menu.id));
    return menus;
}

Result<Menu> get_menu_by_id(db::Pool& pool, std::int64_t menu_id)
{
    auto connection = TRY(pool.acquire());
    return read_menu(*connection, menu_id);
}

Result<Menu> create_menu(db::Pool& pool, MenuDto const& menu, std::int64_t user_id)
{
    TRY(validate_menu(menu));
    auto const insert = [&](db::WriteTransaction& transaction) -> Result<std::int64_t> {
        // The menu row comes first because its dishes are stored under the new id, which is also
        // what `audited_write` gets back.
        auto const menu_id = TRY(menu_repository::create_menu(transaction, menu, user_id));
        TRY(create_items(transaction, menu_id, menu.items));
        return menu_id;
    };
    return audited_write::create(pool, { kTable, user_id }, insert, read_menu);
}

Result<Menu> update_menu(db::Pool& pool, MenuDto const& menu, std::int64_t user_id)
{
    TRY(validate_menu(menu));
    // The dishes are replaced in the callback that `if_changed` receives along with the result of
    // the menu update, all in one transaction.
    auto const change = [&](db::WriteTransaction& transaction) {
        return db::if_changed(menu_repository::update_menu(transaction, menu, user_id), [&]() -> Result<void> {
            // Old dishes must go before the new ones are stored, or both sets would end up on the
            // menu. A record without dishes leaves the menu empty.
            TRY(menu_repository::delete_menu_items(transaction, menu.id));
            return create_items(transaction, menu.id, menu.items);
        });
    };
    return audited_write::update(pool, { kTable, user_id }, menu.id, change, read_menu);
}

Result<void> deactivate_menu(db::Pool& pool, std::int64_t menu_id, std::int64_t user_id)
{
    // The remove path of `audited_write` is used for its audit, while the callback only marks the
    // menu inactive.
    return audited_write::remove(pool, { kTable, user_id }, menu_id, [menu_id](db::WriteTransaction& transaction) {
        return menu_repository::deactivate_menu(transaction, menu_id);
    });
}

// Checks the name, the type and then each dish in order, and answers the first failure. A menu
// with no dishes is valid. Whether a recipe exists is not asked here, since that needs the
// database; `create_items` does it.
Result<void> validate_menu(MenuDto const& menu)
{
    if (text::trim(menu.name).empty())
        return refused("Indica un nome per il menù");
    if (std::ranges::find(kMenuTypes, menu.menu_type) == kMenuTypes.end())
        return refused("Tipo di menù non valido");
    for (auto const& item : menu.items) {
        if (item.recipe_id <= 0)
            return refused("Seleziona una portata valida");
        if (item.menu_category_id <= 0)
            return refused("Indica la categoria della portata");
        // The finite test is needed because NaN is not less than 0 and would pass the second test
        // alone. No price and a price of 0 are both accepted.
        if (item.portion_price && (!std::isfinite(*item.portion_price) || *item.portion_price < 0))
            return refused("Il prezzo della porzione non può essere negativo");
    }
    return {};
}

Result<std::vector<DishWithCost>> list_dishes_with_cost(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    auto const rows = TRY(menu_repository::get_dish_costs(*connection));
    std::vector<DishWithCost> dishes;
    std::ranges::transform(rows, std::back_inserter(dishes), dish_of);
    return dishes;
}

Result<void> update_food_purchase_price(db::Pool& pool, std::int64_t food_id, std::optional<double> purchase_price)
{
    // An absent price skips the check and is handed on as absent. NaN and infinity are caught by
    // the finite test, which the comparison with 0 would miss.
    if (purchase_price && (!std::isfinite(*purchase_price) || *purchase_price < 0))
        return refused("Il prezzo di acquisto deve essere un numero non negativo");
    return db::with_write_transaction(pool, [&](db::WriteTransaction& transaction) {
        return db::require_changed_row(food_repository::update_purchase_price(transaction, purchase_price, food_id));
    });
}

Result<std::vector<ProductionResult>> produce_dishes(db::Pool& pool, std::vector<ProduceDishDto> const& items,
                                                     std::int64_t user_id, std::int64_t company_id)
{
    // Taken once for the whole plan, so every dish gets the same production date and shelf-life
    // start even if midnight passes during the runs.
    auto const today = local_time::today();
    return db::with_write_transaction(
        pool, [&](db::WriteTransaction& transaction) -> Result<std::vector<ProductionResult>> {
            std::vector<ProductionResult> results;
            for (std::size_t index = 0; index < items.size(); ++index) {
                // Planning and running alternate within the one transaction, so each dish works on
                // the stock the earlier dishes have left. The order of `items` therefore matters
                // when dishes share ingredients.
                auto const planned = TRY(planned_run(transaction, items[index], today));
                auto result = production_run::run(transaction, planned.request, user_id, company_id);
                // `TRY` would return the error as it is; here it first gets the dish's position
                // and name. Positions count from 1, so index 0 is reported as "Portata 1".
                if (!result)
                    return std::unexpected(naming_dish(std::move(result).error(), index + 1, planned.recipe_name));
                results.push_back(std::move(*result));
            }
            // Results stand in the order of `items`; an empty plan gives an empty list.
            return results;
        });
}

} // namespace quorbel::gastronomy_service
