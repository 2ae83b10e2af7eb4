// The print window of one incident: it receives the incident with the event
// "init", fills the report and opens the print dialog.
import { lotRows, printOnInit } from "./anomaly-lots.js";
import { actionText, isResolved, statusText } from "./temperature-shared.js";
import { formatDateTime } from "../../scripts/formats.js";

function setText(id, text) {
  document.getElementById(id).textContent = text;
}

function fill({ anomaly }) {
  if (!anomaly) return false;
  const resolved = isResolved(anomaly);
  setText("printDate", formatDateTime(anomaly.detected_at));
  setText("printOperator", anomaly.operator_name ?? "");
  setText("printStatus", statusText(anomaly));
  setText("printDevice", `${anomaly.origin_storage_name ?? ""} (${anomaly.origin_storage_code ?? ""})`);
  setText("printTemperature", `${anomaly.detected_temperature}°C`);
  setText("printResolved", resolved ? formatDateTime(anomaly.resolved_at) : "-");
  setText("printActions", actionText(anomaly.corrective_action));
  setText("printNotes", anomaly.description || window.t("anomaly-none"));
  const details = anomaly.lot_details ?? [];
  document.getElementById("printLots").replaceChildren(...lotRows(details, (quantity) => String(quantity)));
  document.getElementById("printLotsTable").hidden = details.length === 0;
  document.getElementById("printNoLots").hidden = details.length > 0;
  return true;
}

printOnInit(fill);
