// The assets page: departments, equipment, storage types, storage units,
// their maintenance and their sanitization, one module a tab. Every change
// goes through a desktop command; the page keeps the last answer of each list
// and the edit id of each form.
import { invoke } from "../../scripts/bridge.js";
import { wireTabs } from "../../scripts/page-tabs.js";
import { openDepartmentsTab } from "./departments.js";
import { openEquipmentTab } from "./equipment.js";
import { openMaintenanceLogTab } from "./maintenance-log.js";
import { openMaintenancePlansTab } from "./maintenance-plans.js";
import { openSanitizationIssues } from "./sanitization-issues.js";
import { openSanitizationLogTab } from "./sanitization-log.js";
import { openSanitizationPlansTab } from "./sanitization-plans.js";
import { openSharedChoices } from "./shared-choices.js";
import { openStorageTypesTab } from "./storage-types.js";
import { openStorageUnitsTab } from "./storage-units.js";
import { pageInit } from "../../scripts/page-visit.js";

// The page's lists and the id of the record on each form (0 for a new one),
// new for each opening.
function newAssetsState() {
  return {
    departments: [],
    equipment: [],
    storageTypes: [],
    devices: [],
    users: [],
    maintenancePlans: [],
    sanitizationPlans: [],
    issueTypes: [],
    logged_user: null,
    editDepartmentId: 0,
    editEquipmentId: 0,
    editStorageTypeId: 0,
    device_edit_id: 0,
    editMaintPlanId: 0,
    editMaintLogId: 0,
    editSanPlanId: 0,
    editSanLogId: 0,
  };
}

// Each tab: its `section` (the tab's data-divToShow), the field that takes
// the focus when it opens, `wire()` once a visit, `load()` of its list, and
// optionally `onOpen()`.
function openTabs(state) {
  const choices = openSharedChoices({ state });
  const issueRows = openSanitizationIssues({ state });
  const tabs = {
    departments: openDepartmentsTab({ state }),
    equipment: openEquipmentTab({ state }),
    storageTypes: openStorageTypesTab({ state }),
    storageUnits: openStorageUnitsTab({ state }),
    maintenancePlans: openMaintenancePlansTab({ state, choices }),
    maintenanceLog: openMaintenanceLogTab({ state, choices }),
    sanitizationPlans: openSanitizationPlansTab({ state, choices }),
    sanitizationLog: openSanitizationLogTab({ state, choices, issueRows }),
  };
  // The lists load in these stages, each stage's loads side by side.
  const loadStages = [
    [tabs.departments.load, tabs.equipment.load, tabs.storageTypes.load, choices.loadUsers,
      tabs.sanitizationLog.loadIssueTypes],
    [tabs.storageUnits.load],
    [tabs.maintenancePlans.load, tabs.maintenanceLog.load, tabs.sanitizationPlans.load, tabs.sanitizationLog.load],
  ];
  return { all: Object.values(tabs), loadStages };
}

export const init = pageInit(async () => {
  const state = newAssetsState();
  const tabs = openTabs(state);
  state.logged_user = await invoke("get_logged_user");
  wireControls(tabs.all);
  for (const stage of tabs.loadStages) await Promise.all(stage.map((load) => load()));
  document.getElementById("page_title").textContent = document.getElementById("page_title_hidden").textContent;
});

function wireControls(tabs) {
  wireTabs(tabs);
  for (const tab of tabs) tab.wire();
}
