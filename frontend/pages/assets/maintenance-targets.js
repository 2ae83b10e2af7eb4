// What the maintenance plans and the maintenance log share: the maintenance
// types, the people who may carry it out, and the target of each entry, an
// equipment item or a storage unit.
import { textOrEmpty } from "../../scripts/table-cells.js";
import { choose, el, fillOptions, isActive, optionalId, state } from "./asset-forms.js";

export const MAINTENANCE_TYPES = [
  ["preventive", "Preventiva"],
  ["corrective", "Correttiva"],
  ["calibration", "Taratura"],
  ["verification", "Verifica"],
  ["extraordinary", "Straordinaria"],
];

function userName(user) {
  const name = `${textOrEmpty(user.first_name)} ${textOrEmpty(user.last_name)}`.trim();
  return name === "" ? textOrEmpty(user.nick_name) : name;
}

export async function loadUsers() {
  state.users = await invoke("get_users");
  const entries = state.users.map((user) => [user.id, userName(user)]);
  fillOptions(el("maintResponsible"), entries, "—");
  fillOptions(el("logPerformedBy"), entries, "—");
}

export function maintenanceReference(row) {
  if (row.equipment_name) return "Attrezz.: " + row.equipment_name;
  if (row.storage_name) return "Conserv.: " + row.storage_name;
  return "";
}

// Rebuilds both target selects of a form ("maint" or "log"), so that neither
// has a choice, and shows only the one of the chosen kind.
export function rebuildTargets(prefix) {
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
export function targetOf(prefix) {
  const kind = el(prefix + "TargetType").value;
  return {
    equipment_id: kind === "equipment" ? optionalId(prefix + "Equipment") : null,
    storage_unit_id: kind === "storage" ? optionalId(prefix + "Storage") : null,
  };
}

export function hasTarget(target) {
  return target.equipment_id !== null || target.storage_unit_id !== null;
}

export function showTarget(prefix, row) {
  const onEquipment = row.equipment_id !== null && row.equipment_id !== undefined;
  el(prefix + "TargetType").value = onEquipment ? "equipment" : "storage";
  rebuildTargets(prefix);
  choose(el(prefix + "Equipment"), row.equipment_id);
  choose(el(prefix + "Storage"), row.storage_unit_id);
}

export function resetTargetFields(prefix) {
  el(prefix + "TargetType").value = "equipment";
  rebuildTargets(prefix);
  el(prefix + "Type").value = "preventive";
}
