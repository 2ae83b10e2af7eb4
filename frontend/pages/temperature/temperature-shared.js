// What the tabs of the temperature page share: the page's state, the unit
// list of the four unit fields, and the small steps of every form.
import { option, within } from "../../scripts/dom.js";
import { field_alert } from "../../scripts/fields.js";
import { message } from "../../scripts/message.js";
import { askDialog } from "../../scripts/bridge.js";

export function userName(user) {
  return `${user?.first_name ?? ""} ${user?.last_name ?? ""}`;
}

// A limit as the form shows it; empty when the unit has none.
export function limitText(value) {
  return value === null || value === undefined ? "" : String(value);
}

// A decimal typed with a comma, as a number; NaN for anything else.
export function commaNumber(text) {
  const value = String(text ?? "").trim().replace(",", ".");
  return value === "" || value === "-" || value === "." ? NaN : Number(value);
}

// The first letter T of a stored date-and-time becomes a blank.
// The corrective actions the incident form offers, as it shows them; any
// other stored text (a LAN device may send one) is shown as it is.
const ACTION_KEYS = new Map([["transfer_food_action", "anomaly-action-transfer"], ["other_action", "anomaly-action-other"]]);

export function actionText(action) {
  if (!action) return window.t("anomaly-none");
  return ACTION_KEYS.has(action) ? window.t(ACTION_KEYS.get(action)) : action;
}

export function isResolved(anomaly) {
  return anomaly.resolved_at !== null && anomaly.resolved_at !== undefined && anomaly.resolved_at !== "";
}

export function statusText(anomaly) {
  return window.t(isResolved(anomaly) ? "anomaly-status-resolved" : "anomaly-status-open");
}

export function green(text) {
  message.loadMessage(text, message.bkGreen);
}

// The shell's yes/no question.
export function ask(key, title, kind = "warning", named) {
  return askDialog(window.t(key, named), title, { kind });
}

// One opening of the page: its state and the steps that read it, on the
// elements under `root`, the page's fragment.
export function openTemperatureState(root) {
  const own = within(root);
  // The page's state, new for each opening.
  const state = {
    logged_user: null,
    devices: [],
    companies: [],
    // The incidents list (a WindowedList), made by the incidents tab.
    anomalyList: null,
    temperature_edit_id: 0,
    anomalyEditID: 0,
    wastes: [],
    currentAnomaly: null,
    anomalies_payload: null,
  };

  return { state, root, own, show, isShown, orange, namedUnit, fillUnitList, loadAnomalies, listedAnomaly };

  function show(id, shown) {
    own(id).classList.toggle("hidden", !shown);
  }

  function isShown(id) {
    return !own(id).classList.contains("hidden");
  }

  function orange(key, field, time) {
    message.loadMessage(window.t(key), message.bkOrange, true, time);
    if (field) field_alert(own(field), time);
  }

  // The unit a field's text names: the first whose name equals the text
  // without surrounding blanks (names may repeat).
  function namedUnit(text) {
    const name = String(text ?? "").trim();
    return state.devices.find((device) => device.name === name) ?? null;
  }

  function fillUnitList() {
    own("listDevices").replaceChildren(
      ...state.devices.map((device) => option(device.name, undefined, { id: String(device.id) })));
  }

  // The incidents the user had in view (at least the first window), read
  // again after a change.
  function loadAnomalies() {
    return state.anomalyList.refresh();
  }

  // The listed incident of that id, if it is in the window.
  function listedAnomaly(id) {
    return state.anomalyList.rows.find((row) => row.id === id) ?? null;
  }
}
