// The production history: the batches with their output lot, read in
// windows with the search in the back end, the movements of that lot, the
// batch's ingredient lots, a quality control or a label of the lot, and
// undoing the batch.
import { element, within } from "../../scripts/dom.js";
import { askDialog, invoke } from "../../scripts/bridge.js";
import { message, showError } from "../../scripts/message.js";
import { printLabel } from "../../scripts/label-print.js";
import { iconCell, textCell, textOrEmpty, wholeRow } from "../../scripts/table-cells.js";
import { printPage } from "../../scripts/print-page.js";
import { WindowedList } from "../../scripts/windowed-list.js";
import { colouredBadge } from "./qc-shared.js";
import { wireModal } from "./own-foods-shared.js";
import { formatDate, formatQuantity } from "../../scripts/formats.js";

const MINUS = "\u2212";
const MOVEMENT_TYPES = {
  production_output: { key: "movement-production-output", colour: "#2e7d32", sign: "+" },
  production_input: { key: "movement-production-input", colour: "#ef6c00", sign: MINUS },
  sale: { key: "movement-sale", colour: "#9e9e9e", sign: MINUS },
  waste: { key: "movement-waste", colour: "#9e9e9e", sign: MINUS },
  adjustment: { key: "movement-adjustment", colour: "#ef6c00", sign: "+" },
  return: { key: "movement-return", colour: "#2e7d32", sign: "+" },
};
const LOADS = new Set(["production_output", "return", "adjustment"]);

function movementType(code) {
  const type = MOVEMENT_TYPES[code];
  return type ? { ...type, text: window.t(type.key) } : { text: code, colour: "#ef6c00", sign: MINUS };
}

function movementRow(movement) {
  const type = movementType(movement.movement_type);
  const row = document.createElement("tr");
  row.append(
    textCell(formatDate(movement.movement_date)),
    element("td", "", colouredBadge(type.text, type.colour, true)),
    textCell(`${type.sign}${formatQuantity(movement.quantity)}`),
    textCell(movement.um_symbol),
    textCell(movement.origin_label || movement.notes || ""),
  );
  return row;
}

function boldFigure(value, unit) {
  const strong = document.createElement("strong");
  strong.textContent = `${formatQuantity(value)} ${unit}`;
  return strong;
}

function movementSummary(batch, movements) {
  let loads = 0;
  let unloads = 0;
  for (const movement of movements) {
    if (LOADS.has(movement.movement_type)) loads += movement.quantity;
    else unloads += movement.quantity;
  }
  const unit = textOrEmpty(movements[0]?.um_symbol);
  const heading = document.createElement("div");
  const food = document.createElement("strong");
  food.textContent = textOrEmpty(batch.food_name);
  heading.append(food, ` — lotto ${textOrEmpty(batch.output_lot_number)}`);
  const figures = document.createElement("div");
  figures.append("Carichi: ", boldFigure(loads, unit), " · Scarichi: ", boldFigure(unloads, unit),
    " · Disponibile: ", boldFigure(loads - unloads, unit));
  return [heading, figures];
}

async function showMovements(find, batch, dialog) {
  try {
    const movements = await invoke("get_production_lot_movements", { lotId: batch.output_lot_id });
    find("productionMovementsTitle").textContent = `${window.t("dettaglio")} — ${textOrEmpty(batch.food_name)}`
      + ` · lotto ${textOrEmpty(batch.output_lot_number)}`;
    find("productionMovementsSummary").replaceChildren(...movementSummary(batch, movements));
    find("productionMovementsTableBody").replaceChildren(
      ...(movements.length ? movements.map(movementRow) : [wholeRow(window.t("ownfood-no-movements"), 5)]));
    dialog.open();
  } catch (error) {
    console.error("Errore movimenti lotto:", error);
    showError("ownfood-load-data-error", undefined, 10000);
  }
}

function infoLine(key, value) {
  const line = document.createElement("div");
  const label = document.createElement("strong");
  label.textContent = `${window.t(key)}:`;
  line.append(label, ` ${textOrEmpty(value)}`);
  return line;
}

