// The sanitization tab of the assets page: the plans of what is cleaned, how
// and how often.
import { invoke } from "../../scripts/bridge.js";
import { textCell, textOrEmpty, yesNoText } from "../../scripts/table-cells.js";
import { ADD, byId, chooseKeeping, deleteWith, fillOptions, isActive, translated } from "../../scripts/asset-forms.js";
import { hasTarget, resetSanitizationTarget, SANITIZATION_TYPES, sanitizationTarget, showSanitizationTarget, typeLabel } from "./sanitization-codes.js";
import { targetReference } from "./shared-choices.js";

// One opening of the page: the tab's list and the record on its form.
export function openSanitizationPlansTab({ state, form, choices }) {
  const { own, clearChoices, clearFields, fillTable, optionalId, optionalText, saveWith, setAddMode, setEditMode,
    showFields, trimmed } = form;
  const sanitizationPlansTab = {
    section: "sanitization",
    focus: "sanName",
    wire() {
      fillOptions(own("sanType"), translated(SANITIZATION_TYPES));
      own("sanAddButton").addEventListener("click", saveSanitizationPlan);
      own("sanTargetType").addEventListener("change", () => choices.rebuildTargets("san"));
    },
    load: loadSanitizationPlans,
    onOpen: () => choices.rebuildTargets("san"),
  };

  return sanitizationPlansTab;

  async function loadSanitizationPlans() {
    state.sanitizationPlans = await invoke("get_sanitization_plans");
    fillTable("sanitizationTableBody", state.sanitizationPlans, (row) => [
      textCell(targetReference(row)),
      textCell(row.name),
      textCell(typeLabel(row.sanitization_type)),
      textCell(row.interval_days),
      textCell(row.responsible_name),
      textCell(row.notes),
      textCell(yesNoText(isActive(row)), "centered"),
    ], deleteSanitizationPlan, editSanitizationPlan);
    const active = state.sanitizationPlans.filter(isActive).map((plan) => [plan.id, plan.name]);
    fillOptions(own("logSanPlan"), active, "—");
  }

  function resetSanitizationPlanForm() {
    resetSanitizationTarget(form, choices, "san");
    clearFields(["sanName", "sanIntervalDays", "sanNotes"]);
    clearChoices(["sanResponsible"]);
    setAddMode(state, "editSanPlanId", "sanAddButton", ADD, "sanName");
  }

  function saveSanitizationPlan() {
    const target = sanitizationTarget(form, choices, "san");
    const interval = own("sanIntervalDays").value.trim();
    const plan = {
      id: state.editSanPlanId,
      name: trimmed("sanName"),
      ...target,
      sanitization_type: own("sanType").value,
      interval_days: Number(interval),
      responsible_user_id: optionalId("sanResponsible"),
      notes: optionalText("sanNotes"),
      active: 1,
    };
    return saveWith({
      checks: [
        [!hasTarget(target), "assets-select-equipment-area"],
        [plan.name.length < 2, "msg-name-min-2", "sanName"],
        [interval === "" || !(Number(interval) > 0), "assets-interval-days-invalid", "sanIntervalDays"],
      ],
      question: "assets-ask-save-sanit-plan",
      send: () => invoke(plan.id === 0 ? "create_sanitization_plan" : "update_sanitization_plan", { plan }),
      successText: () => window.t("assets-sanit-plan-saved"),
      resetForm: resetSanitizationPlanForm,
      load: loadSanitizationPlans,
    });
  }

  function editSanitizationPlan(row) {
    const plan = byId(state.sanitizationPlans, row.id);
    showFields(plan, { sanName: "name", sanIntervalDays: "interval_days", sanNotes: "notes" });
    showSanitizationTarget(form, choices, "san", plan);
    own("sanType").value = plan.sanitization_type;
    chooseKeeping(own("sanResponsible"), plan.responsible_user_id, plan.responsible_name);
    setEditMode(state, "editSanPlanId", plan.id, "sanAddButton", "sanName");
  }

  function deleteSanitizationPlan(row) {
    return deleteWith({
      question: window.t("assets-ask-delete-sanit-plan", { name: textOrEmpty(row.name) }),
      title: window.t("assets-ask-title-sanit-plans"),
      send: () => invoke("delete_sanitization_plan", { planId: row.id }),
      successKey: "assets-plan-deleted",
      load: loadSanitizationPlans,
    });
  }
}
