// The assets page: departments, equipment, storage types, storage units and
// their maintenance. Every change goes through a desktop command; the page
// keeps the last answer of each list and the edit id of each form.

const PAGE_TITLE = "REPARTI, ATTREZZATURE E CONSERVAZIONE";
const ADD = "AGGIUNGI";
const UPDATE = "AGGIORNA";
const SAVE = "SALVA";

const EQUIPMENT_TYPES = [
  ["oven", "Forno"],
  ["mixer", "Impastatrice"],
  ["slicer", "Affettatrice"],
  ["grinder", "Macinatore"],
  ["cooker", "Cottore"],
  ["fryer", "Friggitrice"],
  ["packaging", "Confezionatrice"],
  ["scale", "Bilancia"],
  ["other", "Altro"],
];

const MAINTENANCE_TYPES = [
  ["preventive", "Preventiva"],
  ["corrective", "Correttiva"],
  ["calibration", "Taratura"],
  ["verification", "Verifica"],
  ["extraordinary", "Straordinaria"],
];

// Where each tab puts the focus when it is opened.
const FOCUS_OF_SECTION = {
  departments: "departmentCode",
  equipment: "equipmentCode",
  "storage-types": "storageTypeName",
  storage: "deviceIdentifier",
  maintenance: "maintTargetType",
  "maintenance-log": "logPerformedAt",
};

// Kept while the program runs; emptied each time the page opens.
const state = {};

function resetState() {
  Object.assign(state, {
    departments: [],
    equipment: [],
    storageTypes: [],
    devices: [],
    users: [],
    maintenancePlans: [],
    maintenanceLogs: [],
    logged_user: null,
    editDepartmentId: 0,
    editEquipmentId: 0,
    editStorageTypeId: 0,
    device_edit_id: 0,
    editMaintPlanId: 0,
    editMaintLogId: 0,
  });
}

export async function init() {
  resetState();
  state.logged_user = await invoke("get_logged_user");
  wireControls();
  await Promise.all([loadDepartments(), loadEquipment(), loadStorageTypes(), loadUsers()]);
  await loadDevices();
  await Promise.all([loadMaintenancePlans(), loadMaintenanceLogs()]);
  document.getElementById("page_title").textContent = PAGE_TITLE;
}

// ---- Shared helpers ----

function el(id) {
  return document.getElementById(id);
}

function trimmed(id) {
  return el(id).value.trim();
}

// An optional text: trimmed, or null when left empty.
function optionalText(id) {
  const value = trimmed(id);
  return value === "" ? null : value;
}

function optionalNumber(id) {
  const value = el(id).value.trim();
  return value === "" ? null : Number(value);
}

function optionalId(id) {
  const value = el(id).value;
  return value === "" ? null : Number(value);
}

function isActive(row) {
  return Number(row.active) !== 0;
}

function labelOf(pairs, code) {
  const found = pairs.find(([value]) => value === code);
  return found ? found[1] : code;
}

function shown(value) {
  return value === null || value === undefined ? "" : String(value);
}

function userName(user) {
  const name = `${shown(user.first_name)} ${shown(user.last_name)}`.trim();
  return name === "" ? shown(user.nick_name) : name;
}

function fillOptions(select, entries, emptyLabel) {
  const options = [];
  if (emptyLabel !== undefined) options.push(new Option(emptyLabel, ""));
  for (const [value, text] of entries) options.push(new Option(text, String(value)));
  select.replaceChildren(...options);
}

// Chooses the option of `value`, or the empty first option when the list
// no longer holds it (a deactivated department or equipment item).
function choose(select, value) {
  select.value = shown(value);
  if (select.selectedIndex === -1) select.selectedIndex = 0;
}

function textCell(text, className) {
  const cell = document.createElement("td");
  cell.textContent = shown(text);
  if (className) cell.className = className;
  return cell;
}

