// The incidents list of the temperature page, newest first and read in
// windows with the search in the back end: its table, the detail window of
// one incident, the deletion, and the two print windows.
import { showError } from "../../scripts/message.js";
import { invoke } from "../../scripts/bridge.js";
import { closeWindow } from "../../scripts/print-window.js";
import { iconCell, textCell } from "../../scripts/table-cells.js";
import { windowedTableBody } from "../../scripts/windowed-list.js";
import { lotRows } from "./anomaly-lots.js";
import { actionText, ask, green, statusText } from "./temperature-shared.js";
import { formatDateTime, formatQuantity } from "../../scripts/formats.js";
import { modalDialog } from "../../scripts/modal-dialog.js";

export const listAnomaliesTab = { section: "listAnomalies", focus: "anomalySearch" };

const PRINT_SIZE = { width: 1000, height: 800, minWidth: 800, minHeight: 600 };
const SINGLE_PRINT = { label: "stampa-anomalia", url: "pages/temperature/temperature_anomaly_print.html",
  titleKey: "anomaly-print-title" };
const LIST_PRINT = { label: "stampa-elenco-anomalie", url: "pages/temperature/temperature_anomalies_list_print.html",
  titleKey: "anomaly-list-print-title" };
// The window's page needs a moment to start listening for its data.
const INIT_DELAY_MS = 1000;
const COLUMNS = 7;

function anomalyRow(row) {
  const line = document.createElement("tr");
  const data = { id: String(row.id) };
  line.append(textCell(formatDateTime(row.detected_at)), textCell(row.operator_name),
    textCell(`${row.origin_storage_name} [${row.origin_storage_code}]`), textCell(`${row.detected_temperature} °C`, "right"),
    iconCell("fa-trash", { action: "remove", ...data }, { title: window.t("row-delete") }),
    iconCell("fa-edit", { action: "edit", ...data }, { title: window.t("edit") }),
    iconCell("fa-info-circle", { action: "detail", ...data }, { title: window.t("row-info") }));
  return line;
}

async function openPrintWindow({ label, url, titleKey }, data) {
  try {
    await closeWindow(label);
    const printWindow = await window.shell.window.create(label, { url, title: window.t(titleKey), ...PRINT_SIZE });
    await printWindow.center();
    setTimeout(async () => {
      await printWindow.emit("init", data);
      await printWindow.setFocus();
    }, INIT_DELAY_MS);
  } catch (error) {
    console.error("Errore finestra di stampa:", error);
    showError("temperature-print-window-error");
  }
}

// One opening of the page: the list of incidents.
export function openAnomalies({ root, own, show, orange, listedAnomaly, loadAnomalies, state }) {
  let detailDialog = null;
  return { wireAnomalies };

  function wireAnomalies(startCorrection) {
    state.anomalyList = windowedTableBody({ command: "get_temperature_incidents", bodyId: "anomaliesTable",
      pagerId: "anomaliesPager", searchId: "anomalySearch", blockOf: anomalyRow, columns: COLUMNS, root });
    own("list_anomalies_print_btn").addEventListener("click", printList);
    own("anomaliesTable").addEventListener("click", (event) => {
      const cell = event.target.closest("td[data-action]");
      const anomaly = cell && listedAnomaly(Number(cell.dataset.id));
      if (!anomaly) return;
      if (cell.dataset.action === "remove") removeAnomaly(anomaly);
      else if (cell.dataset.action === "edit") startCorrection(anomaly.id);
      else showDetail(anomaly);
    });
    detailDialog = modalDialog(own("anomalyDetailModal"), { hiddenClass: "hidden" });
    for (const id of ["anomalyDetailClose", "anomalyDetailCloseButton"]) own(id).addEventListener("click", detailDialog.close);
    own("anomalyDetailPrint").addEventListener("click", printCurrent);
  }

  async function removeAnomaly(anomaly) {
    if (!(await ask("temperature-ask-delete-anomaly", window.t("temperature-ask-delete-anomaly-title")))) return;
    try {
      green(await invoke("remove_temperature_incident", { id: anomaly.id, userId: state.logged_user.id }));
    } catch (error) {
      return showError("msg-error", error);
    }
    await loadAnomalies();
  }

  function showDetail(anomaly) {
    state.currentAnomaly = anomaly;
    own("detailDate").textContent = formatDateTime(anomaly.detected_at);
    own("detailOperator").textContent = anomaly.operator_name;
    own("detailStatus").textContent = statusText(anomaly);
    own("detailDevice").textContent = `${anomaly.origin_storage_name} (${anomaly.origin_storage_code})`;
    own("detailTemperature").textContent = `${anomaly.detected_temperature}°C`;
    own("detailActions").textContent = actionText(anomaly.corrective_action);
    own("detailNotes").textContent = anomaly.description || window.t("anomaly-none");
    const details = anomaly.lot_details ?? [];
    own("detailLotsBody").replaceChildren(...lotRows(details, (quantity) => formatQuantity(quantity)));
    show("detailLotsTable", details.length > 0);
    show("detailNoLots", details.length === 0);
    detailDialog.open();
  }

  function printCurrent() {
    if (!state.currentAnomaly) return orange("temperature-no-anomaly-to-print");
    openPrintWindow(SINGLE_PRINT, { anomaly: state.currentAnomaly });
  }

  // Prints every incident, whatever the search field hides.
  async function printList() {
    const anomalies = await state.anomalyList.everyRowForPrint();
    if (!anomalies) return;
    if (anomalies.length === 0) return orange("temperature-no-anomaly-to-print");
    openPrintWindow(LIST_PRINT, { anomalies });
  }
}
