// The categories tab of the documents page.
import { invoke } from "../../scripts/bridge.js";
import { textCell, yesNoText } from "../../scripts/table-cells.js";
import { ADD, byId, deleteWith, fillOptions, isActive } from "../../scripts/asset-forms.js";

function sortOrder(field) {
  const value = Number(field.value);
  return field.value.trim() === "" || Number.isNaN(value) ? 0 : value;
}

// One opening of the page: the register of categories.
export function openCategories({ state, form }) {
  const { own, clearFields, fillTable, optionalText, saveWith, setAddMode, setEditMode, showFields, trimmed } = form;
  const categoriesTab = {
    section: "categories",
    focus: "categoryCode",
    wire() {
      own("categoryAddButton").addEventListener("click", saveCategory);
    },
  };

  return { loadCategories, categoriesTab };

  async function loadCategories() {
    state.categories = await invoke("get_document_categories");
    fillTable("categoriesTable", state.categories, (row) => [
      textCell(row.code),
      textCell(row.name),
      textCell(row.description),
      textCell(row.sort_order, "centered"),
      textCell(yesNoText(isActive(row)), "centered"),
    ], deleteCategory, editCategory);
    const active = state.categories.filter(isActive).map((row) => [row.id, row.name]);
    const select = own("docCategory");
    const chosen = select.value;
    fillOptions(select, active, "—");
    select.value = chosen;
    if (select.selectedIndex === -1) select.selectedIndex = 0;
  }

  function resetCategoryForm() {
    clearFields(["categoryCode", "categoryName", "categoryDescription"]);
    own("categorySortOrder").value = "0";
    setAddMode(state, "editCategoryId", "categoryAddButton", ADD, "categoryCode");
  }

  function saveCategory() {
    const code = trimmed("categoryCode");
    const name = trimmed("categoryName");
    const editing = state.editCategoryId;
    return saveWith({
      checks: [
        [code.length < 2, "msg-code-min-2", "categoryCode"],
        [name.length < 2, "msg-denominazione-min-2", "categoryName"],
      ],
      question: "documents-ask-save-category",
      send: () => {
        const category = { code, name, description: optionalText("categoryDescription"), sort_order: sortOrder(own("categorySortOrder")) };
        return editing === 0
          ? invoke("create_document_category", { category })
          : invoke("update_document_category", { category: { id: editing, ...category, active: 1 } });
      },
      successText: () => window.t("documents-category-saved"),
      resetForm: resetCategoryForm,
      load: loadCategories,
    });
  }

  function editCategory(row) {
    const category = byId(state.categories, row.id);
    showFields(category, {
      categoryCode: "code",
      categoryName: "name",
      categoryDescription: "description",
      categorySortOrder: "sort_order",
    });
    setEditMode(state, "editCategoryId", category.id, "categoryAddButton", "categoryCode");
  }

  function deleteCategory(row) {
    return deleteWith({
      question: window.t("documents-ask-delete-category", { name: row.name }),
      title: window.t("documents-ask-delete-category-title"),
      send: () => invoke("delete_document_category", { categoryId: row.id }),
      successKey: "documents-category-deleted",
      load: loadCategories,
    });
  }
}