function iconCell(icon, title, action) {
  const cell = document.createElement("td");
  cell.className = "icon-cell not-print";
  const glyph = document.createElement("span");
  glyph.className = `fontAwesome ${icon}`;
  glyph.title = title;
  cell.append(glyph);
  cell.addEventListener("click", action);
  return cell;
}

// Rows in the order the command answered, each ending with delete and edit.
function fillTable(bodyId, rows, cellsOf, onDelete, onEdit) {
  el(bodyId).replaceChildren(
    ...rows.map((row) => {
      const line = document.createElement("tr");
      line.append(...cellsOf(row), iconCell("fa-trash", "DELETE", () => onDelete(row)),
        iconCell("fa-edit", "EDIT", () => onEdit(row)));
      return line;
    }),
  );
}

function showError(error) {
  message.loadMessage(window.t("msg-error", { msg: errorText(error) }), message.bkRed);
}

// The first failing check is shown in red, with its field marked.
function firstFailure(checks) {
  const failed = checks.find(([fails]) => fails);
  if (!failed) return false;
  const [, key, field] = failed;
  message.loadMessage(window.t(key), message.bkRed);
  if (field) field_alert(el(field));
  return true;
}

// Checks, the question, then the command; on success the green message and
// whatever the section does afterwards.
async function saveWith({ checks, question, send, successText, done }) {
  if (firstFailure(checks)) return;
  if (!(await askDialog(window.t(question), "Quorbel"))) return;
  let answer;
  try {
    answer = await send();
  } catch (error) {
    showError(error);
    return;
  }
  message.loadMessage(successText(answer), message.bkGreen);
  done();
}

async function deleteWith({ question, title, send, successKey, reload }) {
  if (!(await askDialog(question, title))) return;
  try {
    await send();
  } catch (error) {
    showError(error);
    return;
  }
  message.loadMessage(window.t(successKey), message.bkGreen);
  reload();
}

function setEditMode(editKey, id, buttonId, focusId) {
  state[editKey] = id;
  el(buttonId).textContent = UPDATE;
  el(focusId).focus();
}

function setAddMode(editKey, buttonId, label, focusId) {
  state[editKey] = 0;
  el(buttonId).textContent = label;
  el(focusId).focus();
}

function clearFields(ids) {
  for (const id of ids) el(id).value = "";
}

function byId(list, id) {
  return list.find((row) => row.id === id);
}

// ---- Tabs and wiring ----

function tabButtons() {
  return Array.from(document.querySelectorAll(".sectionContainer .tab .tablinks"));
}

function openTab(clicked) {
  for (const button of tabButtons()) {
    el(button.getAttribute("data-divToShow")).style.display = "none";
    button.classList.add("inactive");
  }
  clicked.classList.remove("inactive");
  const section = clicked.getAttribute("data-divToShow");
  el(section).style.display = "block";
  document.getElementById("page_title").textContent = clicked.textContent.trim();
  if (section === "maintenance") rebuildTargets("maint");
  if (section === "maintenance-log") rebuildTargets("log");
  const focus = FOCUS_OF_SECTION[section];
  if (focus) el(focus).focus();
}

function wireControls() {
  for (const button of tabButtons()) button.addEventListener("click", () => openTab(button));
  fillOptions(el("equipmentType"), EQUIPMENT_TYPES);
  fillOptions(el("maintType"), MAINTENANCE_TYPES);
  fillOptions(el("logType"), MAINTENANCE_TYPES);
  el("departmentSaveButton").addEventListener("click", saveDepartment);
  el("equipmentSaveButton").addEventListener("click", saveEquipment);
  el("storageTypeSaveButton").addEventListener("click", saveStorageType);
  el("deviceSaveButton").addEventListener("click", saveDevice);
  el("maintPlanSaveButton").addEventListener("click", saveMaintenancePlan);
  el("maintLogSaveButton").addEventListener("click", saveMaintenanceLog);
  el("maintTargetType").addEventListener("change", () => rebuildTargets("maint"));
  el("logTargetType").addEventListener("change", () => rebuildTargets("log"));
  removeDotFromNumberField(el("storageStorageTempMin"));
  removeDotFromNumberField(el("storageStorageTempMax"));
}

