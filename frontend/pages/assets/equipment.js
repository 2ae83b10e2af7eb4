// The equipment tab of the assets page.
import { invoke } from "../../scripts/bridge.js";
import { textCell, yesNoText } from "../../scripts/table-cells.js";
import { ADD, byId, chooseKeeping, deleteWith, fillOptions, isActive, labelOf, translated } from "../../scripts/asset-forms.js";

const EQUIPMENT_TYPES = [
  ["oven", "equipment-type-oven"],
  ["mixer", "equipment-type-mixer"],
  ["slicer", "equipment-type-slicer"],
  ["grinder", "equipment-type-grinder"],
  ["cooker", "equipment-type-cooker"],
  ["fryer", "equipment-type-fryer"],
  ["packaging", "equipment-type-packaging"],
  ["scale", "equipment-type-scale"],
  ["other", "equipment-type-other"],
];

const EQUIPMENT_TEXT_FIELDS = ["equipmentCode", "equipmentName", "equipmentBrand", "equipmentModel", "equipmentSerial",
  "equipmentLocation", "equipmentPurchaseDate", "equipmentMaintenance", "equipmentNotes"];

function equipmentOfForm({ own, trimmed, optionalId, optionalNumber, optionalText }) {
  return {
    code: trimmed("equipmentCode"),
    name: trimmed("equipmentName"),
    equipment_type: own("equipmentType").value,
    department_id: optionalId("equipmentDepartment"),
    brand: optionalText("equipmentBrand"),
    model: optionalText("equipmentModel"),
    serial_number: optionalText("equipmentSerial"),
    location: optionalText("equipmentLocation"),
    purchase_date: optionalText("equipmentPurchaseDate"),
    maintenance_interval_days: optionalNumber("equipmentMaintenance"),
    notes: optionalText("equipmentNotes"),
  };
}

// One opening of the page: the tab's list and the record on its form.
export function openEquipmentTab({ state, form }) {
  const { own, clearChoices, clearFields, fillTable, saveWith, setAddMode, setEditMode, showFields } = form;
  const equipmentTab = {
    section: "equipment",
    focus: "equipmentCode",
    wire() {
      fillOptions(own("equipmentType"), translated(EQUIPMENT_TYPES));
      own("equipmentSaveButton").addEventListener("click", saveEquipment);
    },
    load: loadEquipment,
  };

  return equipmentTab;

  async function loadEquipment() {
    state.equipment = await invoke("get_equipment");
    fillTable("equipmentTableBody", state.equipment, (row) => [
      textCell(row.code),
      textCell(row.name),
      textCell(labelOf(translated(EQUIPMENT_TYPES), row.equipment_type)),
      textCell(row.department_name),
      textCell(row.brand),
      textCell(row.model),
      textCell(row.serial_number),
      textCell(row.location),
      textCell(yesNoText(isActive(row)), "centered"),
    ], deleteEquipment, editEquipment);
  }

  function resetEquipmentForm() {
    clearFields(EQUIPMENT_TEXT_FIELDS);
    own("equipmentType").value = "oven";
    clearChoices(["equipmentDepartment"]);
    setAddMode(state, "editEquipmentId", "equipmentSaveButton", ADD, "equipmentCode");
  }

  function saveEquipment() {
    const equipment = equipmentOfForm(form);
    const editing = state.editEquipmentId;
    return saveWith({
      checks: [
        [equipment.code.length < 2, "msg-code-min-2", "equipmentCode"],
        [equipment.name.length < 2, "msg-denominazione-min-2", "equipmentName"],
      ],
      question: "assets-ask-save-equipment",
      send: () => (editing === 0
        ? invoke("create_equipment", { equipment })
        : invoke("update_equipment", { equipment: { id: editing, ...equipment, active: 1 } })),
      successText: () => window.t("assets-equipment-saved"),
      resetForm: resetEquipmentForm,
      load: loadEquipment,
    });
  }

  function editEquipment(row) {
    const item = byId(state.equipment, row.id);
    showFields(item, {
      equipmentCode: "code",
      equipmentName: "name",
      equipmentBrand: "brand",
      equipmentModel: "model",
      equipmentSerial: "serial_number",
      equipmentLocation: "location",
      equipmentPurchaseDate: "purchase_date",
      equipmentNotes: "notes",
    });
    own("equipmentType").value = item.equipment_type;
    chooseKeeping(own("equipmentDepartment"), item.department_id, item.department_name);
    own("equipmentMaintenance").value = item.maintenance_interval_days ? String(item.maintenance_interval_days) : "";
    setEditMode(state, "editEquipmentId", item.id, "equipmentSaveButton", "equipmentCode");
  }

  function deleteEquipment(row) {
    return deleteWith({
      question: window.t("assets-ask-delete-equipment", { name: row.name }),
      title: window.t("assets-ask-title-equipment"),
      send: () => invoke("delete_equipment", { equipmentId: row.id }),
      successKey: "assets-equipment-deleted",
      load: loadEquipment,
    });
  }
}
