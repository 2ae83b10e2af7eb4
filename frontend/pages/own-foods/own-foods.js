// The own-production page: recipes, the production run, its history and
// warehouse, and the quality-control tabs (the form that records or edits a
// control of produced lots, and the list of controls).
import { invoke } from "../../scripts/bridge.js";
import { removeDotFromNumberField } from "../../scripts/fields.js";
import { message } from "../../scripts/message.js";
import { FunctionManager } from "../../scripts/function-manager.js";
import { wireTabs } from "../../scripts/page-tabs.js";
import { historyTab, loadHistory } from "./production-history.js";
import { productionTab, setRecipes, setStorageUnits } from "./production-run.js";
import { loadWarehouse, warehouseTab } from "./production-warehouse.js";
import { editControl, loadQcData, qcFormTab } from "./qc-form.js";
import { onEditControl, qcListTab } from "./qc-list.js";
import { setAllergenSuggestions } from "./recipe-allergens.js";
import {
  recipeFormTab, reloadIngredients, resetRecipeForm, setProcessLookups, setUnits,
} from "./recipe-form.js";
import { recipeListTab, setRecipeList } from "./recipe-list.js";

const PAGE_TITLE = "PRODUZIONE INTERNA";
const TABS = [recipeFormTab, recipeListTab, productionTab, historyTab, qcFormTab, qcListTab, warehouseTab];

export async function init() {
  document.getElementById("page_title").textContent = window.t("nav-own-foods");
  document.getElementById("head_page_title").textContent = `QUORBEL | Tracciabilità Alimentare | ${PAGE_TITLE}`;
  for (const field of document.querySelectorAll(".sectionContainer .no-decimals")) removeDotFromNumberField(field);
  // Own production needs the owner company, the maker of every own lot; its
  // business category picks the process parameters the recipe form shows.
  try {
    await FunctionManager.init();
  } catch (error) {
    message.loadMessage(window.t("ownfood-load-company-error"), message.bkRed);
    return;
  }
  FunctionManager.loadFields();
  resetRecipeForm();
  if (!FunctionManager.company) {
    message.loadMessage(window.t("ownfood-enter-company-config"), message.bkOrange, true, 30000);
    return;
  }
  await loadSystemData();
  await loadAllData();
  await loadQcData();
  onEditControl(editControl);
  wireTabs(TABS);
  for (const tab of TABS) tab.wire(loadAllData);
  document.getElementById("defaultOpen").click();
}

async function loadSystemData() {
  try {
    const [units, allergens, storageUnits] = await Promise.all([invoke("get_units_of_measure"),
      invoke("get_allergens"), invoke("get_storage_units")]);
    setUnits(units);
    setAllergenSuggestions(allergens);
    setStorageUnits(storageUnits);
  } catch (error) {
    message.loadMessage(window.t("ownfood-load-system-error"), message.bkRed);
  }
  try {
    setProcessLookups(await invoke("get_recipe_process_lookups"));
  } catch (error) {
    console.error("Errore caricamento parametri di processo:", error);
  }
}

// Everything a recipe save, a production or a deletion changes.
async function loadAllData() {
  try {
    const recipes = await invoke("get_recipes");
    setRecipes(recipes);
    setRecipeList(recipes);
  } catch (error) {
    message.loadMessage(window.t("ownfood-load-data-error"), message.bkRed);
  }
  await Promise.all([reloadIngredients(), loadHistory(), loadWarehouse()]);
}
