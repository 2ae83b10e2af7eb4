// The assets page: departments, equipment, storage types, storage units,
// their maintenance and their sanitization, one module a tab. Every change
// goes through a desktop command; the page keeps the last answer of each list
// and the edit id of each form (asset-forms.js).
import { invoke } from "../../scripts/bridge.js";
import { wireTabs } from "../../scripts/page-tabs.js";
import { resetState, state } from "./asset-forms.js";
import { departmentsTab } from "./departments.js";
import { equipmentTab } from "./equipment.js";
import { maintenanceLogTab } from "./maintenance-log.js";
import { maintenancePlansTab } from "./maintenance-plans.js";
import { sanitizationLogTab } from "./sanitization-log.js";
import { sanitizationPlansTab } from "./sanitization-plans.js";
import { loadUsers } from "./shared-choices.js";
import { storageTypesTab } from "./storage-types.js";
import { storageUnitsTab } from "./storage-units.js";

// Each tab module: its `section` (the tab's data-divToShow), the field that
// takes the focus when it opens, `wire()` once a visit, `load()` of its list,
// and optionally `onOpen()`.
const TABS = [departmentsTab, equipmentTab, storageTypesTab, storageUnitsTab, maintenancePlansTab, maintenanceLogTab,
  sanitizationPlansTab, sanitizationLogTab];

// The lists load in these stages, each stage's loads side by side.
const LOAD_STAGES = [
  [departmentsTab.load, equipmentTab.load, storageTypesTab.load, loadUsers, sanitizationLogTab.loadIssueTypes],
  [storageUnitsTab.load],
  [maintenancePlansTab.load, maintenanceLogTab.load, sanitizationPlansTab.load, sanitizationLogTab.load],
];

export async function init() {
  resetState();
  state.logged_user = await invoke("get_logged_user");
  wireControls();
  for (const stage of LOAD_STAGES) await Promise.all(stage.map((load) => load()));
  document.getElementById("page_title").textContent = document.getElementById("page_title_hidden").textContent;
}

function wireControls() {
  wireTabs(TABS);
  for (const tab of TABS) tab.wire();
}
