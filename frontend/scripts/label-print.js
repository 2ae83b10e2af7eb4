// The label action of a produced lot: opens the label print window with the
// lot's label data and the label formats. A lot that is no longer in use
// (recalled, blocked, expired…) is labelled only once the user has said so.

import { askDialog, invoke } from "./bridge.js";
import { displayLocale } from "./formats.js";
import { showError } from "./message.js";
import { closeWindow } from "./print-window.js";

const LABEL_WINDOW = "print-food-label";
const DEFAULT_SIZE = { paper_width_mm: 60, paper_height_mm: 40 };

function labelWanted(data) {
  if (data.lot_state === "active") return true;
  const question = window.t("label-ask-lot-state", {
    lot: data.lot_number,
    state: window.t(`lot-status-${data.lot_state}`),
  });
  return askDialog(question, "Quorbel");
}

export async function printLabel(lotId, foodName) {
  try {
    const [data, templates] = await Promise.all([
      invoke("get_label_data", { lotId: Number(lotId) }),
      invoke("get_label_templates"),
    ]);
    if (!(await labelWanted(data))) return;
    const size = templates[0] ?? DEFAULT_SIZE;
    await closeWindow(LABEL_WINDOW);
    const labelWindow = await window.shell.window.create(LABEL_WINDOW, {
      url: "pages/label/label.html",
      title: "Etichetta - " + foodName,
      width: Math.max(420, Math.round(size.paper_width_mm * 4) + 220),
      height: Math.max(620, Math.round(size.paper_height_mm * 4) + 300),
    });
    await labelWindow.center();
    // The shell keeps the event until the window's page listens for it.
    await labelWindow.emit("init", { data, templates, language: displayLocale() });
  } catch (error) {
    console.error("Errore stampa etichetta:", error);
    showError("msg-error", error);
  }
}
