// The print window of the incident list: a summary and one card an incident,
// from the list the page sends with the event "init".
import { lotRows, printOnInit } from "./anomaly-lots.js";
import { actionText, isResolved } from "./temperature-shared.js";
import { formatDateTime } from "../../scripts/formats.js";

const italian = new Intl.NumberFormat("it-IT", { minimumFractionDigits: 2, maximumFractionDigits: 2 });

function element(tag, text, className) {
  const created = document.createElement(tag);
  if (className) created.className = className;
  if (text !== undefined) created.textContent = text;
  return created;
}

function labelled(label, value) {
  const line = element("p", label + " ");
  line.append(element("strong", String(value)));
  return line;
}

function lotsTable(details) {
  if (details.length === 0) return element("p", "Nessun lotto coinvolto in questa anomalia.");
  const table = element("table");
  const head = element("tr");
  for (const title of ["LOTTO", "ALIMENTO", "AZIONE", "QUANTITÀ", "DA STORAGE", "A STORAGE"]) head.append(element("th", title));
  const body = element("tbody");
  body.append(...lotRows(details, (quantity) => italian.format(quantity ?? 0)));
  table.append(element("thead"), body);
  table.tHead.append(head);
  return table;
}

function card(anomaly, position) {
  const resolved = isResolved(anomaly);
  const title = element("h3", `Anomalia #${position} - ${formatDateTime(anomaly.detected_at)}`);
  title.append(element("span", resolved ? "RISOLTA" : "APERTA", `badge ${resolved ? "resolved" : "open"}`));
  const grid = element("div", undefined, "grid three");
  grid.append(labelled("Operatore:", anomaly.operator_name ?? ""),
    labelled("Dispositivo:", `${anomaly.origin_storage_name ?? ""} (${anomaly.origin_storage_code ?? ""})`),
    labelled("Temp. rilevata:", `${anomaly.detected_temperature}°C`),
    labelled("Risolto il:", resolved ? formatDateTime(anomaly.resolved_at) : "-"),
    labelled("Lotti coinvolti:", anomaly.lots_count ?? 0), labelled("Trasferimenti:", anomaly.transfers_count ?? 0));
  const box = element("div", undefined, "card");
  box.append(title, grid, labelled("Azione correttiva:", actionText(anomaly.corrective_action)));
  if (anomaly.description) box.append(labelled("Note:", anomaly.description));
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
