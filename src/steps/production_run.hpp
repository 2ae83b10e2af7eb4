#pragma once

#include "db/connection.hpp"
#include "records/own_food_records.hpp"

#include <cstdint>
#include <string_view>

namespace quorbel::production_run {

// How every operation refuses a recipe id that names no recipe.
inline constexpr std::string_view kRecipeMissing = "La ricetta specificata non esiste";
inline constexpr std::string_view kBadQuantity = "La quantità da produrre deve essere maggiore di zero.";
// How recipe saving refuses a component quantity that is not above 0.
inline constexpr std::string_view kBadComponentQuantity
    = "La quantità di ogni ingrediente della ricetta deve essere un numero maggiore di zero.";

// Makes `request.quantity` of the recipe's own product on the caller's
// transaction, opening none: settles the product food (created on the first
// run, renamed on later ones), creates its internal lot with the output
// movement and, for a storage unit of 1 or more, its placement, records the
// batch and consumes the ingredient lots, chosen or first-expiring first.
// A failure leaves the transaction to be rolled back by its owner. `user_id`
// is the author, `company_id` the owner company (producer of the food,
// supplier of the lot).
Result<ProductionResult> run(db::WriteTransaction& transaction, ProductionRequestDto const& request,
                             std::int64_t user_id, std::int64_t company_id);

} // namespace quorbel::production_run
