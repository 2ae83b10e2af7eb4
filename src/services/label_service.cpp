/*
 * Supplies the label formats and gathers the data printed for one lot. Asking for the formats may
 * write: if the table is empty, a standard format is stored before the active ones are read. The
 * data of a label is collected on a single connection, following the lot to its food, its status
 * and the food's allergens, and the first failing read ends the call.
 */
#include "services/label_service.hpp"

#include "ground/local_time.hpp"
#include "repositories/allergen_repository.hpp"
#include "repositories/company_repository.hpp"
#include "repositories/food_repository.hpp"
#include "repositories/label_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "services/service_support.hpp"

namespace quorbel::label_service {

namespace {

// An owner company with an empty legal name counts as no owner, so the internal company's name is
// used instead of an empty one.
Result<std::optional<std::string>> label_company_name(db::Connection& connection)
{
    auto const owner = TRY(company_repository::get_owner_company(connection));
    if (owner && !owner->legal_name.empty())
        return owner->legal_name;
    return company_repository::get_internal_company_name(connection);
}

// Stored dates compare as days do; "" means no expiry.
std::string lot_state(std::string status_code, std::optional<std::string> const& expiration_date)
{
    // The comparison is strict: a lot that expires today is still active, one that expired
    // yesterday is not. Only the code "active" can turn into "expired"; other codes are returned
    // unchanged, whatever the date.
    auto const expiry = expiration_date.value_or("");
    if (status_code == "active" && !expiry.empty() && expiry < local_time::date_text(local_time::today()))
        return "expired";
    return status_code;
}

// The connection is local to this function, so it is given up before ensure_a_template asks the
// pool for a write transaction.
Result<bool> has_templates(db::Pool& pool)
{
    auto connection = TRY(pool.acquire());
    return TRY(label_repository::count_templates(*connection)) > 0;
}

// The first reader of an empty table stores the standard template. The count
// is taken again under the write lock, so that two first readers store one.
Result<void> ensure_a_template(db::Pool& pool, std::int64_t user_id)
{
    // The plain read spares later calls the write lock, as the table is empty only once in the
    // usual case.
    if (TRY(has_templates(pool)))
        return {};
    return db::with_write_transaction(pool, [user_id](db::WriteTransaction& transaction) -> Result<void> {
        if (TRY(label_repository::count_templates(transaction)) == 0)
            TRY(label_repository::insert_default_template(transaction, user_id));
        return {};
    });
}

} // namespace

Result<std::vector<LabelTemplate>> get_label_templates(db::Pool& pool, std::int64_t user_id)
{
    TRY(ensure_a_template(pool, user_id));
    // Only active formats are read, while the count above covers the whole table: if all formats
    // are deactivated, none is created and the list is empty.
    return service_support::read_pooled(pool, label_repository::get_active_templates);
}

Result<LabelData> get_label_data(db::Pool& pool, std::int64_t lot_id)
{
    auto connection = TRY(pool.acquire());
    auto company_name = TRY(label_company_name(*connection));
    // The lot has to be read first, as its food_id and status_id lead the reads that follow.
    auto const lot = TRY(lot_repository::get_lot_by_id(*connection, lot_id));
    auto const food = TRY(food_repository::get_food_by_id(*connection, lot.food_id));
    auto state = lot_state(TRY(label_repository::get_status_code(*connection, lot.status_id)), lot.expiration_date);
    std::vector<std::string> allergens;
    for (auto& allergen : TRY(allergen_repository::get_allergens_by_food(*connection, food.id)))
        allergens.push_back(std::move(allergen.name));
    return LabelData {
        .company_name = std::move(company_name),
        .food_name = food.name,
        .allergens = std::move(allergens),
        .storage_min_temp = food.storage_min_temp,
        .storage_max_temp = food.storage_max_temp,
        .lot_number = lot.number,
        .production_date = lot.production_date,
        .expiration_date = lot.expiration_date,
        .lot_state = std::move(state),
    };
}

} // namespace quorbel::label_service
