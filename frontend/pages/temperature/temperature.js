// The temperature page: readings of the storage units, incidents with the
// stock they moved or threw away, their correction, deletion and printing.
// One module a part; the page state is made by temperature-shared.js.
import { invoke } from "../../scripts/bridge.js";
import { removeDotFromNumberField } from "../../scripts/fields.js";
import { showError } from "../../scripts/message.js";
import { HEADING_FROM_TAB, wireTabs } from "../../scripts/page-tabs.js";
import { newAnomalyTab, openAnomalyForm } from "./anomaly-form.js";
import { listAnomaliesTab, openAnomalies } from "./anomalies.js";
import { listChecksTab, openReadings } from "./readings.js";
import { openTemperatureState } from "./temperature-shared.js";
import { pageInit } from "../../scripts/page-visit.js";

export const init = pageInit(async (root) => {
  const shared = openTemperatureState(root);
  const { state, own } = shared;
  const readings = openReadings(shared);
  const anomalyForm = openAnomalyForm(shared);
  wireTabs([readings.newCheckTab, listChecksTab, newAnomalyTab, listAnomaliesTab], HEADING_FROM_TAB, root);
  readings.wireReadings();
  openAnomalies(shared).wireAnomalies(anomalyForm.startCorrection);
  anomalyForm.wireAnomalyForm();
  for (const field of root.querySelectorAll(".no-decimals")) removeDotFromNumberField(field);
  document.getElementById("page_title").textContent = root.querySelector(".tablinks").textContent.trim();
  try {
    state.logged_user = await invoke("get_logged_user");
    readings.clearReadingForm();
    anomalyForm.resetOperator();
    anomalyForm.clearForm();
    state.companies = await invoke("get_companies");
  } catch (error) {
    showError("msg-error", error);
  }
  own("tempDevice").focus();
  // Each list fills its part of the page when it answers; one that fails
  // leaves the others.
  const loads = [loadUnits(shared), readings.loadTemperatures(), shared.loadAnomalies()];
  for (const failure of (await Promise.allSettled(loads)).filter((result) => result.status === "rejected")) {
    console.error("Errore caricamento temperature:", failure.reason);
  }
});

async function loadUnits(shared) {
  shared.state.devices = await invoke("get_storage_units");
  shared.fillUnitList();
}
