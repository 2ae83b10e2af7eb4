import { el as field } from "./dom.js";
import { message } from "./message.js";

// The request a lot action dialog sends to `apply_lot_consequence`, read from
// its fields (lotActionConsequence, lotActionReason, lotActionNotes,
// lotActionAuthority). Without a reason it tells the user, focuses the field
// and answers null.
export function consequenceRequest(lotIds) {
  const reason = field("lotActionReason").value.trim();
  if (reason === "") {
    message.loadMessage(window.t("recalls-enter-reason"), message.bkRed);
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
