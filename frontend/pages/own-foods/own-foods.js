// The own-production page: recipes, the production run, its history and
// warehouse, and the quality-control tabs (the form that records or edits a
// control of produced lots, and the list of controls).
import { invoke } from "../../scripts/bridge.js";
import { within } from "../../scripts/dom.js";
import { removeDotFromNumberField } from "../../scripts/fields.js";
import { message, showError } from "../../scripts/message.js";
import { FunctionManager } from "../../scripts/function-manager.js";
import { HEADING_FROM_TAB, wireTabs } from "../../scripts/page-tabs.js";
import { pageInit } from "../../scripts/page-visit.js";
import { openProductionHistory } from "./production-history.js";
import { openProductionRun, setStorageUnits } from "./production-run.js";
import { openProductionWarehouse } from "./production-warehouse.js";
import { openQcForm } from "./qc-form.js";
import { openQcList } from "./qc-list.js";
import { openRecipeAllergens } from "./recipe-allergens.js";
import { openRecipeForm, setProcessLookups, setUnits } from "./recipe-form.js";
import { openRecipeList } from "./recipe-list.js";

const PAGE_TITLE = "PRODUZIONE INTERNA";
export const init = pageInit(openOwnFoods);

// One opening of the page: each tab's state, built afresh on the elements
// under `root`, and the tabs wired to one another.
function openTabs(root) {
  const allergens = openRecipeAllergens(root);
  const recipeForm = openRecipeForm(root, allergens);
  const recipeList = openRecipeList(root, recipeForm);
  const qcList = openQcList(root);
  const qcForm = openQcForm(root, qcList);
  return { allergens, recipeForm, recipeList, qcList, qcForm, productionRun: openProductionRun(root),
    history: openProductionHistory(root, qcForm), warehouse: openProductionWarehouse(root, qcForm) };
}

async function openOwnFoods(root) {
  const tabs = openTabs(root);
  const find = within(root);
  document.getElementById("page_title").textContent = window.t("nav-own-foods");
  document.getElementById("head_page_title").textContent = `QUORBEL | Tracciabilità Alimentare | ${PAGE_TITLE}`;
  for (const field of root.querySelectorAll(".sectionContainer .no-decimals")) removeDotFromNumberField(field);
  // Own production needs the owner company, the maker of every own lot; its
  // business category picks the process parameters the recipe form shows.
  try {
    await FunctionManager.init();
  } catch {
    showError("ownfood-load-company-error");
    return;
  }
  FunctionManager.loadFields();
  tabs.recipeForm.resetRecipeForm();
  if (!FunctionManager.company) {
    message.loadMessage(window.t("ownfood-enter-company-config"), message.bkOrange, true, 30000);
    return;
  }
  const loadAllData = () => loadEverything(tabs);
  await loadSystemData(tabs, find);
  await loadAllData();
  await tabs.qcForm.loadQcData();
  tabs.qcList.onEditControl(tabs.qcForm.editControl);
  const shown = [tabs.recipeForm.recipeFormTab, tabs.recipeList.recipeListTab, tabs.productionRun.productionTab,
    tabs.history.historyTab, tabs.qcForm.qcFormTab, tabs.qcList.qcListTab, tabs.warehouse.warehouseTab];
  wireTabs(shown, HEADING_FROM_TAB, root);
  for (const tab of shown) tab.wire(loadAllData);
  find("defaultOpen").click();
}

// The lists the forms offer, filled into the elements `find` gives.
async function loadSystemData(tabs, find) {
  try {
    const [units, allergens, storageUnits] = await Promise.all([invoke("get_units_of_measure"),
      invoke("get_allergens"), invoke("get_storage_units")]);
    setUnits(find, units);
    tabs.allergens.setAllergenSuggestions(allergens);
    setStorageUnits(find, storageUnits);
  } catch {
    showError("ownfood-load-system-error");
  }
  try {
    setProcessLookups(find, await invoke("get_recipe_process_lookups"));
  } catch (error) {
    console.error("Errore caricamento parametri di processo:", error);
  }
}

// Everything a recipe save, a production or a deletion changes.
async function loadEverything(tabs) {
  try {
    const recipes = await invoke("get_recipes");
    tabs.productionRun.setRecipes(recipes);
    tabs.recipeList.setRecipeList(recipes);
  } catch {
    showError("ownfood-load-data-error");
  }
  await Promise.all([tabs.recipeForm.reloadIngredients(), tabs.history.loadHistory(), tabs.warehouse.loadWarehouse()]);
}
