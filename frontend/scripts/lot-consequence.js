import { el as field } from "./dom.js";
import { showError } from "./message.js";

// The request a lot action dialog sends to `apply_lot_consequence`, read from
// its fields (lotActionConsequence, lotActionReason, lotActionNotes,
// lotActionAuthority). Without a reason it tells the user, focuses the field
// and answers null.
export function consequenceRequest(lotIds) {
  const reason = field("lotActionReason").value.trim();
  if (reason === "") {
    showError("recalls-enter-reason");
    field("lotActionReason").focus();
    return null;
  }
  const notes = field("lotActionNotes").value.trim();
  return {
    lot_ids: lotIds,
    consequence: field("lotActionConsequence").value,
    reason,
    notes: notes === "" ? null : notes,
    authority_notified: field("lotActionAuthority").checked,
  };
}
