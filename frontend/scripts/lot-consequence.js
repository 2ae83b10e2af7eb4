import { el as field } from "./dom.js";
import { showError } from "./message.js";

// The request a lot action dialog sends to `apply_lot_consequence`, read from
// its fields (lotActionConsequence, lotActionReason, lotActionNotes,
// lotActionAuthority), found by `find`. Without a reason it tells the user,
// focuses the field and answers null.
export function consequenceRequest(lotIds, find = field) {
  const reason = find("lotActionReason").value.trim();
  if (reason === "") {
    showError("recalls-enter-reason");
    find("lotActionReason").focus();
    return null;
  }
  const notes = find("lotActionNotes").value.trim();
  return {
    lot_ids: lotIds,
    consequence: find("lotActionConsequence").value,
    reason,
    notes: notes === "" ? null : notes,
    authority_notified: find("lotActionAuthority").checked,
  };
}