// ---- Loads ----

async function loadDepartments() {
  state.departments = await invoke("get_departments");
  fillTable("departmentsTableBody", state.departments, (row) => [
    textCell(row.code),
    textCell(row.name),
    textCell(row.description),
    textCell(isActive(row) ? "Sì" : "No", "centered"),
  ], deleteDepartment, editDepartment);
  const active = state.departments.filter(isActive).map((row) => [row.id, row.name]);
  fillOptions(el("equipmentDepartment"), active, "—");
}

async function loadEquipment() {
  state.equipment = await invoke("get_equipment");
  fillTable("equipmentTableBody", state.equipment, (row) => [
    textCell(row.code),
    textCell(row.name),
    textCell(labelOf(EQUIPMENT_TYPES, row.equipment_type)),
    textCell(row.department_name),
    textCell(row.brand),
    textCell(row.model),
    textCell(row.serial_number),
    textCell(row.location),
    textCell(isActive(row) ? "Sì" : "No", "centered"),
  ], deleteEquipment, editEquipment);
}

async function loadStorageTypes() {
  state.storageTypes = await invoke("get_all_storage_types");
  fillTable("storageTypesTableBody", state.storageTypes, (row) => [textCell(row.name)], deleteStorageType,
    editStorageType);
  el("storageTypesContainer").replaceChildren(
    ...state.storageTypes.map((type) => {
      const label = document.createElement("label");
      const box = document.createElement("input");
      box.type = "checkbox";
      box.value = String(type.id);
      label.append(box, document.createTextNode(" " + type.name));
      return label;
    }),
  );
}

async function loadUsers() {
  state.users = await invoke("get_users");
  const entries = state.users.map((user) => [user.id, userName(user)]);
  fillOptions(el("maintResponsible"), entries, "—");
  fillOptions(el("logPerformedBy"), entries, "—");
}

async function loadDevices() {
  state.devices = await invoke("get_storage_units");
  fillTable("devicesTableBody", state.devices, (row) => [
    textCell(row.code),
    textCell(row.name),
    textCell(row.storage_types.map((type) => type.name).join(", ")),
    textCell(row.room_location),
    textCell(formatNumberIT(row.min_temperature), "number-cell"),
    textCell(formatNumberIT(row.max_temperature), "number-cell"),
  ], deleteDevice, editDevice);
}

function maintenanceReference(row) {
  if (row.equipment_name) return "Attrezz.: " + row.equipment_name;
  if (row.storage_name) return "Conserv.: " + row.storage_name;
  return "";
}

async function loadMaintenancePlans() {
  state.maintenancePlans = await invoke("get_maintenance_plans");
  fillTable("maintenancePlansTableBody", state.maintenancePlans, (row) => [
    textCell(maintenanceReference(row)),
    textCell(labelOf(MAINTENANCE_TYPES, row.maintenance_type)),
    textCell(row.interval_days),
    textCell(row.responsible_name),
    textCell(row.notes),
    textCell(isActive(row) ? "Sì" : "No", "centered"),
  ], deleteMaintenancePlan, editMaintenancePlan);
}

async function loadMaintenanceLogs() {
  state.maintenanceLogs = await invoke("get_maintenance_logs");
  fillTable("maintenanceLogsTableBody", state.maintenanceLogs, (row) => [
    textCell(maintenanceReference(row)),
    textCell(labelOf(MAINTENANCE_TYPES, row.maintenance_type)),
    textCell(row.description),
    textCell(row.performed_by_name),
    textCell(row.performed_at),
    textCell(formatNumberIT(row.cost), "number-cell"),
  ], deleteMaintenanceLog, editMaintenanceLog);
}

