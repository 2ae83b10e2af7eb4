// The new-incident tab of the temperature page: the incident form, its stock
// panel (the placements of the unit, to move or throw away) and the
// correction of a recorded incident. Nothing is moved or thrown away here:
// the page only composes the record the back end carries out.
import { refuseField } from "../../scripts/fields.js";
import { showError, showUnexpectedError } from "../../scripts/message.js";
import { option } from "../../scripts/dom.js";
import { invoke } from "../../scripts/bridge.js";
import { getTodayYMDHM, formatNumberIT, formatDate, formatQuantity } from "../../scripts/formats.js";
import { iconCell, textCell } from "../../scripts/table-cells.js";
import { ask, commaNumber, green, limitText, userName } from "./temperature-shared.js";

export const newAnomalyTab = { section: "newAnomaly", focus: "anomalyDevice" };

const TRANSFER = "transfer_food_action";
const OTHER = "other_action";
const WARNING_MS = 10000;
const HIGHLIGHT_MS = 12000;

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

// One opening of the page: the incident on the form.
export function openAnomalyForm({ root, own, show, isShown, orange, listedAnomaly, loadAnomalies, namedUnit, state }) {
  // The placement being moved row by row: its lot and its id.
  let moving = null;

  return { wireAnomalyForm, clearForm, resetOperator, startCorrection };

  function chooseAction() {
    const other = own("anomalyCorrectiveActions").value === OTHER;
    show("corrective_btn", !other);
    if (other) {
      show("corrective_actions_div", false);
      own("anomalyDescription").focus();
    }
  }

  function placementRows() {
    return Array.from(own("device_foods_body").querySelectorAll("tr[data-lot-storage-id]"));
  }

  function allocationRows() {
    return Array.from(own("new_allocation_body").querySelectorAll("tr"));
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
    own("new_allocation_body").replaceChildren();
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
    const value = commaNumber(own("anomalyDetectedValue").value);
    return Number.isNaN(value) ? null : value;
  }

  // Shows a stored action the list does not offer (a LAN client may store any
  // text) as an extra choice, so that saving keeps it.
  function chooseStoredAction(action) {
    const select = own("anomalyCorrectiveActions");
    select.querySelector("option[data-stored]")?.remove();
    const wanted = action || OTHER;
    if (![...select.options].some((offered) => offered.value === wanted)) {
      select.append(option(wanted, wanted, { stored: "" }));
    }
    select.value = wanted;
  }

  function wireAnomalyForm() {
    own("anomalyDevice").addEventListener("input", chooseUnit);
    own("anomalyCorrectiveActions").addEventListener("change", chooseAction);
    own("corrective_btn").addEventListener("click", openStockPanel);
    own("transfer_btn").addEventListener("click", addMove);
    own("cancel_transfer_btn").addEventListener("click", cancelSingleTransfer);
    own("transfer_all_foods_btn").addEventListener("click", moveEverything);
    own("canc_corrective_btn").addEventListener("click", closeStockPanel);
    own("anomalySaveButton").addEventListener("click", save);
    own("anomalyCancelEdit").addEventListener("click", () => { endCorrection(); clearForm(); });
  }

  function chooseUnit() {
    const unit = namedUnit(own("anomalyDevice").value);
    if (!unit) return;
    own("anomalyStorageTempMin").value = limitText(unit.min_temperature);
    own("anomalyStorageTempMax").value = limitText(unit.max_temperature);
    own("anomalyDetectedValue").focus();
  }

  function isDiscarded(row) {
    return state.wastes.some((waste) => String(waste.lot_storage_id) === row.dataset.lotStorageId);
  }

  function companyName(id) {
    return state.companies.find((company) => company.id === id)?.legal_name ?? "";
  }

  async function openStockPanel() {
    if (own("anomalyDetectedValue").value.trim() === "") return orange("temperature-enter-detected-temp-dots", "anomalyDetectedValue");
    if (own("anomalyDevice").value.trim() === "") return orange("temperature-choose-device-first", "anomalyDevice");
    const unit = namedUnit(own("anomalyDevice").value);
    if (!unit) return;
    state.wastes = [];
    let placements;
    try {
      placements = await invoke("get_lot_storage_by_storage_id", { storageId: unit.id });
    } catch (error) {
      return showUnexpectedError(error);
    }
    own("corrective_action_device").textContent = unit.name;
    own("device_foods_body").replaceChildren(...placements.map((placement) => placementRow(placement, unit.name)));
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
    own("anomalyTransferActualDevice").value = own("corrective_action_device").textContent;
    own("anomalyTransferQtIn").value = formatNumberIT(row.dataset.quantity);
    own("anomalyTransferQtTo").value = formatNumberIT(row.dataset.quantity);
    own("transfer_food_name").textContent = row.dataset.foodName;
    own("transfer_lot_number").textContent = row.dataset.lotNumber;
    moving = { ...row.dataset };
    show("tranfer_all_div", false);
    show("edit_foods_in_device_div", true);
    own("anomalyTransferQtTo").focus();
    row.classList.add("hidden");
  }

  function addMove() {
    if (!moving) return;
    const quantityText = own("anomalyTransferQtTo").value.trim();
    if (quantityText === "") return refuseField("temperature-choose-qty-to-move", own("anomalyTransferQtTo"));
    const quantity = commaNumber(quantityText);
    const inUnit = commaNumber(own("anomalyTransferQtIn").value);
    if (quantity > inUnit) return refuseField("temperature-qty-exceeds-storage", own("anomalyTransferQtTo"));
    if (allocatedFor(moving.foodName, moving.lotNumber) === inUnit) {
      return refuseField("temperature-already-transferred", own("anomalyTransferQtTo"));
    }
    const destination = namedUnit(own("anomalyTransferToDevice").value);
    if (!destination) return refuseField("temperature-choose-storage-unit", own("anomalyTransferToDevice"));
    if (own("anomalyTransferActualDevice").value.toLowerCase() === own("anomalyTransferToDevice").value.trim().toLowerCase()) {
      return refuseField("temperature-origin-dest-same", own("anomalyTransferToDevice"));
    }
    const row = document.createElement("tr");
    Object.assign(row.dataset, { foodName: moving.foodName, lotNumber: moving.lotNumber, lotStorageId: moving.lotStorageId,
      toDevice: String(destination.id), quantity: String(quantity) });
    row.append(textCell(destination.name), textCell(moving.foodName), textCell(moving.lotNumber),
      textCell(formatQuantity(quantity), "right"), iconCell("fa-trash", {}, { onClick: () => row.remove() }));
    own("new_allocation_body").append(row);
    own("anomalyTransferQtTo").value = "";
  }

  function cancelSingleTransfer() {
    own("new_allocation_body").replaceChildren();
    show("edit_foods_in_device_div", false);
    own("anomalyTransferQtTo").value = "";
    own("anomalyTransferToDevice").value = "";
    moving = null;
    showPlacements({ white: false });
  }

  function closeStockPanel() {
    own("device_foods_body").replaceChildren();
    own("new_allocation_body").replaceChildren();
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
    const action = own("anomalyCorrectiveActions").value;
    const single = isShown("edit_foods_in_device_div");
    const all = isShown("tranfer_all_div");
    const rows = placementRows();
    if (action === TRANSFER && !single && !all) {
      if (state.wastes.length === 0) {
        refuseField("temperature-corrective-transfer-missing", own("anomalyCorrectiveActions"));
        return true;
      }
      if (state.wastes.length < rows.length) {
        showError("temperature-food-not-cleared");
        return true;
      }
    }
    if (all) {
      const target = namedUnit(own("anomalyDeviceNew").value);
      if (!target) {
        refuseField("temperature-choose-destination", own("anomalyDeviceNew"));
        return true;
      }
      // Units, not texts: the incident's unit field may hold blanks around the same name.
      if (target.id === namedUnit(own("anomalyDevice").value)?.id) {
        refuseField("temperature-origin-dest-same", own("anomalyDeviceNew"));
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
    const action = own("anomalyCorrectiveActions").value;
    const base = { date: own("anomalyDate").value, operator_id: state.logged_user.id, origin_storage_id: unit.id,
      detected_temperature: detectedValue(), corrective_actions: action, note: own("anomalyDescription").value };
    if (action === OTHER) return { ...base, reporting_type: 0, transfers: [], wastes: [] };
    if (isShown("tranfer_all_div")) {
      const to = namedUnit(own("anomalyDeviceNew").value).id;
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
    const unit = namedUnit(own("anomalyDevice").value);
    if (!unit) return refuseField("temperature-select-device", own("anomalyDevice"));
    if (own("anomalyDetectedValue").value.trim() === "") return refuseField("temperature-enter-detected-temp", own("anomalyDetectedValue"));
    let saved;
    if (state.anomalyEditID !== 0) {
      saved = await send("update_temperature_incident", { id: state.anomalyEditID, detected_temperature: detectedValue(),
        corrective_action: own("anomalyCorrectiveActions").value, note: own("anomalyDescription").value },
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
    own("anomalyDevice").focus();
  }

  function clearForm() {
    own("anomalyDate").value = getTodayYMDHM();
    for (const id of ["anomalyDevice", "anomalyStorageTempMin", "anomalyStorageTempMax", "anomalyDetectedValue",
      "anomalyDescription", "anomalyDeviceNew"]) own(id).value = "";
    closeStockPanel();
  }

  function resetOperator() {
    own("anomalyOperator").value = userName(state.logged_user);
  }

  function endCorrection() {
    state.anomalyEditID = 0;
    own("anomalyDate").disabled = false;
    show("anomalyCancelEdit", false);
    resetOperator();
  }

  function startCorrection(id) {
    const anomaly = listedAnomaly(id);
    if (!anomaly) return showError("temperature-anomaly-not-found");
    state.anomalyEditID = anomaly.id;
    root.querySelector('.tablinks[data-divToShow="newAnomaly"]').click();
    own("anomalyDate").value = anomaly.detected_at.slice(0, 16);
    own("anomalyDate").disabled = true;
    own("anomalyOperator").value = anomaly.operator_name;
    own("anomalyDevice").value = anomaly.origin_storage_name;
    const unit = state.devices.find((device) => device.id === anomaly.origin_storage_id);
    own("anomalyStorageTempMin").value = limitText(unit?.min_temperature);
    own("anomalyStorageTempMax").value = limitText(unit?.max_temperature);
    own("anomalyDetectedValue").value = formatNumberIT(anomaly.detected_temperature);
    own("anomalyDescription").value = anomaly.description ?? "";
    closeStockPanel();
    own("anomalyDeviceNew").value = "";
    own("corrective_action_device").textContent = anomaly.origin_storage_name;
    chooseStoredAction(anomaly.corrective_action);
    if (own("anomalyCorrectiveActions").value === TRANSFER) {
      own("device_foods_body").replaceChildren(...anomaly.lot_details.map((detail) => summaryRow(anomaly, detail)));
      show("corrective_actions_div", true);
    }
    show("anomalyCancelEdit", true);
    own("anomalyDevice").focus();
  }
}
