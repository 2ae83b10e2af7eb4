// The new-incident tab of the temperature page: the incident form, its stock
// panel (the placements of the unit, to move or throw away) and the
// correction of a recorded incident. Nothing is moved or thrown away here:
// the page only composes the record the back end carries out.
import { refuseField } from "../../scripts/fields.js";
import { showError, showUnexpectedError } from "../../scripts/message.js";
import { el, option } from "../../scripts/dom.js";
import { invoke } from "../../scripts/bridge.js";
import { getTodayYMDHM, formatNumberIT, formatDate, formatQuantity } from "../../scripts/formats.js";
import { iconCell, textCell } from "../../scripts/table-cells.js";
import { ask, commaNumber, green, isShown, limitText, orange, show, userName } from "./temperature-shared.js";

export const newAnomalyTab = { section: "newAnomaly", focus: "anomalyDevice" };

const TRANSFER = "transfer_food_action";
const OTHER = "other_action";
const WARNING_MS = 10000;
const HIGHLIGHT_MS = 12000;

function chooseAction() {
  const other = el("anomalyCorrectiveActions").value === OTHER;
  show("corrective_btn", !other);
  if (other) {
    show("corrective_actions_div", false);
    el("anomalyDescription").focus();
  }
}

function placementRows() {
  return Array.from(el("device_foods_body").querySelectorAll("tr[data-lot-storage-id]"));
}

function allocationRows() {
  return Array.from(el("new_allocation_body").querySelectorAll("tr"));
}

function allocatedFor(foodName, lotNumber) {
  return allocationRows().filter((row) => row.dataset.foodName === foodName && row.dataset.lotNumber === lotNumber)
    .reduce((sum, row) => sum + Number(row.dataset.quantity), 0);
}

function showPlacements({ white }) {
  for (const row of placementRows()) {
    row.classList.remove("hidden");
    if (white) row.classList.remove("discarded");
  }
}

function moveEverything() {
  el("new_allocation_body").replaceChildren();
  show("edit_foods_in_device_div", false);
  show("tranfer_all_div", true);
  showPlacements({ white: true });
  show("transfer_all_foods_btn", false);
}

function markIncoherent(row) {
  const rows = allocationRows().filter((line) => line.dataset.foodName === row.dataset.foodName
    && line.dataset.lotNumber === row.dataset.lotNumber);
  for (const line of rows) line.classList.add("incoherent");
  setTimeout(() => { for (const line of rows) line.classList.remove("incoherent"); }, HIGHLIGHT_MS);
}

function detectedValue() {
  const value = commaNumber(el("anomalyDetectedValue").value);
  return Number.isNaN(value) ? null : value;
}

async function send(command, data, question) {
  if (!(await ask(question, window.t("temperature-ask-anomaly-title")))) return false;
  try {
    green(await invoke(command, { data }));
    return true;
  } catch (error) {
    showUnexpectedError(error);
    return false;
  }
}

function summaryRow(anomaly, detail) {
  const row = document.createElement("tr");
  const discarded = !detail.to_storage_name && detail.action === "eliminato";
  const destination = `${detail.action} → ${discarded ? "(buttato)" : detail.to_storage_name ?? ""}`;
  // One cell under each heading: the list reports neither expiry nor supplier.
  row.append(textCell(anomaly.origin_storage_name), textCell(detail.lot_number), textCell("-"), textCell("-"),
    textCell(detail.food_name), textCell(`${formatQuantity(detail.quantity)} ${detail.unit_symbol}`, "right"),
    textCell(destination), textCell(""));
  return row;
}

// Shows a stored action the list does not offer (a LAN client may store any
// text) as an extra choice, so that saving keeps it.
function chooseStoredAction(action) {
  const select = el("anomalyCorrectiveActions");
  select.querySelector("option[data-stored]")?.remove();
  const wanted = action || OTHER;
  if (![...select.options].some((offered) => offered.value === wanted)) {
    select.append(option(wanted, wanted, { stored: "" }));
  }
  select.value = wanted;
}

