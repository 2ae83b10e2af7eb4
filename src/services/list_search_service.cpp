/*
 * Sees to it that the searchable lists have their index of kept texts, either fully before
 * returning or with the writing left to a background maker. Both ways work from the same
 * collection of list descriptions, drop unmade triggers first, and then go through the lists one
 * by one. A new searchable list has to be added to that collection to be covered by either.
 */
#include "services/list_search_service.hpp"

#include "db/list_search_index.hpp"
#include "repositories/audit_log_repository.hpp"
#include "repositories/delivery_repository.hpp"
#include "repositories/document_reference_repository.hpp"
#include "repositories/document_repository.hpp"
#include "repositories/lot_repository.hpp"
#include "repositories/lots_rejected_repository.hpp"
#include "repositories/production_batch_repository.hpp"
#include "repositories/quality_control_repository.hpp"
#include "repositories/recall_repository.hpp"
#include "repositories/sale_repository.hpp"
#include "repositories/temperature_log_repository.hpp"
#include "repositories/traceability_repository.hpp"

#include <vector>

namespace quorbel::list_search_service {

namespace {

// Gathers the fixed descriptions and those that the document references supply as a collection of
// their own. Only pointers are stored, so the descriptions must live as long as the vector is
// used.
std::vector<db::ListDescription const*> kept_lists()
{
    std::vector<db::ListDescription const*> lists { &delivery_repository::delivery_list,
                                                    &delivery_repository::controls_register,
                                                    &lot_repository::lot_storage_list,
                                                    &lot_repository::lots_to_allocate_list,
                                                    &lots_rejected_repository::rejected_lot_list,
                                                    &document_repository::document_list,
                                                    &production_batch_repository::history_list,
                                                    &sale_repository::sale_list,
                                                    &recall_repository::recall_list,
                                                    &quality_control_repository::control_list,
                                                    &audit_log_repository::journal_list,
                                                    &temperature_log_repository::reading_list,
                                                    &traceability_repository::internal_lot_picks };
    for (auto const* list : document_reference_repository::kept_labels())
        lists.push_back(list);
    return lists;
}

std::vector<db::ListDescription const*> const& lists_of_kept_texts()
{
    // Built on the first call and then kept until the program ends. Being local, it does not
    // depend on the order in which globals of other source files are initialised, and the language
    // makes the first build happen once even with several threads.
    static auto const lists = kept_lists();
    return lists;
}

} // namespace

Result<void> keep_search_indexes(db::Pool& pool, db::KeptWhen when)
{
    auto const& lists = lists_of_kept_texts();
    // Gets the complete collection, not one list at a time, and runs before any list is made.
    TRY(db::drop_unmade_triggers(pool, lists));
    // Each list is handled by its own call on the pool, so a failure ends the loop and leaves the
    // later lists for another run.
    for (auto const* list : lists)
        TRY(db::keep_list_index(pool, *list, when));
    return {};
}

Result<void> begin_keeping_search_indexes(db::Pool& pool, db::ListSearchMaking& making, db::KeptWhen when)
{
    auto const& lists = lists_of_kept_texts();
    TRY(db::drop_unmade_triggers(pool, lists));
    std::vector<db::TextsMaking> begun;
    // An empty answer means that there is nothing to make for this list, so it is not queued.
    for (auto const* list : lists)
        if (auto made = TRY(db::begin_making(pool, *list, when)))
            begun.push_back(std::move(*made));
    // The texts are handed over together, after every list has begun; an error in the loop returns
    // before this point. With nothing to make, the maker receives an empty vector.
    making.make(std::move(begun));
    return {};
}

} // namespace quorbel::list_search_service
