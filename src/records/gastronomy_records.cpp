/*
 * Menus and dishes use separate types for reading and writing; DishCost is in neither list.
 */
#include "records/gastronomy_records.hpp"

#include "records/json_record.hpp"

namespace quorbel {

QUORBEL_JSON_READ_HERE(MenuItemDto, MenuDto, ProduceDishDto)
QUORBEL_JSON_WRITTEN_HERE(MenuItem, Menu, DishWithCost)

} // namespace quorbel
