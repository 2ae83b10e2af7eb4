// The own-production page: the production run, its history and warehouse, and the
// quality-control tabs (the form that records or edits a control of produced
// lots, and the list of controls).
import { wireTabs } from "../../scripts/page-tabs.js";
import { historyTab, loadHistory } from "./production-history.js";
import { productionTab, setRecipes, setStorageUnits } from "./production-run.js";
import { loadWarehouse, warehouseTab } from "./production-warehouse.js";
import { loadQcData, qcFormTab } from "./qc-form.js";
import { qcListTab } from "./qc-list.js";

const PAGE_TITLE = "PRODUZIONE INTERNA";
const TABS = [productionTab, historyTab, qcFormTab, qcListTab, warehouseTab];

export async function init() {
  document.getElementById("page_title").textContent = "ALIMENTI INTERNI";
  document.getElementById("head_page_title").textContent = `QUORBEL | Tracciabilità Alimentare | ${PAGE_TITLE}`;
  // Own production needs the owner company, the maker of every own lot.
  const owner = await invoke("get_owner_company_data");
  if (!owner) {
    message.loadMessage(window.t("ownfood-enter-company-config"), message.bkOrange, true, 30000);
    return;
  }
  await loadSystemData();
  await loadAllData();
  await loadQcData();
  wireTabs(TABS);
  for (const tab of TABS) tab.wire(loadAllData);
  document.getElementById("defaultOpen").click();
}

async function loadSystemData() {
  try {
    setStorageUnits(await invoke("get_storage_units"));
  } catch (error) {
    message.loadMessage(window.t("ownfood-load-system-error"), message.bkRed);
  }
}

// Everything a recipe save, a production or a deletion changes.
async function loadAllData() {
  try {
    setRecipes(await invoke("get_recipes"));
  } catch (error) {
    message.loadMessage(window.t("ownfood-load-data-error"), message.bkRed);
  }
  await Promise.all([loadHistory(), loadWarehouse()]);
}
