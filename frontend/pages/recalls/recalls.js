// The recalls page: a recall started from a quality control that did not
// accept a lot, after a preview of every lot and customer it reaches; the
// list of recalls with their customers to notify, and deletion; the lots now
// blocked or quarantined, which can be reactivated.
import { option, within } from "../../scripts/dom.js";
import { askDialog, invoke } from "../../scripts/bridge.js";
import { message, showError } from "../../scripts/message.js";
import { iconCell, textCell, textOrEmpty, wholeRow, yesNoText } from "../../scripts/table-cells.js";
import { HEADING_FIXED, wireTabs } from "../../scripts/page-tabs.js";
import { pageInit } from "../../scripts/page-visit.js";
import { WindowedList } from "../../scripts/windowed-list.js";
import { modalDialog } from "../../scripts/modal-dialog.js";
import { countText, formatDate, formatQuantity } from "../../scripts/formats.js";

const ASK_TITLE_KEY = "recalls-ask-title";

function ask(text) {
  return askDialog(text, window.t(ASK_TITLE_KEY));
}

function refusedLots(control) {
  return control.lots.filter((lot) => lot.outcome !== "accepted");
}

export const init = pageInit(openRecalls);

// The frame's own elements, around every page.
const shell = (id) => document.getElementById(id);

