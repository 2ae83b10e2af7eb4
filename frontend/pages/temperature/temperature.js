// The temperature page: readings of the storage units, incidents with the
// stock they moved or threw away, their correction, deletion and printing.
// One module a part; the page state lives in temperature-shared.js.
import { el } from "../../scripts/dom.js";
import { errorText, invoke } from "../../scripts/bridge.js";
import { removeDotFromNumberField } from "../../scripts/fields.js";
import { message } from "../../scripts/message.js";
import { wireTabs } from "../../scripts/page-tabs.js";
import { clearForm, newAnomalyTab, resetOperator, startCorrection, wireAnomalyForm } from "./anomaly-form.js";
import { listAnomaliesTab, wireAnomalies } from "./anomalies.js";
import { clearReadingForm, listChecksTab, loadTemperatures, newCheckTab, wireReadings } from "./readings.js";
import { fillUnitList, loadAnomalies, resetState, state } from "./temperature-shared.js";

const TABS = [newCheckTab, listChecksTab, newAnomalyTab, listAnomaliesTab];

export async function init() {
  resetState();
  wireTabs(TABS);
  wireReadings();
  wireAnomalies(startCorrection);
  wireAnomalyForm();
  for (const field of document.querySelectorAll(".no-decimals")) removeDotFromNumberField(field);
  document.getElementById("page_title").textContent = document.querySelector(".tablinks").textContent.trim();
  try {
    state.logged_user = await invoke("get_logged_user");
    clearReadingForm();
    resetOperator();
    clearForm();
    state.companies = await invoke("get_companies");
  } catch (error) {
    message.loadMessage(window.t("msg-error", { msg: errorText(error) }), message.bkRed);
  }
  el("tempDevice").focus();
  // Each list fills its part of the page when it answers; one that fails
  // leaves the others.
  const loads = [loadUnits(), loadTemperatures(), loadAnomalies()];
  for (const failure of (await Promise.allSettled(loads)).filter((result) => result.status === "rejected")) {
    console.error("Errore caricamento temperature:", failure.reason);
  }
}

async function loadUnits() {
  state.devices = await invoke("get_storage_units");
  fillUnitList();
}
