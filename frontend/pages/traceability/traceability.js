// The traceability page: a supplier lot traced forward to what was made of it
// and who bought it, with a consequence applied to the affected lots, and an
// own lot traced back to its ingredients.
import { within } from "../../scripts/dom.js";
import { askDialog, invoke } from "../../scripts/bridge.js";
import { message, showError } from "../../scripts/message.js";
import { consequenceRequest } from "../../scripts/lot-consequence.js";
import { textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { printPage } from "../../scripts/print-page.js";
import { fillSuggestionList, suggestedId, Suggestions } from "../../scripts/suggestions.js";
import { countText, formatDate, formatQuantity } from "../../scripts/formats.js";
import { pageInit } from "../../scripts/page-visit.js";

const STATUS_COLOURS = {
  active: "#2e7d32",
  quarantined: "#ef6c00",
  recalled: "#b71c1c",
  blocked: "#ef6c00",
  expired: "#c62828",
};

// The keys of the column heads.
const COLUMNS = ["trace-column-depth", "num-lotto", "checks-check-food-th", "trace-column-supplier", "produzione",
  "scadenza", "stato"];

export const init = pageInit(openTraceability);

// The frame's own elements, around every page.
const shell = (id) => document.getElementById(id);

// One opening of the page, on the elements under `root`: its state and what
// acts on it.
async function openTraceability(root) {
  const own = within(root);
  // The lots of both tabs grow without end: they are suggested as the user
  // types, a few at a time (see suggestions.js).
  const state = { suppliers: [], supplierLots: null, internalLots: null };

  shell("page_title").textContent = own("page_title_hidden").textContent;
  state.supplierLots = lotSuggestions("foodLots", "listOfFoodLots", "get_supplier_lots", () => {
    const supplierId = selectedId("producers", "listOfProducers", "data-supplier-id");
    return supplierId === 0 ? null : { supplierId };
  });
  state.internalLots = lotSuggestions("yourFoodLots", "listOfYourFoodLots", "get_internal_lots");
  wireTabs();
  wireControls();
  await Promise.all([loadSuppliers(), state.internalLots.load()]);

  function wireControls() {
    own("producers").addEventListener("change", chooseSupplier);
    own("traceButton").addEventListener("click", traceForward);
    own("retraceButton").addEventListener("click", traceBackward);
    own("forwardPrint").addEventListener("click",
      () => printResult(`${window.t("print-footer-sales")} — ${own("forwardTitle").textContent}`));
    own("backwardPrint").addEventListener("click", () => printResult(window.t("trace-print-backward")));
    own("applyActionButton").addEventListener("click", openActionDialog);
    own("lotActionConfirm").addEventListener("click", applyConsequence);
    own("lotActionClose").addEventListener("click", closeActionDialog);
    own("lotActionCancel").addEventListener("click", closeActionDialog);
    own("lotActionBackdrop").addEventListener("click", (event) => {
      if (event.target === own("lotActionBackdrop")) closeActionDialog();
    });
  }

  async function loadSuppliers() {
    state.suppliers = await loadSuggestions("get_traceable_suppliers", "listOfProducers", (s) => s.name,
      "data-supplier-id", (s) => s.id);
  }

  async function chooseSupplier() {
    state.supplierLots.clear();
    if (selectedId("producers", "listOfProducers", "data-supplier-id") === 0) return;
    await state.supplierLots.load();
    own("foodLots").focus();
  }

  async function traceForward() {
    const lotId = await chosenLot(state.supplierLots, "traceability-select-lot");
    if (lotId === 0) return;
    own("forwardTitle").textContent = window.t("trace-forward-title",
      { lot: own("foodLots").value.trim(), supplier: own("producers").value.trim() });
    const nodes = await traced("trace_forward", lotId, "traceButton", "forwardBusy");
    if (nodes === null) return;
    showResult("forwardTable", nodes, true);
    own("forwardResult").classList.remove("hide");
  }

  async function traceBackward() {
    const lotId = await chosenLot(state.internalLots, "traceability-select-own-lot");
    if (lotId === 0) return;
    const nodes = await traced("trace_backward", lotId, "retraceButton", "backwardBusy");
    if (nodes === null) return;
    backwardTitle(nodes.find((node) => node.is_root));
    showResult("backwardTable", nodes, false);
    own("backwardResult").classList.remove("hide");
  }

  async function applyConsequence() {
    const lotIds = tickedLotIds();
    if (lotIds.length === 0) return;
    const data = consequenceRequest(lotIds, own);
    if (data === null) return;
    const question = countText("trace-apply-consequence", lotIds.length, { consequence: data.consequence });
    if (!(await askDialog(question, window.t("trace-dialog-title")))) return;
    try {
      const answer = await invoke("apply_lot_consequence", { data });
      message.loadMessage(textOrEmpty(answer), message.bkGreen);
    } catch (error) {
      showError("msg-error", error);
      return;
    }
    closeActionDialog();
    await traceForward();
  }

  function lotSuggestions(inputId, listId, command, args) {
    return new Suggestions({ input: own(inputId), list: own(listId), command, arguments: args,
      text: (lot) => lot.lot_number, idAttribute: "data-lot-id", id: (lot) => lot.lot_id });
  }

  function tabButtons() {
    return Array.from(root.querySelectorAll(".sectionContainer .tab .tablinks"));
  }

  function openTab(clicked) {
    for (const button of tabButtons()) {
      own(button.getAttribute("data-divToShow")).classList.add("hide");
      button.classList.add("inactive");
    }
    clicked.classList.remove("inactive");
    own(clicked.getAttribute("data-divToShow")).classList.remove("hide");
    shell("page_title").textContent = clicked.textContent.trim();
  }

  function wireTabs() {
    for (const button of tabButtons()) button.addEventListener("click", () => openTab(button));
  }

  // The id of the suggestion the trimmed input names; 0 when none is.
  function selectedId(inputId, listId, idAttribute) {
    return suggestedId(own(listId), own(inputId).value.trim(), idAttribute);
  }

  // A failed load leaves its suggestions empty; it is only logged.
  async function loadSuggestions(command, listId, text, idAttribute, id) {
    let items = [];
    try {
      items = await invoke(command);
    } catch (error) {
      console.error(`Errore caricamento ${command}:`, error);
    }
    fillSuggestionList(own(listId), items, { text, idAttribute, id });
    return items;
  }
  function showResult(containerId, nodes, selectable) {
    const container = own(containerId);
    if (nodes.length === 0) {
      const none = document.createElement("p");
      none.className = "trace-none";
      none.textContent = window.t("trace-none");
      container.replaceChildren(none);
      return;
    }
    container.replaceChildren(traceTable(nodes, selectable));
    if (!selectable) return;
    own("traceSelectAll").addEventListener("change", (event) => {
      for (const box of container.querySelectorAll(".trace-select:not(:disabled)")) box.checked = event.target.checked;
    });
  }
  // A trace of years of productions takes a while: its button rests and the
  // sign beside it turns until the answer is in. Resolves with the nodes, or
  // with null after showing a rejection.
  async function traced(command, lotId, buttonId, busyId) {
    const button = own(buttonId);
    const busy = own(busyId);
    button.disabled = true;
    busy.classList.remove("hide");
    try {
      return await invoke(command, { lotId });
    } catch (error) {
      showError("msg-error", error);
      return null;
    } finally {
      busy.classList.add("hide");
      button.disabled = false;
    }
  }

  function backwardTitle(rootLot) {
    own("backwardTitle").textContent = rootLot
      ? window.t("trace-backward-title", { lot: rootLot.lot_number, food: rootLot.food_name }) : "";
  }
  function tickedLotIds() {
    return Array.from(own("forwardTable").querySelectorAll(".trace-select:checked"))
      .map((box) => Number(box.dataset.lotId));
  }

  function openActionDialog() {
    const lotIds = tickedLotIds();
    if (lotIds.length === 0) {
      showError("trace-select-none");
      return;
    }
    own("lotActionCount").textContent = window.t("trace-selected-count", { count: lotIds.length });
    own("lotActionReason").value = "";
    own("lotActionNotes").value = "";
    own("lotActionAuthority").checked = false;
    own("lotActionBackdrop").classList.remove("hide");
  }

  function closeActionDialog() {
    own("lotActionBackdrop").classList.add("hide");
  }
}

function statusBadge(code) {
  const badge = document.createElement("span");
  badge.className = "status-badge";
  if (code === null || code === undefined) {
    badge.textContent = "—";
    badge.style.background = "#9e9e9e";
    badge.style.opacity = "0.6";
    return badge;
  }
  const known = Object.hasOwn(STATUS_COLOURS, code);
  badge.textContent = known ? window.t(`lot-status-${code}`) : code;
  badge.style.background = known ? STATUS_COLOURS[code] : "#9e9e9e";
  return badge;
}

function saleText(sale) {
  const documentPart = sale.document_number ? window.t("trace-sale-document", { number: sale.document_number }) : "";
  return window.t("trace-sale", { customer: sale.customer_name ?? "?", date: formatDate(sale.sale_date),
    document: documentPart, quantity: formatQuantity(sale.quantity) });
}

function selectionCell(node) {
  const cell = document.createElement("td");
  cell.className = "not-print";
  const box = document.createElement("input");
  box.type = "checkbox";
  box.className = "trace-select";
  box.dataset.lotId = String(node.lot_id);
  box.disabled = node.is_root || node.status_code !== "active";
  cell.append(box);
  return cell;
}

function nodeRow(node, selectable) {
  const row = document.createElement("tr");
  if (node.is_root) row.className = "trace-root";
  const statusCell = document.createElement("td");
  statusCell.append(statusBadge(node.status_code));
  row.append(
    ...(selectable ? [selectionCell(node)] : []),
    textCell(node.depth),
    textCell(node.is_root ? `${node.lot_number} ★` : node.lot_number),
    textCell(node.food_name),
    textCell(node.supplier_name || "—"),
    textCell(formatDate(node.production_date)),
    textCell(formatDate(node.expiration_date)),
    statusCell,
  );
  return row;
}

function salesRow(node, columnCount) {
  const row = document.createElement("tr");
  // Printed on the sheet of its lot's row.
  row.className = "trace-sales print-with-previous";
  const cell = textCell(window.t("trace-sales", { sales: node.sales.map(saleText).join(" • ") }));
  cell.colSpan = columnCount;
  row.append(cell);
  return row;
}

function headerRow(selectable) {
  const row = document.createElement("tr");
  if (selectable) {
    const cell = document.createElement("th");
    cell.className = "not-print";
    const all = document.createElement("input");
    all.type = "checkbox";
    all.id = "traceSelectAll";
    cell.append(all);
    row.append(cell);
  }
  for (const key of COLUMNS) {
    const cell = document.createElement("th");
    cell.textContent = window.t(key);
    row.append(cell);
  }
  return row;
}

function traceTable(nodes, selectable) {
  const table = document.createElement("table");
  table.className = "standard-table trace-table";
  const head = document.createElement("thead");
  head.append(headerRow(selectable));
  const body = document.createElement("tbody");
  const columnCount = COLUMNS.length + (selectable ? 1 : 0);
  for (const node of nodes) {
    body.append(nodeRow(node, selectable));
    if (node.sales.length > 0) body.append(salesRow(node, columnCount));
  }
  table.append(head, body);
  return table;
}

async function chosenLot(suggestions, missingKey) {
  const lotId = await suggestions.chosenId();
  if (lotId === 0) {
    showError(missingKey);
    suggestions.input.focus();
  }
  return lotId;
}

function printResult(footer) {
  printPage({ footer });
}
