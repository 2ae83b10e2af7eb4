// The issues section of the settings page: the vocabulary of
// non-conformities, categories above and their types below. Every row the
// lists answer is shown, deactivated ones included; saving an edited row
// sends it active.
import { option } from "../../scripts/dom.js";
import { askDialog, errorText, invoke } from "../../scripts/bridge.js";
import { message, showError } from "../../scripts/message.js";
import { removeEditCells, textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { showKey } from "../../scripts/i18n.js";

const APP_NAME = "Quorbel";
const MIN_LENGTH = 2;

// What each block of the section works on.
const BLOCKS = {
  category: {
    fields: ["issue-category-code", "issue-category-name", "issue-category-descrption"],
    firstField: "issue-category-code",
    button: "issue-category-add-button",
    body: "issue-category-table-body",
    argument: "category",
    create: "create_issue_category",
    update: "update_issue_category",
    remove: "delete_issue_category",
    idKey: "categoryId",
    texts: {
      load: "configurations-issue-cat-load",
      deleteConfirm: "configurations-delete-cat-confirm",
      title: "configurations-title-issue-categories",
      deleted: "configurations-issue-cat-deleted",
      saveConfirm: "configurations-save-issue-cat-confirm",
      saved: "configurations-issue-cat-saved",
    },
  },
  type: {
    fields: ["issue-type-category", "issue-type-code", "issue-type-name", "issue-type-descrption"],
    firstField: "issue-type-category",
    button: "issue-type-add-button",
    body: "issue-type-table-body",
    argument: "issueType",
    create: "create_issue_type",
    update: "update_issue_type",
    remove: "delete_issue_type",
    idKey: "issueTypeId",
    texts: {
      load: "configurations-issue-type-load",
      deleteConfirm: "configurations-delete-type-confirm",
      title: "configurations-title-issue-types",
      deleted: "configurations-issue-type-deleted",
      saveConfirm: "configurations-save-issue-type-confirm",
      saved: "configurations-issue-type-saved",
    },
  },
};

function itemRow(item) {
  const row = document.createElement("tr");
  row.append(textCell(item.code), textCell(item.name), textCell(item.description),
    ...removeEditCells({ id: item.id, name: textOrEmpty(item.name) }));
  return row;
}

function categoryOption(category) {
  return option(category.name, undefined, { id: String(category.id) });
}

function reportLoadFailure(kind, error) {
  console.error(BLOCKS[kind].texts.load, error);
  message.loadMessage(window.t(BLOCKS[kind].texts.load, { msg: errorText(error) }), message.bkRed);
}

function checkCodeAndName(code, name) {
  if (code.length < MIN_LENGTH) return "msg-code-min-2";
  if (name.length < MIN_LENGTH) return "msg-denominazione-min-2";
  return null;
}

// One opening of the page: the issue registers and the records being edited,
// their elements found by `field`.
export function openIssues(field) {
  // The section's state while the page is open.
  const state = {
    categories: [],
    types: [],
    editing: { category: 0, type: 0 },
  };

  return { wireIssues, loadIssues };

  // The id the chosen category name stands for: the first entry of the list
  // that matches the text exactly.
  function chosenCategoryId(text) {
    const entry = Array.from(field("issue-category-list").options).find((choice) => choice.value === text);
    return entry ? Number(entry.dataset.id) : null;
  }

  // The request of the form, or null when a check refused it.
  function formRequest(kind) {
    const [code, name, description] = BLOCKS[kind].fields.slice(kind === "type" ? 1 : 0)
      .map((id) => field(id).value.trim());
    const request = { code, name, description: description === "" ? null : description };
    if (kind === "type") {
      const categoryId = chosenCategoryId(field("issue-type-category").value.trim());
      if (categoryId === null) {
        showError("configurations-issue-type-select-cat");
        field("issue-type-category").focus();
        return null;
      }
      request.issue_category_id = categoryId;
      request.severity_default = null;
    }
    const refusal = checkCodeAndName(code, name);
    if (refusal) {
      showError(refusal);
      return null;
    }
    return request;
  }

  // Wires the section's controls; once per visit of the page.
  function wireIssues() {
    field(BLOCKS.category.button).addEventListener("click", () => save("category"));
    field(BLOCKS.type.button).addEventListener("click", () => save("type"));
    field(BLOCKS.category.body).addEventListener("click", (event) => onTableClick("category", event));
    field(BLOCKS.type.body).addEventListener("click", (event) => onTableClick("type", event));
  }

  // Loads both lists without one waiting for the other.
  function loadIssues() {
    return Promise.all([loadCategories(), loadTypes()]);
  }

  async function loadCategories() {
    try {
      state.categories = await invoke("get_issue_categories");
    } catch (error) {
      reportLoadFailure("category", error);
      return;
    }
    field("issue-category-list").replaceChildren(...state.categories.map(categoryOption));
    field(BLOCKS.category.body).replaceChildren(...state.categories.map(itemRow));
  }

  async function loadTypes() {
    try {
      state.types = await invoke("get_issue_types");
      state.categories = await invoke("get_issue_categories");
    } catch (error) {
      reportLoadFailure("type", error);
      return;
    }
    field(BLOCKS.type.body).replaceChildren(...state.types.map(itemRow));
  }

  function reload(kind) {
    return kind === "category" ? loadCategories() : loadTypes();
  }

  function itemsOf(kind) {
    return kind === "category" ? state.categories : state.types;
  }

  async function onTableClick(kind, event) {
    const cell = event.target.closest("td[data-action]");
    if (!cell) return;
    if (cell.dataset.action === "edit") edit(kind, Number(cell.dataset.id));
    else await remove(kind, Number(cell.dataset.id), cell.dataset.name);
  }

  async function remove(kind, id, name) {
    const block = BLOCKS[kind];
    const question = window.t(block.texts.deleteConfirm, { name });
    if (!(await askDialog(question, window.t(block.texts.title)))) return;
    try {
      await invoke(block.remove, { [block.idKey]: id });
      message.loadMessage(window.t(block.texts.deleted), message.bkGreen);
      await reload(kind);
    } catch (error) {
      showError("msg-error", error);
    }
  }

  function categoryName(id) {
    const category = state.categories.find((candidate) => Number(candidate.id) === Number(id));
    return category ? textOrEmpty(category.name) : "";
  }

  function edit(kind, id) {
    const item = itemsOf(kind).find((candidate) => Number(candidate.id) === id);
    if (!item) return;
    const block = BLOCKS[kind];
    state.editing[kind] = item.id;
    const values = [item.code, item.name, item.description];
    if (kind === "type") values.unshift(categoryName(item.issue_category_id));
    block.fields.forEach((fieldId, index) => {
      field(fieldId).value = textOrEmpty(values[index]);
    });
    showKey(field(block.button), "aggiorna");
    field(block.firstField).focus();
  }

  function clearForm(kind) {
    const block = BLOCKS[kind];
    state.editing[kind] = 0;
    for (const id of block.fields) field(id).value = "";
    showKey(field(block.button), "aggiungi");
    field(block.firstField).focus();
  }

  async function save(kind) {
    const block = BLOCKS[kind];
    const request = formRequest(kind);
    if (!request) return;
    if (!(await askDialog(window.t(block.texts.saveConfirm), APP_NAME))) return;
    const editing = state.editing[kind];
    try {
      if (editing === 0) await invoke(block.create, { [block.argument]: request });
      else await invoke(block.update, { [block.argument]: { ...request, id: editing, active: 1 } });
    } catch (error) {
      showError("msg-error", error);
      return;
    }
    message.loadMessage(window.t(block.texts.saved), message.bkGreen);
    clearForm(kind);
    await reload(kind);
  }
}