// A reload after a change is not waited for; its failure is only logged.
function reload(load) {
  load().catch((error) => console.error("Errore ricaricamento elenco:", error));
}

// ---- Departments ----

function resetDepartmentForm() {
  clearFields(["departmentCode", "departmentName", "departmentDescription"]);
  setAddMode("editDepartmentId", "departmentSaveButton", ADD, "departmentCode");
}

function saveDepartment() {
  const code = trimmed("departmentCode");
  const name = trimmed("departmentName");
  const department = { code, name, description: optionalText("departmentDescription") };
  const editing = state.editDepartmentId;
  return saveWith({
    checks: [
      [code.length < 2, "msg-code-min-2", "departmentCode"],
      [name.length < 2, "msg-denominazione-min-2", "departmentName"],
    ],
    question: "assets-ask-save-department",
    send: () => (editing === 0
      ? invoke("create_department", { department })
      : invoke("update_department", { department: { id: editing, ...department, active: 1 } })),
    successText: () => window.t("assets-department-saved"),
    done: () => {
      resetDepartmentForm();
      reload(loadDepartments);
    },
  });
}

function editDepartment(row) {
  const department = byId(state.departments, row.id);
  el("departmentCode").value = shown(department.code);
  el("departmentName").value = shown(department.name);
  el("departmentDescription").value = shown(department.description);
  setEditMode("editDepartmentId", department.id, "departmentSaveButton", "departmentCode");
}

function deleteDepartment(row) {
  return deleteWith({
    question: window.t("assets-ask-delete-department", { name: row.name }),
    title: "Quorbel | Reparti",
    send: () => invoke("delete_department", { departmentId: row.id }),
    successKey: "assets-department-deleted",
    reload: () => reload(loadDepartments),
  });
}

// ---- Equipment ----

const EQUIPMENT_TEXT_FIELDS = ["equipmentCode", "equipmentName", "equipmentBrand", "equipmentModel", "equipmentSerial",
  "equipmentLocation", "equipmentPurchaseDate", "equipmentMaintenance", "equipmentNotes"];

function resetEquipmentForm() {
  clearFields(EQUIPMENT_TEXT_FIELDS);
  el("equipmentType").value = "oven";
  el("equipmentDepartment").value = "";
  setAddMode("editEquipmentId", "equipmentSaveButton", ADD, "equipmentCode");
}

function equipmentOfForm() {
  return {
    code: trimmed("equipmentCode"),
    name: trimmed("equipmentName"),
    equipment_type: el("equipmentType").value,
    department_id: optionalId("equipmentDepartment"),
    brand: optionalText("equipmentBrand"),
    model: optionalText("equipmentModel"),
    serial_number: optionalText("equipmentSerial"),
    location: optionalText("equipmentLocation"),
    purchase_date: optionalText("equipmentPurchaseDate"),
    maintenance_interval_days: optionalNumber("equipmentMaintenance"),
    notes: optionalText("equipmentNotes"),
  };
}

function saveEquipment() {
  const equipment = equipmentOfForm();
  const editing = state.editEquipmentId;
  return saveWith({
    checks: [
      [equipment.code.length < 2, "msg-code-min-2", "equipmentCode"],
      [equipment.name.length < 2, "msg-denominazione-min-2", "equipmentName"],
    ],
    question: "assets-ask-save-equipment",
    send: () => (editing === 0
      ? invoke("create_equipment", { equipment })
      : invoke("update_equipment", { equipment: { id: editing, ...equipment, active: 1 } })),
    successText: () => window.t("assets-equipment-saved"),
    done: () => {
      resetEquipmentForm();
      reload(loadEquipment);
    },
  });
}

