// What several tabs of the own-foods page share.
import { modalDialog } from "../../scripts/modal-dialog.js";

// A decimal field read with a decimal comma; null when it holds no number.
export function decimalOf(field) {
  const number = Number.parseFloat(field.value.replace(",", "."));
  return Number.isFinite(number) ? number : null;
}

// A window of the page, which closes with its × or CHIUDI button (class
// `modal-close`), Escape or a click on the dark area around it.
export function wireModal(modal) {
  const dialog = modalDialog(modal);
  modal.addEventListener("click", (event) => {
    if (event.target === modal || event.target.closest(".modal-close")) dialog.close();
  });
  return dialog;
}

