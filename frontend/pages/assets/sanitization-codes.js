// What the sanitization tabs and the log's detail window share: the labels
// of the stored codes, the verification badge and the target of a form, which
// may also be a free-text area.
import { el } from "../../scripts/dom.js";
import { textOrEmpty } from "../../scripts/table-cells.js";
import { labelOf, optionalText } from "./asset-forms.js";
import { resetTarget, showTarget, targetIds } from "./shared-choices.js";

export const SANITIZATION_TYPES = [
  ["daily", "Giornaliera"],
  ["weekly", "Settimanale"],
  ["monthly", "Mensile"],
  ["deep_cleaning", "Pulizia profonda"],
  ["shift_change", "Cambio turno"],
  ["extraordinary", "Straordinaria"],
];

const OUTCOMES = [
  ["conforme", "Conforme"],
  ["non_conforme", "Non conforme"],
];

export function typeLabel(code) {
  return labelOf(SANITIZATION_TYPES, code);
}

// Green for "conforme", red for "non_conforme", grey while not verified. Only
// a known outcome code becomes a class name.
export function outcomeBadge(outcome) {
  const badge = document.createElement("span");
  badge.classList.add("outcome-badge");
  if (outcome === null || outcome === undefined || outcome === "") {
    badge.classList.add("pending");
    badge.textContent = "Da verificare";
    return badge;
  }
  if (OUTCOMES.some(([code]) => code === outcome)) badge.classList.add(outcome);
  badge.textContent = labelOf(OUTCOMES, outcome);
  return badge;
}

// The chosen target: the field of the chosen kind, the other two as null.
export function sanitizationTarget(prefix) {
  const onArea = el(prefix + "TargetType").value === "area";
  return { ...targetIds(prefix), area: onArea ? optionalText(prefix + "Area") : null };
}

export function hasTarget(target) {
  return target.equipment_id !== null || target.storage_unit_id !== null || target.area !== null;
}

// Shows the target of a stored plan or log, its area included.
export function showSanitizationTarget(prefix, row) {
  showTarget(prefix, row);
  el(prefix + "Area").value = el(prefix + "TargetType").value === "area" ? textOrEmpty(row.area) : "";
}

export function resetSanitizationTarget(prefix) {
  resetTarget(prefix);
  el(prefix + "Area").value = "";
  el(prefix + "Type").value = "daily";
}
