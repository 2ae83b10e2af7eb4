// The storage-units tab of the assets page: fridges, freezers and the like.
import { invoke } from "../../scripts/bridge.js";
import { removeDotFromNumberField } from "../../scripts/fields.js";
import { textCell } from "../../scripts/table-cells.js";
import { ADD, byId, deleteWith } from "../../scripts/asset-forms.js";
import { formatQuantity } from "../../scripts/formats.js";

function typeBoxes(own) {
  return Array.from(own("storageTypesContainer").querySelectorAll("input[type=checkbox]"));
}

// The field shows a decimal comma; an empty or unreadable field counts as 0.
function temperatureOf(field) {
  const number = Number(field.value.replace(",", "."));
  return field.value.trim() === "" || Number.isNaN(number) ? 0 : number;
}

function temperatureText(value) {
  return String(value).replace(".", ",");
}

// One opening of the page: the tab's list and the record on its form.
export function openStorageUnitsTab({ state, form }) {
  const { own, clearFields, fillTable, saveWith, setAddMode, setEditMode, showFields, trimmed } = form;
  const storageUnitsTab = {
    section: "storage",
    focus: "deviceIdentifier",
    wire() {
      own("deviceSaveButton").addEventListener("click", saveDevice);
      removeDotFromNumberField(own("storageStorageTempMin"));
      removeDotFromNumberField(own("storageStorageTempMax"));
    },
    load: loadDevices,
  };

  return storageUnitsTab;

  async function loadDevices() {
    state.devices = await invoke("get_storage_units");
    fillTable("devicesTableBody", state.devices, (row) => [
      textCell(row.code),
      textCell(row.name),
      textCell(row.storage_types.map((type) => type.name).join(", ")),
      textCell(row.room_location),
      textCell(formatQuantity(row.min_temperature), "number-cell"),
      textCell(formatQuantity(row.max_temperature), "number-cell"),
    ], deleteDevice, editDevice);
  }

  function resetDeviceForm() {
    clearFields(["deviceIdentifier", "deviceName", "devicePosition", "storageStorageTempMin", "storageStorageTempMax"]);
    for (const box of typeBoxes(own)) box.checked = false;
    setAddMode(state, "device_edit_id", "deviceSaveButton", ADD, "deviceIdentifier");
  }

  function saveDevice() {
    const data = {
      id: state.device_edit_id,
      code: trimmed("deviceIdentifier"),
      name: trimmed("deviceName"),
      room_location: trimmed("devicePosition"),
      min_temperature: temperatureOf(own("storageStorageTempMin")),
      max_temperature: temperatureOf(own("storageStorageTempMax")),
      storage_types: typeBoxes(own).filter((box) => box.checked).map((box) => Number(box.value)),
      created_by: state.logged_user.id,
    };
    return saveWith({
      checks: [
        [data.code.length < 3, "assets-identifier-min-3", "deviceIdentifier"],
        [data.name.length < 3, "assets-denomination-min-3", "deviceName"],
        [data.storage_types.length === 0, "assets-select-device-type"],
      ],
      question: "assets-ask-save-device",
      send: () => invoke("save_storage_unit", { data }),
      successText: (answer) => answer,
      resetForm: resetDeviceForm,
      load: loadDevices,
    });
  }

  function editDevice(row) {
    const device = byId(state.devices, row.id);
    showFields(device, { deviceIdentifier: "code", deviceName: "name", devicePosition: "room_location" });
    own("storageStorageTempMin").value = device.min_temperature ? temperatureText(device.min_temperature) : "";
    own("storageStorageTempMax").value = device.max_temperature ? temperatureText(device.max_temperature) : "0";
    const ticked = new Set(device.storage_types.map((type) => String(type.id)));
    for (const box of typeBoxes(own)) box.checked = ticked.has(box.value);
    setEditMode(state, "device_edit_id", device.id, "deviceSaveButton", "deviceIdentifier");
  }

  function deleteDevice(row) {
    return deleteWith({
      question: window.t("assets-ask-delete-device", { name: row.name }),
      title: window.t("assets-ask-title-storage-units"),
      send: () => invoke("delete_storage_unit", { id: row.id }),
      successKey: "assets-device-removed",
      load: loadDevices,
    });
  }
}