function editEquipment(row) {
  const item = byId(state.equipment, row.id);
  el("equipmentCode").value = shown(item.code);
  el("equipmentName").value = shown(item.name);
  el("equipmentType").value = item.equipment_type;
  choose(el("equipmentDepartment"), item.department_id);
  el("equipmentBrand").value = shown(item.brand);
  el("equipmentModel").value = shown(item.model);
  el("equipmentSerial").value = shown(item.serial_number);
  el("equipmentLocation").value = shown(item.location);
  el("equipmentPurchaseDate").value = shown(item.purchase_date);
  el("equipmentMaintenance").value = item.maintenance_interval_days ? String(item.maintenance_interval_days) : "";
  el("equipmentNotes").value = shown(item.notes);
  setEditMode("editEquipmentId", item.id, "equipmentSaveButton", "equipmentCode");
}

function deleteEquipment(row) {
  return deleteWith({
    question: window.t("assets-ask-delete-equipment", { name: row.name }),
    title: "Quorbel | Attrezzature",
    send: () => invoke("delete_equipment", { equipmentId: row.id }),
    successKey: "assets-equipment-deleted",
    reload: () => reload(loadEquipment),
  });
}

// ---- Storage types ----

function resetStorageTypeForm() {
  clearFields(["storageTypeName"]);
  setAddMode("editStorageTypeId", "storageTypeSaveButton", ADD, "storageTypeName");
}

function saveStorageType() {
  const name = trimmed("storageTypeName");
  const editing = state.editStorageTypeId;
  return saveWith({
    checks: [[name.length < 2, "msg-denominazione-min-2", "storageTypeName"]],
    question: "assets-ask-save-type",
    send: () => (editing === 0
      ? invoke("create_storage_type", { data: { name } })
      : invoke("update_storage_type", { data: { id: editing, name } })),
    successText: () => window.t("assets-type-saved"),
    done: () => {
      resetStorageTypeForm();
      reload(loadStorageTypes);
    },
  });
}

function editStorageType(row) {
  const type = byId(state.storageTypes, row.id);
  el("storageTypeName").value = shown(type.name);
  setEditMode("editStorageTypeId", type.id, "storageTypeSaveButton", "storageTypeName");
}

function deleteStorageType(row) {
  return deleteWith({
    question: window.t("assets-ask-delete-type", { name: row.name }),
    title: "Quorbel | Storage Types",
    send: () => invoke("delete_storage_type", { id: row.id }),
    successKey: "assets-type-deleted",
    reload: () => reload(loadStorageTypes),
  });
}

// ---- Storage units ----

function typeBoxes() {
  return Array.from(el("storageTypesContainer").querySelectorAll("input[type=checkbox]"));
}

// The field shows a decimal comma; an empty or unreadable field counts as 0.
function temperatureOf(id) {
  const number = Number(el(id).value.replace(",", "."));
  return el(id).value.trim() === "" || Number.isNaN(number) ? 0 : number;
}

function temperatureText(value) {
  return String(value).replace(".", ",");
}

function resetDeviceForm() {
  clearFields(["deviceIdentifier", "deviceName", "devicePosition", "storageStorageTempMin", "storageStorageTempMax"]);
  for (const box of typeBoxes()) box.checked = false;
  setAddMode("device_edit_id", "deviceSaveButton", ADD, "deviceIdentifier");
}

function saveDevice() {
  const data = {
    id: state.device_edit_id,
    code: trimmed("deviceIdentifier"),
    name: trimmed("deviceName"),
    room_location: trimmed("devicePosition"),
    min_temperature: temperatureOf("storageStorageTempMin"),
    max_temperature: temperatureOf("storageStorageTempMax"),
    storage_types: typeBoxes().filter((box) => box.checked).map((box) => Number(box.value)),
    created_by: state.logged_user.id,
  };
  return saveWith({
    checks: [
      [data.code.length < 3, "assets-identifier-min-3", "deviceIdentifier"],
      [data.name.length < 3, "assets-denomination-min-3", "deviceName"],
      [data.storage_types.length === 0, "assets-select-device-type"],
    ],
    question: "assets-ask-save-device",
    send: () => invoke("save_storage_unit", { data }),
    successText: (answer) => answer,
    done: () => {
      resetDeviceForm();
      reload(loadDevices);
    },
  });
}

