// The maintenance-plans tab of the assets page: the recurring maintenance.
import { invoke } from "../../scripts/bridge.js";
import { textCell, yesNoText } from "../../scripts/table-cells.js";
import { ADD, byId, chooseKeeping, deleteWith, fillOptions, isActive, labelOf, translated } from "../../scripts/asset-forms.js";
import { hasTarget, MAINTENANCE_TYPES, resetTargetFields } from "./maintenance-targets.js";
import { targetReference } from "./shared-choices.js";

// One opening of the page: the tab's list and the record on its form.
export function openMaintenancePlansTab({ state, form, choices }) {
  const { own, clearChoices, clearFields, fillTable, optionalId, optionalText, saveWith, setAddMode, setEditMode,
    showFields } = form;
  const maintenancePlansTab = {
    section: "maintenance",
    focus: "maintTargetType",
    wire() {
      fillOptions(own("maintType"), translated(MAINTENANCE_TYPES));
      own("maintPlanSaveButton").addEventListener("click", saveMaintenancePlan);
      own("maintTargetType").addEventListener("change", () => choices.rebuildTargets("maint"));
    },
    load: loadMaintenancePlans,
    onOpen: () => choices.rebuildTargets("maint"),
  };

  return maintenancePlansTab;

  async function loadMaintenancePlans() {
    state.maintenancePlans = await invoke("get_maintenance_plans");
    fillTable("maintenancePlansTableBody", state.maintenancePlans, (row) => [
      textCell(targetReference(row)),
      textCell(labelOf(translated(MAINTENANCE_TYPES), row.maintenance_type)),
      textCell(row.interval_days),
      textCell(row.responsible_name),
      textCell(row.notes),
      textCell(yesNoText(isActive(row)), "centered"),
    ], deleteMaintenancePlan, editMaintenancePlan);
  }

  function resetMaintenancePlanForm() {
    resetTargetFields(form, choices, "maint");
    clearFields(["maintIntervalDays", "maintNotes"]);
    clearChoices(["maintResponsible"]);
    setAddMode(state, "editMaintPlanId", "maintPlanSaveButton", ADD, "maintTargetType");
  }

  function saveMaintenancePlan() {
    const target = choices.targetIds("maint");
    const interval = own("maintIntervalDays").value.trim();
    const plan = {
      ...target,
      maintenance_type: own("maintType").value,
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
      resetForm: resetMaintenancePlanForm,
      load: loadMaintenancePlans,
    });
  }

  function editMaintenancePlan(row) {
    const plan = byId(state.maintenancePlans, row.id);
    choices.showTarget("maint", plan);
    own("maintType").value = plan.maintenance_type;
    showFields(plan, { maintIntervalDays: "interval_days", maintNotes: "notes" });
    chooseKeeping(own("maintResponsible"), plan.responsible_user_id, plan.responsible_name);
    setEditMode(state, "editMaintPlanId", plan.id, "maintPlanSaveButton", "maintTargetType");
  }

  function deleteMaintenancePlan(row) {
    return deleteWith({
      question: window.t("assets-ask-delete-maint-plan"),
      title: window.t("assets-ask-title-maint-plans"),
      send: () => invoke("delete_maintenance_plan", { planId: row.id }),
      successKey: "assets-plan-deleted",
      load: loadMaintenancePlans,
    });
  }
}