// One opening of the page, on the elements under `root`: its state and what
// acts on it.
async function openRecalls(root) {
  const own = within(root);
  let previewedQcLotId = 0;
  let previewedLotId = 0;
  // The recalls, newest first, a window at a time; searched in the back end.
  let recalls;
  // The controls that did not accept a lot, offered newest first a window at a
  // time (they grow without end); the search finds any of them in the back end.
  let controlChoice;

  shell("page_title").textContent = window.t("nav-recalls");
  shell("head_page_title").textContent = "QUORBEL | Tracciabilità Alimentare | RICHIAMI";
  const customersDialog = modalDialog(own("recallCustomersOverlay"));
  controlChoice = new WindowedList({
    command: "get_qcs",
    container: own("recallQc"),
    footer: own("recallQcPager"),
    searchInput: own("recallQcSearch"),
    filters: () => ({ notAccepted: true, recallChoice: true }),
    headBlock: () => option("", window.t("choose-control")),
    blockOf: (control) => option(control.id, window.t("recalls-control-option",
      { protocol: textOrEmpty(control.protocol_number), date: formatDate(control.inspection_date) })),
    emptyBlock: () => [],
  });
  recalls = new WindowedList({
    command: "get_recalls",
    container: own("recallsTable").tBodies[0],
    footer: own("recallsFooter"),
    searchInput: own("recallsSearch"),
    blockOf: recallRow,
    emptyBlock: () => [],
  });
  wireTabs([
    { section: "newRecall", focus: "recallQc" },
    { section: "recallsList", focus: "recallsTable", onOpen: () => recalls.refresh() },
    { section: "recallsReopen", focus: "reopenTable", onOpen: loadBlockedLots },
  ], HEADING_FIXED, root);
  root.querySelector('.tablinks[data-divToShow="newRecall"]').click();
  await loadControls();
  await recalls.reload();
  await loadBlockedLots();
  wireControls();

  function wireControls() {
    // A new search offers other controls: the one chosen goes with its lots.
    own("recallQcSearch").addEventListener("input", () => {
      own("recallQc").value = "";
      fillLots();
    });
    own("recallQc").addEventListener("change", fillLots);
    own("recallPreviewButton").addEventListener("click", previewRecall);
    own("recallCancelButton").addEventListener("click", clearForm);
    own("recallConfirmButton").addEventListener("click", confirmRecall);
    own("recallCustomersClose").addEventListener("click", customersDialog.close);
    own("recallCustomersOverlay").addEventListener("click", (event) => {
      if (event.target === own("recallCustomersOverlay")) customersDialog.close();
    });
  }

  async function loadControls() {
    await controlChoice.reload();
    fillLots();
  }

  function fillLots() {
    const choice = own("recallLot");
    choice.replaceChildren(option("", window.t("choose-lot")));
    const control = controlChoice.rows.find((candidate) => String(candidate.id) === own("recallQc").value);
    if (!control) return;
    for (const lot of refusedLots(control)) {
      const text = `${textOrEmpty(lot.lot_number)} · ${textOrEmpty(lot.food_name)} · ${textOrEmpty(lot.outcome)}`;
      choice.append(option(lot.id, text, { lotId: lot.lot_id, lotNumber: textOrEmpty(lot.lot_number) }));
    }
  }

  async function previewRecall() {
    const selected = own("recallLot").selectedOptions[0];
    if (!selected || selected.value === "") {
      showError("recalls-select-qc-lot");
      return;
    }
    previewedQcLotId = Number(selected.value);
    previewedLotId = Number(selected.dataset.lotId);
    let preview;
    try {
      preview = await invoke("preview_recall", { lotId: previewedLotId });
    } catch (error) {
      showError("recalls-preview-error", error);
      return;
    }
    own("recallPreviewTable").tBodies[0].replaceChildren(...preview.lots.map(previewRow));
    own("recallSummary").textContent = summaryOf(preview);
    own("recallPreview").classList.remove("hide");
  }

  async function confirmRecall() {
    if (previewedQcLotId === 0 || previewedLotId === 0) {
      showError("recalls-preview-first");
      return;
    }
    const reason = own("recallReason").value.trim();
    if (reason === "") {
      showError("recalls-enter-reason");
      return;
    }
    const notes = own("recallNotes").value.trim();
    const consequence = own("recallConsequence").value;
    const count = own("recallPreviewTable").tBodies[0].rows.length;
    if (!(await ask(window.t("recalls-ask-apply", { consequence, count })))) return;
    const data = {
      qc_lot_id: previewedQcLotId,
      lot_id: previewedLotId,
      consequence,
      reason,
      notes: notes === "" ? null : notes,
      authority_notified: own("recallAuthority").checked,
    };
    try {
      message.loadMessage(textOrEmpty(await invoke("create_recall", { data })), message.bkGreen);
    } catch (error) {
      showError("recalls-apply-error", error);
      return;
    }
    await clearForm();
    await recalls.refresh();
    await loadBlockedLots();
  }

  // Empties the form and offers the controls afresh.
  function clearForm() {
    own("recallQcSearch").value = "";
    own("recallReason").value = "";
    own("recallNotes").value = "";
    own("recallAuthority").checked = false;
    own("recallPreview").classList.add("hide");
    own("recallPreviewTable").tBodies[0].replaceChildren();
    previewedQcLotId = 0;
    previewedLotId = 0;
    return loadControls();
  }

  function recallRow(recall) {
    const row = document.createElement("tr");
    row.append(
      textCell(recall.recall_code),
      textCell(formatDate(recall.opened_at), "centered"),
      textCell(recall.recall_type_name),
      textCell(recall.lots.length, "centered"),
      textCell(recall.reason),
      textCell(yesNoText(recall.authority_notified === 1).toLocaleUpperCase(), "centered"),
      iconCell("fa-user-group", {}, { title: window.t("recalls-customers-action"), onClick: () => showCustomers(own, recall, customersDialog) }),
      iconCell("fa-trash", {}, { title: window.t("recalls-delete-action"), onClick: () => deleteRecall(recall) }),
    );
    return row;
  }

  async function deleteRecall(recall) {
    if (!(await ask(window.t("recalls-ask-delete", { code: textOrEmpty(recall.recall_code) })))) return;
    try {
      message.loadMessage(textOrEmpty(await invoke("delete_recall", { recallId: recall.id })), message.bkGreen);
    } catch (error) {
      showError("recalls-delete-error", error);
      return;
    }
    await recalls.refresh();
    await loadBlockedLots();
  }

  function blockedRow(lot) {
    const row = document.createElement("tr");
    const description = textOrEmpty(lot.status_description);
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = window.t("recalls-reopen-button");
    button.addEventListener("click", () => reopenLot(lot));
    const action = document.createElement("td");
    action.className = "not-print";
    action.append(button);
    row.append(
      textCell(lot.lot_number),
      textCell(lot.food_name),
      textCell(description === "" ? lot.status_code : `${textOrEmpty(lot.status_code)} — ${description}`),
      action,
    );
    return row;
  }

  async function loadBlockedLots() {
    try {
      const lots = await invoke("get_blocked_lots");
      own("reopenTable").tBodies[0].replaceChildren(...lots.map(blockedRow));
    } catch (error) {
      console.error("get_blocked_lots error:", error);
    }
  }

  async function reopenLot(lot) {
    const number = textOrEmpty(lot.lot_number);
    const reason = await window.prompt(window.t("recalls-reason-prompt", { lot: number }), "");
    if (reason === null || reason === undefined) return;
    if (!(await ask(window.t("recalls-ask-reopen", { lot: number })))) return;
    try {
      message.loadMessage(textOrEmpty(await invoke("reopen_lot", { lotId: lot.lot_id, reason })), message.bkGreen);
    } catch (error) {
      showError("recalls-reopen-error", error);
      return;
    }
    await loadBlockedLots();
    await recalls.refresh();
  }
}