function editDevice(row) {
  const device = byId(state.devices, row.id);
  el("deviceIdentifier").value = shown(device.code);
  el("deviceName").value = shown(device.name);
  el("devicePosition").value = shown(device.room_location);
  el("storageStorageTempMin").value = device.min_temperature ? temperatureText(device.min_temperature) : "";
  el("storageStorageTempMax").value = device.max_temperature ? temperatureText(device.max_temperature) : "0";
  const ticked = new Set(device.storage_types.map((type) => String(type.id)));
  for (const box of typeBoxes()) box.checked = ticked.has(box.value);
  setEditMode("device_edit_id", device.id, "deviceSaveButton", "deviceIdentifier");
}

function deleteDevice(row) {
  return deleteWith({
    question: window.t("assets-ask-delete-device", { name: row.name }),
    title: "Quorbel | Conservazione",
    send: () => invoke("delete_storage_unit", { id: row.id }),
    successKey: "assets-device-removed",
    reload: () => reload(loadDevices),
  });
}

// ---- Maintenance targets ----

// Rebuilds both target selects of a form ("maint" or "log"), so that neither
// has a choice, and shows only the one of the chosen kind.
function rebuildTargets(prefix) {
  const equipment = state.equipment.filter(isActive).map((row) => [row.id, row.name]);
  const devices = state.devices.map((row) => [row.id, row.name]);
  fillOptions(el(prefix + "Equipment"), equipment, "—");
  fillOptions(el(prefix + "Storage"), devices, "—");
  const kind = el(prefix + "TargetType").value;
  const section = el(prefix === "maint" ? "maintenance" : "maintenance-log");
  for (const field of section.querySelectorAll("[data-target]")) {
    field.style.display = field.getAttribute("data-target") === kind ? "" : "none";
  }
}

// The chosen target as the two ids a plan or a log carries.
function targetOf(prefix) {
  const kind = el(prefix + "TargetType").value;
  return {
    equipment_id: kind === "equipment" ? optionalId(prefix + "Equipment") : null,
    storage_unit_id: kind === "storage" ? optionalId(prefix + "Storage") : null,
  };
}

function hasTarget(target) {
  return target.equipment_id !== null || target.storage_unit_id !== null;
}

function showTarget(prefix, row) {
  el(prefix + "TargetType").value = row.equipment_id !== null && row.equipment_id !== undefined ? "equipment" : "storage";
  rebuildTargets(prefix);
  choose(el(prefix + "Equipment"), row.equipment_id);
  choose(el(prefix + "Storage"), row.storage_unit_id);
}

function resetTargetFields(prefix) {
  el(prefix + "TargetType").value = "equipment";
  rebuildTargets(prefix);
  el(prefix + "Type").value = "preventive";
}

// ---- Maintenance plans ----

function resetMaintenancePlanForm() {
  resetTargetFields("maint");
  clearFields(["maintIntervalDays", "maintNotes"]);
  el("maintResponsible").value = "";
  setAddMode("editMaintPlanId", "maintPlanSaveButton", ADD, "maintTargetType");
}

