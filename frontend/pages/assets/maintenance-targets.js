// What the maintenance plans and the maintenance log share: the maintenance
// types and the target of each entry, an equipment item or a storage unit.
export const MAINTENANCE_TYPES = [
  ["preventive", "maintenance-type-preventive"],
  ["corrective", "maintenance-type-corrective"],
  ["calibration", "maintenance-type-calibration"],
  ["verification", "maintenance-type-verification"],
  ["extraordinary", "maintenance-type-extraordinary"],
];

export function hasTarget(target) {
  return target.equipment_id !== null || target.storage_unit_id !== null;
}

export function resetTargetFields(form, choices, prefix) {
  choices.resetTarget(prefix);
  form.own(prefix + "Type").value = "preventive";
}
