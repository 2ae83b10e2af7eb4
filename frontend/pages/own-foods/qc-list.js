// The list of quality controls, newest first and read in windows with the
// search in the back end: each with its overall outcome, the detail of its
// lots, editing in the form and deletion.
import { within } from "../../scripts/dom.js";
import { askDialog, invoke } from "../../scripts/bridge.js";
import { message, showError } from "../../scripts/message.js";
import { iconCell, textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { windowedTableBody } from "../../scripts/windowed-list.js";
import { ASK_TITLE_KEY, badgeCell, rejectedOf } from "./qc-shared.js";
import { wireModal } from "./own-foods-shared.js";
import { printPage } from "../../scripts/print-page.js";
import { formatDate, formatQuantity } from "../../scripts/formats.js";

const COLUMNS = 8;

// The worst outcome among the control's lots.
function overallOutcome(lots) {
  if (lots.some((lot) => lot.outcome === "rejected")) return "rejected";
  if (lots.some((lot) => lot.outcome === "partially_accepted")) return "partially_accepted";
  return "accepted";
}

function controlDate(control) {
  return control.inspection_date ? formatDate(control.inspection_date) : "";
}

function detailRow(lot) {
  const row = document.createElement("tr");
  row.append(
    textCell(lot.lot_number),
    textCell(lot.food_name),
    textCell(formatQuantity(lot.controlled_quantity)),
    textCell(formatQuantity(lot.accepted_quantity)),
    textCell(formatQuantity(rejectedOf(lot.controlled_quantity, lot.accepted_quantity))),
    badgeCell(lot.outcome),
  );
  return row;
}

function showDetail(find, control, dialog) {
  find("qcDetailTitle").textContent = `CONTROLLO ${textOrEmpty(control.protocol_number)} del ${controlDate(control)}`
    + ` — ${textOrEmpty(control.inspector_name)}`;
  find("qcDetailTableBody").replaceChildren(...control.lots.map(detailRow));
  dialog.open();
}

// One opening of the page: the list of controls.
export function openQcList(root) {
  const find = within(root);
  // Made afresh each time the page opens, on that opening's elements.
  let controls;
  let detailDialog = null;
  // Opens a control in the form. The page connects it: the form refreshes this
  // list after a save, so the list must not import the form.
  let editControl = () => {};
  const qcListTab = {
    section: "productionQualityControlsList",
    focus: "qcListSearch",
    onOpen: () => controls.reload(),
    wire() {
      controls = windowedTableBody({ command: "get_qcs", bodyId: "qcListTableBody", pagerId: "qcListPager",
        searchId: "qcListSearch", blockOf: controlRow, columns: COLUMNS, root });
      find("qcListPrint").addEventListener("click", printList);
      detailDialog = wireModal(find("qcDetailModal"));
    },
  };

  return { onEditControl, qcListTab, refreshQcList };

  function onEditControl(open) {
    editControl = open;
  }

  function controlRow(control) {
    const row = document.createElement("tr");
    row.append(
      textCell(control.protocol_number),
      textCell(controlDate(control)),
      textCell(control.inspector_name),
      textCell(control.lots.length),
      badgeCell(overallOutcome(control.lots)),
      iconCell("fa-eye", {}, { title: window.t("ownfood-lots-detail"), onClick: () => showDetail(find, control, detailDialog) }),
      iconCell("fa-edit", {}, { onClick: () => editControl(control.id) }),
      iconCell("fa-trash", {}, { onClick: () => deleteControl(control) }),
    );
    return row;
  }

  // After a save or a removal: the controls the user had in view, read again.
  function refreshQcList() {
    return controls.refresh();
  }

  async function deleteControl(control) {
    const question = window.t("ownfood-ask-delete-check", { protocol: control.protocol_number });
    if (!(await askDialog(question, window.t(ASK_TITLE_KEY)))) return;
    try {
      message.loadMessage(await invoke("delete_qc", { qcId: control.id }), message.bkGreen);
      await refreshQcList();
    } catch (error) {
      showError("ownfood-delete-error", error);
    }
  }

  // Prints every control of the current search, not only the window.
  function printList() {
    return controls.printAll(({ part }) => printPage({ footer: window.t("print-footer-quality-controls"), part }));
  }
}