function ingredientRow(ingredient) {
  const row = document.createElement("tr");
  row.append(textCell(ingredient.lot_number), textCell(ingredient.food_name),
    textCell(formatQuantity(ingredient.quantity)), textCell(ingredient.um_symbol));
  return row;
}

async function showDetail(find, batchId, dialog) {
  try {
    const detail = await invoke("get_production_detail", { productionId: batchId });
    const batch = detail?.batch;
    if (!batch) return showError("ownfood-load-data-error", undefined, 10000);
    find("productionDetailInfo").replaceChildren(
      infoLine("codice-batch", batch.batch_code),
      infoLine("checks-list-date-th", formatDate(batch.production_date)),
      infoLine("companies-new-company-name-th", batch.food_name),
      infoLine("lotto-prodotto", batch.output_lot_number),
      infoLine("quantita", `${formatQuantity(batch.output_quantity ?? 0)} ${textOrEmpty(batch.um_symbol)}`),
      infoLine("scadenza", formatDate(batch.output_expiration_date)),
      infoLine("note", batch.notes),
    );
    find("productionDetailTableBody").replaceChildren(...detail.ingredients.map(ingredientRow));
    dialog.open();
  } catch (error) {
    console.error("Errore dettaglio produzione:", error);
    showError("ownfood-load-data-error", undefined, 10000);
  }
}

// One opening of the page: the history of production runs.
export function openProductionHistory(root, { startControlFromProduction }) {
  const find = within(root);
  let historyWindow = null;
  const dialogs = {};
  const historyTab = {
    section: "productionHistory",
    focus: "historySearch",
    wire() {
      find("historyPrint").addEventListener("click", () => historyList().printAll(({ part }) => printPage({ footer: window.t("print-footer-production-history"), part })));
      find("productionDetailPrint").addEventListener("click", () => printPage({ footer: window.t("print-footer-production-detail") }));
      dialogs.detail = wireModal(find("productionDetailModal"));
      dialogs.movements = wireModal(find("productionMovementsModal"));
    },
  };

  return { historyTab, loadHistory };

  // Made on first use: the page may load the history before it wires its tabs.
  function historyList() {
    historyWindow ??= new WindowedList({
      command: "get_production_history",
      container: find("historyTableBody"),
      footer: find("historyFooter"),
      searchInput: find("historySearch"),
      blockOf: batchRow,
      emptyBlock: () => [],
    });
    return historyWindow;
  }

  function batchRow(batch) {
    const row = document.createElement("tr");
    row.append(
      textCell(batch.batch_code),
      textCell(formatDate(batch.production_date)),
      textCell(batch.food_name),
      textCell(batch.output_lot_number),
      textCell(formatQuantity(batch.output_quantity)),
      textCell(batch.um_symbol),
      textCell(formatDate(batch.output_expiration_date)),
      textCell(batch.notes),
      iconCell("fa-arrow-right-left", {}, { title: window.t("row-movements"), onClick: () => showMovements(find, batch, dialogs.movements) }),
      iconCell("fa-eye", {}, { title: window.t("row-detail"), onClick: () => showDetail(find, batch.batch_id, dialogs.detail) }),
      iconCell("fa-vial-circle-check", {}, { title: window.t("controllo-qualita"), onClick: () => startControlFromProduction(batch) }),
      iconCell("fa-tag", {}, { title: window.t("row-label"), onClick: () => printLabel(batch.output_lot_id, batch.food_name) }),
      iconCell("fa-trash", {}, { onClick: () => deleteBatch(batch) }),
    );
    return row;
  }

  // The first window, or after a change the batches the user had in view.
  function loadHistory() {
    return historyList().refresh();
  }

  async function deleteBatch(batch) {
    const question = window.t("ownfood-ask-delete-production", { name: batch.food_name, lot: batch.output_lot_number });
    if (!(await askDialog(question, window.t("ownfood-ask-delete-production-title")))) return;
    try {
      await invoke("delete_production", { productionId: batch.batch_id });
      message.loadMessage(window.t("ownfood-production-deleted"), message.bkGreen);
      await loadHistory();
    } catch (error) {
      showError("ownfood-production-delete-error", error, 10000);
    }
  }
}
