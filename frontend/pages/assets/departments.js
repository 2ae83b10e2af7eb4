// The departments tab of the assets page.
import { invoke } from "../../scripts/bridge.js";
import { textCell, yesNoText } from "../../scripts/table-cells.js";
import { ADD, byId, deleteWith, fillOptions, isActive } from "../../scripts/asset-forms.js";

// One opening of the page: the tab's list and the record on its form.
export function openDepartmentsTab({ state, form }) {
  const { own, clearFields, fillTable, optionalText, saveWith, setAddMode, setEditMode, showFields, trimmed } = form;
  const departmentsTab = {
    section: "departments",
    focus: "departmentCode",
    wire() {
      own("departmentSaveButton").addEventListener("click", saveDepartment);
    },
    load: loadDepartments,
  };

  return departmentsTab;

  async function loadDepartments() {
    state.departments = await invoke("get_departments");
    fillTable("departmentsTableBody", state.departments, (row) => [
      textCell(row.code),
      textCell(row.name),
      textCell(row.description),
      textCell(yesNoText(isActive(row)), "centered"),
    ], deleteDepartment, editDepartment);
    const active = state.departments.filter(isActive).map((row) => [row.id, row.name]);
    fillOptions(own("equipmentDepartment"), active, "—");
  }

  function resetDepartmentForm() {
    clearFields(["departmentCode", "departmentName", "departmentDescription"]);
    setAddMode(state, "editDepartmentId", "departmentSaveButton", ADD, "departmentCode");
  }

  function saveDepartment() {
    const code = trimmed("departmentCode");
    const name = trimmed("departmentName");
    const department = { code, name, description: optionalText("departmentDescription") };
    const editing = state.editDepartmentId;
    return saveWith({
      checks: [
        [code.length < 2, "msg-code-min-2", "departmentCode"],
        [name.length < 2, "msg-denominazione-min-2", "departmentName"],
      ],
      question: "assets-ask-save-department",
      send: () => (editing === 0
        ? invoke("create_department", { department })
        : invoke("update_department", { department: { id: editing, ...department, active: 1 } })),
      successText: () => window.t("assets-department-saved"),
      resetForm: resetDepartmentForm,
      load: loadDepartments,
    });
  }

  function editDepartment(row) {
    const department = byId(state.departments, row.id);
    showFields(department, { departmentCode: "code", departmentName: "name", departmentDescription: "description" });
    setEditMode(state, "editDepartmentId", department.id, "departmentSaveButton", "departmentCode");
  }

  function deleteDepartment(row) {
    return deleteWith({
      question: window.t("assets-ask-delete-department", { name: row.name }),
      title: window.t("assets-ask-title-departments"),
      send: () => invoke("delete_department", { departmentId: row.id }),
      successKey: "assets-department-deleted",
      load: loadDepartments,
    });
  }
}
