// What the sanitization tabs and the log's detail window share: the labels
// of the stored codes, the verification badge and the target of a form, which
// may also be a free-text area.
import { textOrEmpty } from "../../scripts/table-cells.js";
import { labelOf, translated } from "../../scripts/asset-forms.js";

export const SANITIZATION_TYPES = [
  ["daily", "sanitization-type-daily"],
  ["weekly", "sanitization-type-weekly"],
  ["monthly", "sanitization-type-monthly"],
  ["deep_cleaning", "sanitization-type-deep-cleaning"],
  ["shift_change", "sanitization-type-shift-change"],
  ["extraordinary", "sanitization-type-extraordinary"],
];

const OUTCOMES = [
  ["conforme", "outcome-compliant"],
  ["non_conforme", "outcome-not-compliant"],
];

export function typeLabel(code) {
  return labelOf(translated(SANITIZATION_TYPES), code);
}

// Green for "conforme", red for "non_conforme", grey while not verified. Only
// a known outcome code becomes a class name.
export function outcomeBadge(outcome) {
  const badge = document.createElement("span");
  badge.classList.add("outcome-badge");
  if (outcome === null || outcome === undefined || outcome === "") {
    badge.classList.add("pending");
    badge.textContent = window.t("sanitization-not-verified");
    return badge;
  }
  if (OUTCOMES.some(([code]) => code === outcome)) badge.classList.add(outcome);
  badge.textContent = labelOf(translated(OUTCOMES), outcome);
  return badge;
}

// The chosen target: the field of the chosen kind, the other two as null.
export function sanitizationTarget(form, choices, prefix) {
  const onArea = form.own(prefix + "TargetType").value === "area";
  return { ...choices.targetIds(prefix), area: onArea ? form.optionalText(prefix + "Area") : null };
}

export function hasTarget(target) {
  return target.equipment_id !== null || target.storage_unit_id !== null || target.area !== null;
}

// Shows the target of a stored plan or log, its area included.
export function showSanitizationTarget(form, choices, prefix, row) {
  choices.showTarget(prefix, row);
  form.own(prefix + "Area").value = form.own(prefix + "TargetType").value === "area" ? textOrEmpty(row.area) : "";
}

export function resetSanitizationTarget(form, choices, prefix) {
  choices.resetTarget(prefix);
  form.own(prefix + "Area").value = "";
  form.own(prefix + "Type").value = "daily";
}
