// The print window of the incident list: a summary and one card an incident,
// from the list the page sends with the event "init".
import { element } from "../../scripts/dom.js";
import { LOT_HEAD_KEYS, lotRows, printOnInit } from "./anomaly-lots.js";
import { actionText, isResolved, statusText } from "./temperature-shared.js";
import { formatDateTime } from "../../scripts/formats.js";

const italian = new Intl.NumberFormat("it-IT", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

// The label texts end with their own blank before the value.
function labelled(labelKey, value) {
  const line = element("p", "", window.t(labelKey));
  line.append(element("strong", "", String(value)));
  return line;
}

function lotsTable(details) {
  if (details.length === 0) return element("p", "", window.t("anomaly-detail-no-lots"));
  const table = element("table");
  const head = element("tr");
  for (const key of LOT_HEAD_KEYS) head.append(element("th", "", window.t(key)));
  const body = element("tbody");
  body.append(...lotRows(details, (quantity) => italian.format(quantity ?? 0)));
  table.append(element("thead"), body);
  table.tHead.append(head);
  return table;
}

function card(anomaly, position) {
  const resolved = isResolved(anomaly);
  const title = element("h3", "", window.t("anomaly-list-print-card", { position, date: formatDateTime(anomaly.detected_at) }));
  title.append(element("span", `badge ${resolved ? "resolved" : "open"}`, statusText(anomaly)));
  const grid = element("div", "grid three");
  grid.append(labelled("anomaly-detail-operator", anomaly.operator_name ?? ""),
    labelled("anomaly-detail-device", `${anomaly.origin_storage_name ?? ""} (${anomaly.origin_storage_code ?? ""})`),
    labelled("anomaly-print-temperature", `${anomaly.detected_temperature}°C`),
    labelled("anomaly-print-resolved-at", resolved ? formatDateTime(anomaly.resolved_at) : "-"),
    labelled("anomaly-list-print-lots-count", anomaly.lots_count ?? 0),
    labelled("anomaly-list-print-transfers", anomaly.transfers_count ?? 0));
  const box = element("div", "card");
  box.append(title, grid, labelled("anomaly-list-print-action", actionText(anomaly.corrective_action)));
  if (anomaly.description) box.append(labelled("anomaly-detail-notes", anomaly.description));
  box.append(lotsTable(anomaly.lot_details ?? []));
  return box;
}

function fill({ anomalies }) {
  if (!Array.isArray(anomalies) || anomalies.length === 0) return false;
  const resolved = anomalies.filter(isResolved).length;
  document.getElementById("sumTotal").textContent = String(anomalies.length);
  document.getElementById("sumOpen").textContent = String(anomalies.length - resolved);
  document.getElementById("sumResolved").textContent = String(resolved);
  document.getElementById("sumLots").textContent =
    String(anomalies.reduce((sum, anomaly) => sum + (anomaly.lot_details ?? []).length, 0));
  document.getElementById("cards").replaceChildren(...anomalies.map((anomaly, index) => card(anomaly, index + 1)));
  return true;
}

printOnInit(fill);
