// The readings tabs of the temperature page: recording and correcting a
// reading of a storage unit, and the list of readings, newest first and read
// in windows with the search in the back end.
import { invoke } from "../../scripts/bridge.js";
import { getTodayYMDHM, formatDateTime } from "../../scripts/formats.js";
import { field_alert, refuseField } from "../../scripts/fields.js";
import { message, showError, showUnexpectedError } from "../../scripts/message.js";
import { removeEditCells, textCell } from "../../scripts/table-cells.js";
import { windowedTableBody } from "../../scripts/windowed-list.js";
import { ask, commaNumber, green, limitText, userName } from "./temperature-shared.js";
import { printPage } from "../../scripts/print-page.js";

export const listChecksTab = { section: "listChecks", focus: "tempSearch" };

const COLUMNS = 6;

function rangeText(row) {
  return `${row.storage_name} [min: ${limitText(row.storage_min_temperature)}°C - max: ${limitText(row.storage_max_temperature)}°C]`;
}

function readingRow(row) {
  const line = document.createElement("tr");
  line.append(textCell(formatDateTime(row.recorded_at)), textCell(row.recorded_by_user_name), textCell(rangeText(row)),
    textCell(`${row.temperature} °C`, "right"), ...removeEditCells({ id: String(row.id) }));
  return line;
}

function outOfRange(own, reading) {
  const min = own("tempMinValue").value;
  const max = own("tempMaxValue").value;
  if (min === "" || max === "") return false;
  return reading < Number(min) || reading > Number(max);
}

// One opening of the page: the readings and the one on the form.
export function openReadings({ root, own, show, namedUnit, state }) {
  // Made afresh each time the page opens, on that opening's elements.
  let readings;
  const newCheckTab = {
    section: "newCheck",
    focus: "tempDevice",
    onOpen: () => { own("tempDate").value = getTodayYMDHM(); },
  };

  return { newCheckTab, loadTemperatures, wireReadings, clearReadingForm };

  // The first window of the readings.
  function loadTemperatures() {
    return readings.reload();
  }

  function wireReadings() {
    readings = windowedTableBody({ command: "get_temperatures", bodyId: "temperaturesTable",
      pagerId: "temperaturesPager", searchId: "tempSearch", blockOf: readingRow, columns: COLUMNS, root });
    own("tempDevice").addEventListener("input", chooseUnit);
    own("tempAddButton").addEventListener("click", saveReading);
    own("tempCancelButton").addEventListener("click", clearReadingForm);
    own("temperatures_print_btn").addEventListener("click", printReadings);
    own("temperaturesTable").addEventListener("click", onTableClick);
  }

  // Prints every reading of the current search, not only the window.
  function printReadings() {
    return readings.printAll(({ part }) => printPage({ part, root }));
  }

  function chooseUnit() {
    const unit = namedUnit(own("tempDevice").value);
    if (!unit) return;
    own("tempMinValue").value = limitText(unit.min_temperature);
    own("tempMaxValue").value = limitText(unit.max_temperature);
    own("tempExpectedValue").focus();
  }

  function onTableClick(event) {
    const cell = event.target.closest("td[data-action]");
    if (!cell) return;
    const reading = readings.rows.find((row) => String(row.id) === cell.dataset.id);
    if (!reading) return;
    if (cell.dataset.action === "remove") removeReading(reading);
    else editReading(reading);
  }

  async function saveReading() {
    const unit = namedUnit(own("tempDevice").value);
    if (!unit) return refuseField("temperature-select-device", own("tempDevice"));
    if (own("tempExpectedValue").value.trim() === "") return refuseField("temperature-enter-detected-temp", own("tempExpectedValue"));
    const reading = commaNumber(own("tempExpectedValue").value);
    if (outOfRange(own, reading)) {
      message.loadMessage(window.t("temperature-reading-out-of-range"), message.bkOrange);
      field_alert(own("tempExpectedValue"));
    }
    if (!(await ask("temperature-ask-save-data", window.t("temperature-ask-save-reading-title")))) return;
    try {
      const answer = await invoke("insert_temperature", { data: {
        id: state.temperature_edit_id,
        recorded_by_user_id: state.logged_user.id,
        storage_unit_id: unit.id,
        recorded_at: own("tempDate").value.trim(),
        temperature: Number.isNaN(reading) ? null : reading,
        notes: own("tempRegistrationNotes").value.trim(),
      } });
      green(answer);
    } catch (error) {
      return showUnexpectedError(error);
    }
    await readings.refresh();
    clearReadingForm();
  }

  function clearReadingForm() {
    state.temperature_edit_id = 0;
    own("tempDate").value = getTodayYMDHM();
    own("tempOperator").value = userName(state.logged_user);
    for (const id of ["tempDevice", "tempMinValue", "tempMaxValue", "tempExpectedValue", "tempRegistrationNotes"]) own(id).value = "";
    show("tempCancelButton", false);
    own("tempDevice").focus();
  }

  async function removeReading(reading) {
    if (!(await ask("temperature-ask-delete-control", window.t("temperature-ask-delete-control-title"), "warning", { deviceName: reading.storage_name }))) return;
    try {
      await invoke("remove_temperature", { id: reading.id });
    } catch (error) {
      return showError("msg-error", error);
    }
    green(window.t("temperature-check-removed"));
    await readings.refresh();
  }

  function editReading(reading) {
    state.temperature_edit_id = reading.id;
    own("tempOperator").value = reading.recorded_by_user_name;
    own("tempDevice").value = reading.storage_name;
    own("tempMinValue").value = limitText(reading.storage_min_temperature);
    own("tempMaxValue").value = limitText(reading.storage_max_temperature);
    own("tempExpectedValue").value = String(reading.temperature).replace(".", ",");
    own("tempRegistrationNotes").value = reading.notes ?? "";
    root.querySelector('.tablinks[data-divToShow="newCheck"]').click();
    own("tempDate").value = reading.recorded_at;
    show("tempCancelButton", true);
  }
}