function saveMaintenancePlan() {
  const target = targetOf("maint");
  const interval = el("maintIntervalDays").value.trim();
  const plan = {
    ...target,
    maintenance_type: el("maintType").value,
    interval_days: Number(interval),
    description: null,
    responsible_user_id: optionalId("maintResponsible"),
    notes: optionalText("maintNotes"),
  };
  const editing = state.editMaintPlanId;
  return saveWith({
    checks: [
      [!hasTarget(target), "assets-select-equipment-storage"],
      [interval === "" || !(Number(interval) > 0), "assets-interval-days-invalid", "maintIntervalDays"],
    ],
    question: "assets-ask-save-maint-plan",
    send: () => (editing === 0
      ? invoke("create_maintenance_plan", { plan })
      : invoke("update_maintenance_plan", { plan: { id: editing, ...plan, active: 1 } })),
    successText: () => window.t("assets-maint-plan-saved"),
    done: () => {
      resetMaintenancePlanForm();
      reload(loadMaintenancePlans);
    },
  });
}

function editMaintenancePlan(row) {
  const plan = byId(state.maintenancePlans, row.id);
  showTarget("maint", plan);
  el("maintType").value = plan.maintenance_type;
  el("maintIntervalDays").value = shown(plan.interval_days);
  choose(el("maintResponsible"), plan.responsible_user_id);
  el("maintNotes").value = shown(plan.notes);
  setEditMode("editMaintPlanId", plan.id, "maintPlanSaveButton", "maintTargetType");
}

function deleteMaintenancePlan(row) {
  return deleteWith({
    question: window.t("assets-ask-delete-maint-plan"),
    title: "Quorbel | Manutenzioni",
    send: () => invoke("delete_maintenance_plan", { planId: row.id }),
    successKey: "assets-plan-deleted",
    reload: () => reload(loadMaintenancePlans),
  });
}

// ---- Maintenance log ----

function resetMaintenanceLogForm() {
  resetTargetFields("log");
  clearFields(["logPerformedAt", "logCost", "logDescription", "logPartsReplaced", "logNotes"]);
  el("logPerformedBy").value = "";
  setAddMode("editMaintLogId", "maintLogSaveButton", SAVE, "logPerformedAt");
}

function saveMaintenanceLog() {
  const target = targetOf("log");
  const log = {
    ...target,
    maintenance_type: el("logType").value,
    description: trimmed("logDescription"),
    performed_by: optionalId("logPerformedBy"),
    performed_at: el("logPerformedAt").value,
    scheduled_date: null,
    next_due_date: null,
    cost: optionalNumber("logCost"),
    parts_replaced: optionalText("logPartsReplaced"),
    notes: optionalText("logNotes"),
  };
  const editing = state.editMaintLogId;
  return saveWith({
    checks: [
      [!hasTarget(target), "assets-select-equipment-storage"],
      [log.description.length < 2, "assets-description-min-2", "logDescription"],
      [log.performed_at === "", "assets-exec-date", "logPerformedAt"],
    ],
    question: "assets-ask-save-maint-entry",
    send: () => (editing === 0
      ? invoke("create_maintenance_log", { log })
      : invoke("update_maintenance_log", { log: { id: editing, ...log } })),
    successText: () => window.t("assets-maint-entry-saved"),
    done: () => {
      resetMaintenanceLogForm();
      reload(loadMaintenanceLogs);
    },
  });
}

function editMaintenanceLog(row) {
  const log = byId(state.maintenanceLogs, row.id);
  showTarget("log", log);
  el("logType").value = log.maintenance_type;
  choose(el("logPerformedBy"), log.performed_by);
  el("logPerformedAt").value = shown(log.performed_at);
  el("logCost").value = log.cost ? String(log.cost) : "";
  el("logDescription").value = shown(log.description);
  el("logPartsReplaced").value = shown(log.parts_replaced);
  el("logNotes").value = shown(log.notes);
  setEditMode("editMaintLogId", log.id, "maintLogSaveButton", "logPerformedAt");
}

function deleteMaintenanceLog(row) {
  return deleteWith({
    question: window.t("assets-ask-delete-maint-entry"),
    title: "Quorbel | Log manutenzioni",
    send: () => invoke("delete_maintenance_log", { logId: row.id }),
    successKey: "assets-entry-deleted",
    reload: () => reload(loadMaintenanceLogs),
  });
}
