// The list of quality controls: each with its overall outcome, the detail of
// its lots, editing in the form and deletion.
import { iconCell, textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { ASK_TITLE, badgeCell, rejectedOf, showError } from "./qc-shared.js";
import { editControl } from "./qc-form.js";
import { printPage } from "../../scripts/print-page.js";

function el(id) {
  return document.getElementById(id);
}

export const qcListTab = {
  section: "productionQualityControlsList",
  focus: "qcListSearch",
  onOpen: loadQcList,
  wire() {
    el("qcListSearch").addEventListener("input", () => filterTable("qcListSearch", "qcListTableBody"));
    el("qcListPrint").addEventListener("click", printList);
    el("qcDetailClose").addEventListener("click", closeDetail);
    el("qcDetailModal").addEventListener("click", (event) => {
      if (event.target === el("qcDetailModal")) closeDetail();
    });
  },
};

// The worst outcome among the control's lots.
function overallOutcome(lots) {
  if (lots.some((lot) => lot.outcome === "rejected")) return "rejected";
  if (lots.some((lot) => lot.outcome === "partially_accepted")) return "partially_accepted";
  return "accepted";
}

function controlDate(control) {
  return control.inspection_date ? dateFromYMDToDMY(control.inspection_date) : "";
}

function controlRow(control) {
  const row = document.createElement("tr");
  row.append(
    textCell(control.protocol_number),
    textCell(controlDate(control)),
    textCell(control.inspector_name),
    textCell(control.lots.length),
    badgeCell(overallOutcome(control.lots)),
    iconCell("fa-eye", {}, { title: "Dettaglio lotti", onClick: () => showDetail(control) }),
    iconCell("fa-edit", {}, { onClick: () => editControl(control.id) }),
    iconCell("fa-trash", {}, { onClick: () => deleteControl(control) }),
  );
  return row;
}

export async function loadQcList() {
  try {
    const controls = await invoke("get_qcs");
    el("qcListTableBody").replaceChildren(...controls.map(controlRow));
  } catch (error) {
    console.error("Errore caricamento controlli qualità:", error);
  }
}

function detailRow(lot) {
  const row = document.createElement("tr");
  row.append(
    textCell(lot.lot_number),
    textCell(lot.food_name),
    textCell(formatNumberIT(lot.controlled_quantity)),
    textCell(formatNumberIT(lot.accepted_quantity)),
    textCell(formatNumberIT(rejectedOf(lot.controlled_quantity, lot.accepted_quantity))),
    badgeCell(lot.outcome),
  );
  return row;
}

function showDetail(control) {
  el("qcDetailTitle").textContent = `CONTROLLO ${textOrEmpty(control.protocol_number)} del ${controlDate(control)}`
    + ` — ${textOrEmpty(control.inspector_name)}`;
  el("qcDetailTableBody").replaceChildren(...control.lots.map(detailRow));
  el("qcDetailModal").classList.remove("hide");
}

function closeDetail() {
  el("qcDetailModal").classList.add("hide");
}

async function deleteControl(control) {
  const question = window.t("ownfood-ask-delete-check", { protocol: control.protocol_number });
  if (!(await askDialog(question, ASK_TITLE))) return;
  try {
    message.loadMessage(await invoke("delete_qc", { qcId: control.id }), message.bkGreen);
    await loadQcList();
  } catch (error) {
    showError("ownfood-delete-error", error);
  }
}

function printList() {
  printPage({ footer: "CONTROLLI QUALITÀ" });
}
