// The assets page: departments, equipment, storage types, storage units,
// their maintenance and their sanitization, one module a tab. Every change
// goes through a desktop command; the page keeps the last answer of each list
// and the edit id of each form.
import { invoke } from "../../scripts/bridge.js";
import { formOn } from "../../scripts/asset-forms.js";
import { HEADING_FROM_TAB, wireTabs } from "../../scripts/page-tabs.js";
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
function openTabs(state, form) {
  const choices = openSharedChoices({ state, form });
  const issueRows = openSanitizationIssues({ state, form });
  const tabs = {
    departments: openDepartmentsTab({ state, form }),
    equipment: openEquipmentTab({ state, form }),
    storageTypes: openStorageTypesTab({ state, form }),
    storageUnits: openStorageUnitsTab({ state, form }),
    maintenancePlans: openMaintenancePlansTab({ state, form, choices }),
    maintenanceLog: openMaintenanceLogTab({ state, form, choices }),
    sanitizationPlans: openSanitizationPlansTab({ state, form, choices }),
    sanitizationLog: openSanitizationLogTab({ state, form, choices, issueRows }),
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

export const init = pageInit(async (root) => {
  const state = newAssetsState();
  const form = formOn(root);
  const tabs = openTabs(state, form);
  state.logged_user = await invoke("get_logged_user");
  wireControls(root, tabs.all);
  for (const stage of tabs.loadStages) await Promise.all(stage.map((load) => load()));
  document.getElementById("page_title").textContent = form.own("page_title_hidden").textContent;
});

function wireControls(root, tabs) {
  wireTabs(tabs, HEADING_FROM_TAB, root);
  for (const tab of tabs) tab.wire();
}