// One opening of the page: the incident on the form.
export function openAnomalyForm({ listedAnomaly, loadAnomalies, namedUnit, state }) {
  // The placement being moved row by row: its lot and its id.
  let moving = null;

  return { wireAnomalyForm, clearForm, resetOperator, startCorrection };

  function wireAnomalyForm() {
    el("anomalyDevice").addEventListener("input", chooseUnit);
    el("anomalyCorrectiveActions").addEventListener("change", chooseAction);
    el("corrective_btn").addEventListener("click", openStockPanel);
    el("transfer_btn").addEventListener("click", addMove);
    el("cancel_transfer_btn").addEventListener("click", cancelSingleTransfer);
    el("transfer_all_foods_btn").addEventListener("click", moveEverything);
    el("canc_corrective_btn").addEventListener("click", closeStockPanel);
    el("anomalySaveButton").addEventListener("click", save);
    el("anomalyCancelEdit").addEventListener("click", () => { endCorrection(); clearForm(); });
  }

  function chooseUnit() {
    const unit = namedUnit(el("anomalyDevice").value);
    if (!unit) return;
    el("anomalyStorageTempMin").value = limitText(unit.min_temperature);
    el("anomalyStorageTempMax").value = limitText(unit.max_temperature);
    el("anomalyDetectedValue").focus();
  }

  function isDiscarded(row) {
    return state.wastes.some((waste) => String(waste.lot_storage_id) === row.dataset.lotStorageId);
  }

  function companyName(id) {
    return state.companies.find((company) => company.id === id)?.legal_name ?? "";
  }

  async function openStockPanel() {
    if (el("anomalyDetectedValue").value.trim() === "") return orange("temperature-enter-detected-temp-dots", "anomalyDetectedValue");
    if (el("anomalyDevice").value.trim() === "") return orange("temperature-choose-device-first", "anomalyDevice");
    const unit = namedUnit(el("anomalyDevice").value);
    if (!unit) return;
    state.wastes = [];
    let placements;
    try {
      placements = await invoke("get_lot_storage_by_storage_id", { storageId: unit.id });
    } catch (error) {
      return showUnexpectedError(error);
    }
    el("corrective_action_device").textContent = unit.name;
    el("device_foods_body").replaceChildren(...placements.map((placement) => placementRow(placement, unit.name)));
    show("corrective_actions_div", true);
  }

  function placementRow(placement, unitName) {
    const row = document.createElement("tr");
    Object.assign(row.dataset, { lotNumber: placement.lot_number, foodName: placement.food_name,
      quantity: String(placement.stored_quantity), lotStorageId: String(placement.lot_storage_id) });
    row.append(textCell(unitName), textCell(placement.lot_number), textCell(formatDate(placement.expiration_date)),
      textCell(companyName(placement.supplier_id)), textCell(placement.food_name),
      textCell(formatQuantity(placement.stored_quantity), "right"),
      iconCell("fa-trash", { action: "discard" }, { onClick: () => markDiscarded(row) }),
      iconCell("fa-sync", { action: "move" }, { onClick: () => startMove(row) }));
    return row;
  }

  async function markDiscarded(row) {
    if (isDiscarded(row)) return;
    if (!(await ask("temperature-ask-delete-food", window.t("temperature-waste-food-title"), "info"))) return;
    state.wastes.push({ lot_storage_id: Number(row.dataset.lotStorageId) });
    row.classList.add("discarded");
    for (const cell of row.querySelectorAll("td[data-action]")) cell.replaceWith(textCell(""));
  }

  function startMove(row) {
    if (isShown("edit_foods_in_device_div") && allocationRows().length === 0) {
      return orange("temperature-finish-transfer-first", "anomalyTransferQtTo", WARNING_MS);
    }
    el("anomalyTransferActualDevice").value = el("corrective_action_device").textContent;
    el("anomalyTransferQtIn").value = formatNumberIT(row.dataset.quantity);
    el("anomalyTransferQtTo").value = formatNumberIT(row.dataset.quantity);
    el("transfer_food_name").textContent = row.dataset.foodName;
    el("transfer_lot_number").textContent = row.dataset.lotNumber;
    moving = { ...row.dataset };
    show("tranfer_all_div", false);
    show("edit_foods_in_device_div", true);
    el("anomalyTransferQtTo").focus();
    row.classList.add("hidden");
  }

  function addMove() {
    if (!moving) return;
    const quantityText = el("anomalyTransferQtTo").value.trim();
    if (quantityText === "") return refuseField("temperature-choose-qty-to-move", el("anomalyTransferQtTo"));
    const quantity = commaNumber(quantityText);
    const inUnit = commaNumber(el("anomalyTransferQtIn").value);
    if (quantity > inUnit) return refuseField("temperature-qty-exceeds-storage", el("anomalyTransferQtTo"));
    if (allocatedFor(moving.foodName, moving.lotNumber) === inUnit) {
      return refuseField("temperature-already-transferred", el("anomalyTransferQtTo"));
    }
    const destination = namedUnit(el("anomalyTransferToDevice").value);
    if (!destination) return refuseField("temperature-choose-storage-unit", el("anomalyTransferToDevice"));
    if (el("anomalyTransferActualDevice").value.toLowerCase() === el("anomalyTransferToDevice").value.trim().toLowerCase()) {
      return refuseField("temperature-origin-dest-same", el("anomalyTransferToDevice"));
    }
    const row = document.createElement("tr");
    Object.assign(row.dataset, { foodName: moving.foodName, lotNumber: moving.lotNumber, lotStorageId: moving.lotStorageId,
      toDevice: String(destination.id), quantity: String(quantity) });
    row.append(textCell(destination.name), textCell(moving.foodName), textCell(moving.lotNumber),
      textCell(formatQuantity(quantity), "right"), iconCell("fa-trash", {}, { onClick: () => row.remove() }));
    el("new_allocation_body").append(row);
    el("anomalyTransferQtTo").value = "";
  }

  function cancelSingleTransfer() {
    el("new_allocation_body").replaceChildren();
    show("edit_foods_in_device_div", false);
    el("anomalyTransferQtTo").value = "";
    el("anomalyTransferToDevice").value = "";
    moving = null;
    showPlacements({ white: false });
  }

  function closeStockPanel() {
    el("device_foods_body").replaceChildren();
    el("new_allocation_body").replaceChildren();
    show("edit_foods_in_device_div", false);
    show("tranfer_all_div", false);
    show("corrective_actions_div", false);
    show("transfer_all_foods_btn", true);
    state.wastes = [];
    moving = null;
  }

  // The first placement not thrown away whose moves do not add up to it.
  function incoherentPlacement() {
    return placementRows().find((row) => !isDiscarded(row)
      && allocatedFor(row.dataset.foodName, row.dataset.lotNumber) !== Number(row.dataset.quantity));
  }

  // The stock checks of a new incident; true when one refused the save.
  function stockRefused() {
    const action = el("anomalyCorrectiveActions").value;
    const single = isShown("edit_foods_in_device_div");
    const all = isShown("tranfer_all_div");
    const rows = placementRows();
    if (action === TRANSFER && !single && !all) {
      if (state.wastes.length === 0) {
        refuseField("temperature-corrective-transfer-missing", el("anomalyCorrectiveActions"));
        return true;
      }
      if (state.wastes.length < rows.length) {
        showError("temperature-food-not-cleared");
        return true;
      }
    }
    if (all) {
      const target = namedUnit(el("anomalyDeviceNew").value);
      if (!target) {
        refuseField("temperature-choose-destination", el("anomalyDeviceNew"));
        return true;
      }
      // Units, not texts: the incident's unit field may hold blanks around the same name.
      if (target.id === namedUnit(el("anomalyDevice").value)?.id) {
        refuseField("temperature-origin-dest-same", el("anomalyDeviceNew"));
        return true;
      }
    }
    if (single) {
      const incoherent = incoherentPlacement();
      if (incoherent) {
        showError("temperature-qty-incoherent", undefined, WARNING_MS);
        markIncoherent(incoherent);
        return true;
      }
    }
    return false;
  }

  function incidentRecord(unit) {
    const action = el("anomalyCorrectiveActions").value;
    const base = { date: el("anomalyDate").value, operator_id: state.logged_user.id, origin_storage_id: unit.id,
      detected_temperature: detectedValue(), corrective_actions: action, note: el("anomalyDescription").value };
    if (action === OTHER) return { ...base, reporting_type: 0, transfers: [], wastes: [] };
    if (isShown("tranfer_all_div")) {
      const to = namedUnit(el("anomalyDeviceNew").value).id;
      const transfers = placementRows().map((row) => ({ lot_storage_id: Number(row.dataset.lotStorageId),
        quantity: Number(row.dataset.quantity), to_device: to }));
      return { ...base, reporting_type: 1, transfers, wastes: [] };
    }
    if (isShown("edit_foods_in_device_div")) {
      const transfers = allocationRows().map((row) => ({ lot_storage_id: Number(row.dataset.lotStorageId),
        quantity: Number(row.dataset.quantity), to_device: Number(row.dataset.toDevice) }));
      return { ...base, reporting_type: 2, transfers, wastes: [...state.wastes] };
    }
    return { ...base, reporting_type: 3, transfers: [], wastes: [...state.wastes] };
  }

  async function save() {
    const unit = namedUnit(el("anomalyDevice").value);
    if (!unit) return refuseField("temperature-select-device", el("anomalyDevice"));
    if (el("anomalyDetectedValue").value.trim() === "") return refuseField("temperature-enter-detected-temp", el("anomalyDetectedValue"));
    let saved;
    if (state.anomalyEditID !== 0) {
      saved = await send("update_temperature_incident", { id: state.anomalyEditID, detected_temperature: detectedValue(),
        corrective_action: el("anomalyCorrectiveActions").value, note: el("anomalyDescription").value },
      "temperature-ask-save-anomaly");
      if (saved) endCorrection();
    } else {
      if (stockRefused()) return;
      state.anomalies_payload = incidentRecord(unit);
      saved = await send("save_temperature_incident", state.anomalies_payload, "temperature-ask-save-data");
    }
    if (!saved) return;
    clearForm();
    await loadAnomalies();
    el("anomalyDevice").focus();
  }

  function clearForm() {
    el("anomalyDate").value = getTodayYMDHM();
    for (const id of ["anomalyDevice", "anomalyStorageTempMin", "anomalyStorageTempMax", "anomalyDetectedValue",
      "anomalyDescription", "anomalyDeviceNew"]) el(id).value = "";
    closeStockPanel();
  }

  function resetOperator() {
    el("anomalyOperator").value = userName(state.logged_user);
  }

  function endCorrection() {
    state.anomalyEditID = 0;
    el("anomalyDate").disabled = false;
    show("anomalyCancelEdit", false);
    resetOperator();
  }

  function startCorrection(id) {
    const anomaly = listedAnomaly(id);
    if (!anomaly) return showError("temperature-anomaly-not-found");
    state.anomalyEditID = anomaly.id;
    document.querySelector('.tablinks[data-divToShow="newAnomaly"]').click();
    el("anomalyDate").value = anomaly.detected_at.slice(0, 16);
    el("anomalyDate").disabled = true;
    el("anomalyOperator").value = anomaly.operator_name;
    el("anomalyDevice").value = anomaly.origin_storage_name;
    const unit = state.devices.find((device) => device.id === anomaly.origin_storage_id);
    el("anomalyStorageTempMin").value = limitText(unit?.min_temperature);
    el("anomalyStorageTempMax").value = limitText(unit?.max_temperature);
    el("anomalyDetectedValue").value = formatNumberIT(anomaly.detected_temperature);
    el("anomalyDescription").value = anomaly.description ?? "";
    closeStockPanel();
    el("anomalyDeviceNew").value = "";
    el("corrective_action_device").textContent = anomaly.origin_storage_name;
    chooseStoredAction(anomaly.corrective_action);
    if (el("anomalyCorrectiveActions").value === TRANSFER) {
      el("device_foods_body").replaceChildren(...anomaly.lot_details.map((detail) => summaryRow(anomaly, detail)));
      show("corrective_actions_div", true);
    }
    show("anomalyCancelEdit", true);
    el("anomalyDevice").focus();
  }
}
