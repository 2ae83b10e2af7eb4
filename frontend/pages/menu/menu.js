// The menu page, the catering side of own production: menus composed from
// recipes, the dishes' costs from their ingredients' purchase prices, and
// plans of several dishes produced at once.
import { within } from "../../scripts/dom.js";
import { invoke } from "../../scripts/bridge.js";
import { HEADING_FROM_TAB, wireTabs } from "../../scripts/page-tabs.js";
import { openDishesTab } from "./dishes-tab.js";
import { fillSelect, newMenuState } from "./menu-shared.js";
import { openMenusTab } from "./menus-tab.js";
import { openProductionTab } from "./production-tab.js";
import { pageInit } from "../../scripts/page-visit.js";

// The frame's own elements, around every page.
const shell = (id) => document.getElementById(id);

export const init = pageInit(async (root) => {
  const own = within(root);
  const state = newMenuState();
  const menus = openMenusTab({ state, own });
  const dishes = openDishesTab({ state, own });
  const production = openProductionTab({ state, own });
  const tabs = [menus.menusTab, dishes.dishesTab, production.productionTab];
  shell("page_title").textContent = own("gastPageTitle").textContent;
  shell("head_page_title").textContent = `QUORBEL | Tracciabilità Alimentare | ${own("gastPageTitle").textContent}`;
  wireTabs(tabs, HEADING_FROM_TAB, root);
  for (const tab of tabs) tab.wire();
  state.menuCategories = (await invoke("get_recipe_process_lookups")).menu_categories;
  fillSelect(own("gastMenuItemCategory"), state.menuCategories);
  state.recipes = await invoke("get_recipes");
  fillSelect(own("gastMenuItemRecipe"), state.recipes);
  fillSelect(own("gastProdRecipe"), state.recipes);
  await Promise.all([menus.loadMenus(), dishes.loadDishes(), dishes.loadIngredientPrices(), production.loadHistory(),
    production.loadStock()]);
});
