// The lot actions of the received deliveries list: suspend, recall or block
// an incoming lot (optionally with the lots made from it), and reactivate a
// lot that is not active. After a successful action `onDone` reloads the list.
import { within } from "../../scripts/dom.js";
import { askDialog, invoke } from "../../scripts/bridge.js";
import { message, showError } from "../../scripts/message.js";
import { consequenceRequest } from "../../scripts/lot-consequence.js";
import { textOrEmpty } from "../../scripts/table-cells.js";
import { countText } from "../../scripts/formats.js";
import { modalDialog } from "../../scripts/modal-dialog.js";

const ACTION_LABEL_KEYS = {
  quarantined: "lot-action-label-quarantined",
  recalled: "lot-action-label-recalled",
  blocked: "lot-action-label-blocked",
};

// A click on the dimmed layer itself, not inside its box.
function onOverlayClick(overlay, handler) {
  overlay.addEventListener("click", (event) => {
    if (event.target === overlay) handler();
  });
}

export class LotActions {
  // `root` holds the page.
  constructor(root, onDone) {
    this.field = within(root);
    this.onDone = onDone;
    this.currentLotActionId = 0;
    this.currentLotActionNum = "";
    this.answerDescendants = null;
    this.actionDialog = null;
    this.descendantsDialog = null;
  }

  wire() {
    this.actionDialog = modalDialog(this.field("lotActionModal"), { shownClass: "open",
      onEscape: () => this.closeLotActionModal() });
    this.descendantsDialog = modalDialog(this.field("lotDescendantsModal"), { shownClass: "open",
      onEscape: () => this.answerDescendants?.(null) });
    this.field("lotActionConsequence").addEventListener("change", () => this.onLotActionConsequenceChange());
    this.field("lotActionConfirmBtn").addEventListener("click", () => this.confirmLotAction());
    for (const id of ["lotActionModalClose", "lotActionCancelBtn"]) {
      this.field(id).addEventListener("click", () => this.closeLotActionModal());
    }
    onOverlayClick(this.field("lotActionModal"), () => this.closeLotActionModal());
    this.field("lotDescendantsYesBtn").addEventListener("click", () => this.answerDescendants?.(true));
    this.field("lotDescendantsNoBtn").addEventListener("click", () => this.answerDescendants?.(false));
    this.field("lotDescendantsClose").addEventListener("click", () => this.answerDescendants?.(null));
    onOverlayClick(this.field("lotDescendantsModal"), () => this.answerDescendants?.(null));
  }

  openLotActionModal(lotId, lotNumber) {
    this.currentLotActionId = Number(lotId) || 0;
    this.currentLotActionNum = textOrEmpty(lotNumber);
    this.field("lotActionConsequence").value = "quarantined";
    this.field("lotActionReason").value = "";
    this.field("lotActionNotes").value = "";
    this.field("lotActionAuthority").checked = false;
    this.field("lotActionSelectedLot").textContent = `Lotto in ingresso: ${this.currentLotActionNum}`;
    this.onLotActionConsequenceChange();
    this.actionDialog.open();
  }

  onLotActionConsequenceChange() {
    this.field("lotActionRecallWarn").classList.toggle("hide", this.field("lotActionConsequence").value !== "recalled");
  }

  closeLotActionModal() {
    this.actionDialog.close();
    this.currentLotActionId = 0;
    this.currentLotActionNum = "";
  }

  async confirmLotAction() {
    if (this.currentLotActionId === 0) return;
    const data = consequenceRequest([this.currentLotActionId], this.field);
    if (data === null) return;
    const include = await this.descendantsChoice(data.consequence);
    if (include === null) return;
    data.include_descendants = include;
    let done;
    try {
      done = await invoke("apply_lot_consequence", { data });
    } catch (error) {
      console.error("apply_lot_consequence error:", error);
      showError("msg-error", error);
      return;
    }
    message.loadMessage(textOrEmpty(done), message.bkGreen);
    this.closeLotActionModal();
    await this.onDone();
  }

  // Whether the consequence reaches the lots made from this one: false when
  // there are none (or they cannot be looked up), null when the user cancels.
  async descendantsChoice(consequence) {
    let descendants;
    try {
      descendants = (await invoke("get_lot_descendants_preview", { lotId: this.currentLotActionId })) ?? [];
    } catch (error) {
      console.error("get_lot_descendants_preview error:", error);
      return false;
    }
    return descendants.length === 0 ? false : this.askIncludeDescendants(consequence, descendants);
  }

  askIncludeDescendants(consequence, descendants) {
    const count = descendants.length;
    this.field("lotDescendantsCount").textContent = countText("lot-descendants-found", count);
    this.field("lotDescendantsTableBody").replaceChildren(...descendants.map((lot) => {
      const row = document.createElement("tr");
      for (const text of [lot.lot_number, lot.food_name]) {
        const cell = document.createElement("td");
        cell.textContent = textOrEmpty(text);
        row.append(cell);
      }
      return row;
    }));
    const label = window.t(ACTION_LABEL_KEYS[consequence] ?? ACTION_LABEL_KEYS.quarantined);
    this.field("lotDescendantsYesBtn").textContent = countText("lot-descendants-apply", count, { label });
    this.descendantsDialog.open();
    return new Promise((resolve) => {
      this.answerDescendants = (answer) => {
        this.answerDescendants = null;
        this.descendantsDialog.close();
        resolve(answer);
      };
    });
  }

  async reopenIncomingLot(lotId, lotNumber) {
    const number = textOrEmpty(lotNumber);
    const reason = await window.prompt(window.t("lotsin-reopen-reason", { lot: number }), "");
    if (reason === null || reason === undefined) return;
    const question = window.t("lotsin-ask-reopen-lot", { lot: number });
    if (!(await askDialog(question, window.t("lotsin-ask-reopen-title")))) return;
    let done;
    try {
      done = await invoke("reopen_lot", { lotId: Number(lotId), reason });
    } catch (error) {
      console.error("reopen_lot error:", error);
      showError("msg-error", error);
      return;
    }
    message.loadMessage(textOrEmpty(done), message.bkGreen);
    await this.onDone();
  }
}
