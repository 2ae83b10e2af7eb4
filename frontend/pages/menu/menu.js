// The menu page, the catering side of own production: menus composed from
// recipes, the dishes' costs from their ingredients' purchase prices, and
// plans of several dishes produced at once.
import { el } from "../../scripts/dom.js";
import { invoke } from "../../scripts/bridge.js";
import { wireTabs } from "../../scripts/page-tabs.js";
import { dishesTab, loadDishes, loadIngredientPrices } from "./dishes-tab.js";
import { fillSelect, resetState, state } from "./menu-shared.js";
import { loadMenus, menusTab } from "./menus-tab.js";
import { loadHistory, loadStock, productionTab } from "./production-tab.js";

const TABS = [menusTab, dishesTab, productionTab];

export async function init() {
  resetState();
  el("page_title").textContent = el("gastPageTitle").textContent;
  el("head_page_title").textContent = `QUORBEL | Tracciabilità Alimentare | ${el("gastPageTitle").textContent}`;
  wireTabs(TABS);
  for (const tab of TABS) tab.wire();
  state.menuCategories = (await invoke("get_recipe_process_lookups")).menu_categories;
  fillSelect(el("gastMenuItemCategory"), state.menuCategories);
  state.recipes = await invoke("get_recipes");
  fillSelect(el("gastMenuItemRecipe"), state.recipes);
  fillSelect(el("gastProdRecipe"), state.recipes);
  await Promise.all([loadMenus(), loadDishes(), loadIngredientPrices(), loadHistory(), loadStock()]);
}
