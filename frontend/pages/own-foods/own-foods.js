// The own-production page. It hosts the quality-control tabs: the form that
// records or edits a control of produced lots, and the list of controls.
import { wireTabs } from "../../scripts/page-tabs.js";
import { loadQcData, qcFormTab, setFoodChoices } from "./qc-form.js";
import { qcListTab } from "./qc-list.js";

const PAGE_TITLE = "ALIMENTI INTERNI";
const TABS = [qcFormTab, qcListTab];

export async function init() {
  document.getElementById("page_title").textContent = PAGE_TITLE;
  document.getElementById("head_page_title").textContent = `QUORBEL | Tracciabilità Alimentare | ${PAGE_TITLE}`;
  // Own production needs the owner company, the maker of every own lot.
  const owner = await invoke("get_owner_company_data");
  if (!owner) return;
  await loadProductionWarehouse();
  await loadQcData();
  wireTabs(TABS);
  for (const tab of TABS) tab.wire();
  document.querySelector(".sectionContainer .tab .tablinks").click();
}

async function loadProductionWarehouse() {
  try {
    setFoodChoices(await invoke("get_production_warehouse"));
  } catch (error) {
    console.error("Errore caricamento magazzino produzione:", error);
  }
}
