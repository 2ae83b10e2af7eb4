// The own-production page: the production history and warehouse, and the
// quality-control tabs (the form that records or edits a control of produced
// lots, and the list of controls).
import { wireTabs } from "../../scripts/page-tabs.js";
import { historyTab, loadHistory } from "./production-history.js";
import { loadWarehouse, warehouseTab } from "./production-warehouse.js";
import { loadQcData, qcFormTab } from "./qc-form.js";
import { qcListTab } from "./qc-list.js";

const PAGE_TITLE = "PRODUZIONE INTERNA";
const TABS = [historyTab, qcFormTab, qcListTab, warehouseTab];

export async function init() {
  document.getElementById("page_title").textContent = "ALIMENTI INTERNI";
  document.getElementById("head_page_title").textContent = `QUORBEL | Tracciabilità Alimentare | ${PAGE_TITLE}`;
  // Own production needs the owner company, the maker of every own lot.
  const owner = await invoke("get_owner_company_data");
  if (!owner) {
    message.loadMessage(window.t("ownfood-enter-company-config"), message.bkOrange, true, 30000);
    return;
  }
  await Promise.all([loadHistory(), loadWarehouse()]);
  await loadQcData();
  wireTabs(TABS);
  for (const tab of TABS) tab.wire();
  document.getElementById("defaultOpen").click();
}
