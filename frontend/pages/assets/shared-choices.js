// The choices several forms of the assets page offer: the users, and the
// target of a plan or a log (an equipment item, a storage unit or, for
// sanitization, an area), with the label that names it in the tables.
import { invoke } from "../../scripts/bridge.js";
import { textOrEmpty } from "../../scripts/table-cells.js";
import { chooseKeeping, fillOptions, isActive } from "../../scripts/asset-forms.js";

const USER_SELECTS = ["maintResponsible", "logPerformedBy", "sanResponsible", "logSanPerformedBy", "logSanVerifiedBy"];

export function userName(user) {
  const name = `${textOrEmpty(user.first_name)} ${textOrEmpty(user.last_name)}`.trim();
  return name === "" ? textOrEmpty(user.nick_name) : name;
}

export function targetReference(row) {
  if (row.equipment_name) return window.t("target-label-equipment", { name: row.equipment_name });
  if (row.storage_name) return window.t("target-label-storage", { name: row.storage_name });
  if (row.area) return window.t("target-label-area", { name: row.area });
  return "";
}

function present(value) {
  return value !== null && value !== undefined;
}

// One opening of the page: the choices that read its lists.
export function openSharedChoices({ state, form }) {
  const { own, optionalId } = form;

  return { loadUsers, rebuildTargets, showTarget, resetTarget, targetIds };

  async function loadUsers() {
    state.users = await invoke("get_users");
    const entries = state.users.map((user) => [user.id, userName(user)]);
    for (const id of USER_SELECTS) fillOptions(own(id), entries, "—");
  }

  // Refills both target selects of a form (fields `<prefix>Equipment` and
  // `<prefix>Storage`), so that neither keeps a choice, and shows only the
  // field of the kind chosen in `<prefix>TargetType`.
  function rebuildTargets(prefix) {
    const equipment = state.equipment.filter(isActive).map((row) => [row.id, row.name]);
    const devices = state.devices.map((row) => [row.id, row.name]);
    fillOptions(own(prefix + "Equipment"), equipment, "—");
    fillOptions(own(prefix + "Storage"), devices, "—");
    const kindSelect = own(prefix + "TargetType");
    for (const field of kindSelect.closest("section").querySelectorAll("[data-target]")) {
      field.style.display = field.getAttribute("data-target") === kindSelect.value ? "" : "none";
    }
  }

  // Shows the target of a stored plan or log.
  function showTarget(prefix, row) {
    own(prefix + "TargetType").value = present(row.equipment_id) ? "equipment"
      : present(row.storage_unit_id) ? "storage" : "area";
    rebuildTargets(prefix);
    chooseKeeping(own(prefix + "Equipment"), row.equipment_id, row.equipment_name);
    chooseKeeping(own(prefix + "Storage"), row.storage_unit_id, row.storage_name);
  }

  function resetTarget(prefix) {
    own(prefix + "TargetType").value = "equipment";
    rebuildTargets(prefix);
  }

  // The ids of the chosen target; the field of the other kind is sent as null.
  function targetIds(prefix) {
    const kind = own(prefix + "TargetType").value;
    return {
      equipment_id: kind === "equipment" ? optionalId(prefix + "Equipment") : null,
      storage_unit_id: kind === "storage" ? optionalId(prefix + "Storage") : null,
    };
  }
}
