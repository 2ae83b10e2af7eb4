// The storage-types tab of the assets page.
import { invoke } from "../../scripts/bridge.js";
import { textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { ADD, byId, deleteWith } from "../../scripts/asset-forms.js";

// One opening of the page: the tab's list and the record on its form.
export function openStorageTypesTab({ state, form }) {
  const { own, clearFields, fillTable, saveWith, setAddMode, setEditMode, trimmed } = form;
  const storageTypesTab = {
    section: "storage-types",
    focus: "storageTypeName",
    wire() {
      own("storageTypeSaveButton").addEventListener("click", saveStorageType);
    },
    load: loadStorageTypes,
  };

  return storageTypesTab;

  async function loadStorageTypes() {
    state.storageTypes = await invoke("get_all_storage_types");
    fillTable("storageTypesTableBody", state.storageTypes, (row) => [textCell(row.name)], deleteStorageType,
      editStorageType);
    own("storageTypesContainer").replaceChildren(
      ...state.storageTypes.map((type) => {
        const label = document.createElement("label");
        const box = document.createElement("input");
        box.type = "checkbox";
        box.value = String(type.id);
        label.append(box, document.createTextNode(" " + type.name));
        return label;
      }),
    );
  }

  function resetStorageTypeForm() {
    clearFields(["storageTypeName"]);
    setAddMode(state, "editStorageTypeId", "storageTypeSaveButton", ADD, "storageTypeName");
  }

  function saveStorageType() {
    const name = trimmed("storageTypeName");
    const editing = state.editStorageTypeId;
    return saveWith({
      checks: [[name.length < 2, "msg-denominazione-min-2", "storageTypeName"]],
      question: "assets-ask-save-type",
      send: () => (editing === 0
        ? invoke("create_storage_type", { data: { name } })
        : invoke("update_storage_type", { data: { id: editing, name } })),
      successText: () => window.t("assets-type-saved"),
      resetForm: resetStorageTypeForm,
      load: loadStorageTypes,
    });
  }

  function editStorageType(row) {
    const type = byId(state.storageTypes, row.id);
    own("storageTypeName").value = textOrEmpty(type.name);
    setEditMode(state, "editStorageTypeId", type.id, "storageTypeSaveButton", "storageTypeName");
  }

  function deleteStorageType(row) {
    return deleteWith({
      question: window.t("assets-ask-delete-type", { name: row.name }),
      title: window.t("assets-ask-title-storage-types"),
      send: () => invoke("delete_storage_type", { id: row.id }),
      successKey: "assets-type-deleted",
      load: loadStorageTypes,
    });
  }
}
