// The menu page, the catering side of own production: menus composed from
// recipes, the dishes' costs from their ingredients' purchase prices, and
// plans of several dishes produced at once.
import { el } from "../../scripts/dom.js";
import { invoke } from "../../scripts/bridge.js";
import { wireTabs } from "../../scripts/page-tabs.js";
import { openDishesTab } from "./dishes-tab.js";
import { fillSelect, newMenuState } from "./menu-shared.js";
import { openMenusTab } from "./menus-tab.js";
import { openProductionTab } from "./production-tab.js";
import { pageInit } from "../../scripts/page-visit.js";

export const init = pageInit(async () => {
  const state = newMenuState();
  const menus = openMenusTab({ state });
  const dishes = openDishesTab({ state });
  const production = openProductionTab({ state });
  const tabs = [menus.menusTab, dishes.dishesTab, production.productionTab];
  el("page_title").textContent = el("gastPageTitle").textContent;
  el("head_page_title").textContent = `QUORBEL | Tracciabilità Alimentare | ${el("gastPageTitle").textContent}`;
  wireTabs(tabs);
  for (const tab of tabs) tab.wire();
  state.menuCategories = (await invoke("get_recipe_process_lookups")).menu_categories;
  fillSelect(el("gastMenuItemCategory"), state.menuCategories);
  state.recipes = await invoke("get_recipes");
  fillSelect(el("gastMenuItemRecipe"), state.recipes);
  fillSelect(el("gastProdRecipe"), state.recipes);
  await Promise.all([menus.loadMenus(), dishes.loadDishes(), dishes.loadIngredientPrices(), production.loadHistory(),
    production.loadStock()]);
});
