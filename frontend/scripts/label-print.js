// The label action of a produced lot: opens the label print window with the
// lot's label data and the label formats.

const LABEL_WINDOW = "print-food-label";
const DEFAULT_SIZE = { paper_width_mm: 60, paper_height_mm: 40 };

// The desktop shell closes a window a moment after it is asked to, and a
// label can be reused only once its window is gone.
async function closeWindow(label) {
  const open = await window.shell.window.getByLabel(label);
  if (!open) return;
  await open.close();
  for (let tries = 0; tries < 100 && (await window.shell.window.getByLabel(label)); tries++) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

export async function printLabel(lotId, foodName) {
  try {
    const [data, templates] = await Promise.all([
      invoke("get_label_data", { lotId: Number(lotId) }),
      invoke("get_label_templates"),
    ]);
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
    await labelWindow.emit("init", { data, templates });
  } catch (error) {
    console.error("Errore stampa etichetta:", error);
    message.loadMessage(window.t("msg-error", { msg: errorText(error) }), message.bkRed);
  }
}