function previewRow(lot) {
  const row = document.createElement("tr");
  if (lot.is_root) row.className = "recall-root";
  row.append(
    textCell(lot.is_root ? window.t("recalls-root") : window.t("recalls-descendant", { depth: lot.depth })),
    textCell(lot.lot_number),
    textCell(lot.food_name),
    textCell(formatQuantity(Number(lot.available) || 0), "number"),
    textCell(formatQuantity(Number(lot.sold_quantity) || 0), "number"),
    textCell(lot.sold_customers, "centered"),
  );
  return row;
}

function summaryOf(preview) {
  let summary = window.t("recalls-root-summary",
    { lot: textOrEmpty(preview.root_lot_number), food: textOrEmpty(preview.root_food_name) });
  if (preview.root_is_semi) summary += window.t("recalls-root-semi");
  summary += ` · ${countText("recalls-lots-involved", preview.total_lots)}`;
  if (preview.total_sold_customers !== 0) summary += ` · ${countText("recalls-customers-to-notify", preview.total_sold_customers)}`;
  return summary;
}

function mailCell(address, lotList) {
  const cell = document.createElement("td");
  if (textOrEmpty(address) === "") return cell;
  const link = document.createElement("a");
  link.href = `mailto:${encodeURIComponent(address)}?subject=${encodeURIComponent(window.t("recalls-email-subject", { lots: lotList }))}`;
  link.target = "_blank";
  link.title = window.t("recalls-write-email");
  link.textContent = address;
  cell.append(link);
  return cell;
}

function customerRow(customer, lotList) {
  const row = document.createElement("tr");
  row.append(
    textCell(customer.customer_name),
    mailCell(customer.email, lotList),
    textCell(customer.phone),
    textCell(formatQuantity(Number(customer.quantity) || 0), "number"),
  );
  return row;
}

async function showCustomers(own, recall, dialog) {
  let customers;
  try {
    customers = await invoke("get_recall_customers", { recallId: recall.id });
  } catch (error) {
    showError("recalls-customers-error", error);
    return;
  }
  const lotList = recall.lots.map((lot) => textOrEmpty(lot.lot_number)).join(", ");
  own("recallCustomersTitle").textContent = window.t("recalls-customers-title", { code: textOrEmpty(recall.recall_code), lots: lotList });
  const rows = customers.length === 0 ? [wholeRow(window.t("recalls-no-customers"), 4)] : customers.map((customer) => customerRow(customer, lotList));
  own("recallCustomersTable").tBodies[0].replaceChildren(...rows);
  dialog.open();
}

