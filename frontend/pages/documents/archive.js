// The documents tab of the documents page: filing a file the user picks
// (it stays where it is), the archive's list, and opening a file with the
// system's application.
import { message, showError } from "../../scripts/message.js";
import { invoke } from "../../scripts/bridge.js";
import { textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { Suggestions } from "../../scripts/suggestions.js";
import { choose, deleteWith, fillOptions, SAVE } from "../../scripts/asset-forms.js";
import { buildFullPath, lastPathComponent, REF_TYPES, referenceLabel } from "./documents-shared.js";

function pathCell(document) {
  const shown = buildFullPath(document.file_path, document.file_name);
  const cell = textCell(shown, "document-path");
  cell.title = window.t("documents-open-file-tip", { path: shown });
  cell.addEventListener("click", () => openDocumentFile(document));
  return cell;
}

// A path that a LAN device filed is opened only inside the archive folder:
// the back end says which path, if any, may be handed to the system.
async function openDocumentFile(document) {
  if (!document.file_path) return;
  try {
    const path = await invoke("get_document_open_path", { documentId: document.id });
    await window.shell.opener.openPath(path);
  } catch (error) {
    console.error("Apertura file non riuscita:", error);
    message.loadMessage(window.t("documents-file-open-error", { path: document.file_path }), message.bkRed);
  }
}

function showReferenceFields(root, shown) {
  for (const field of root.querySelectorAll(".reference-field")) field.style.display = shown ? "inline-block" : "none";
}

// One opening of the page: the archive of documents.
export function openArchive({ state, form, root }) {
  const { own, clearChoices, clearFields, optionalText, saveWith, setAddMode, setEditMode, showFields, trimmed,
    windowedTable } = form;
  const archiveTab = {
    section: "documents",
    focus: "docTitle",
    wire() {
      startReferenceChoice();
      own("docFileButton").addEventListener("click", chooseFile);
      own("docIsReferenced").addEventListener("change", onReferencedToggled);
      own("docRefType").addEventListener("change", onReferenceKindChanged);
      own("docAddButton").addEventListener("click", saveDocument);
      own("docCancelButton").addEventListener("click", resetDocumentForm);
    },
  };

  return { startDocumentList, archiveTab };

  // The archive grows with time: it is read newest first, a window at a time,
  // and searched in the back end.
  function startDocumentList() {
    state.documents = windowedTable({
      command: "get_documents",
      bodyId: "documentsTable",
      pagerId: "documentsPager",
      columns: 7,
      cellsOf: (row) => [
        textCell(row.title),
        textCell(row.category_name),
        pathCell(row),
        textCell(referenceLabel(row)),
        row.file_exists ? textCell("OK", "centered file-ok") : textCell("MANCANTE", "centered file-missing"),
      ],
      onDelete: withdrawDocument,
      onEdit: editDocument,
      searchId: "docSearch",
    });
    return state.documents.reload();
  }

  function reloadDocuments() {
    return state.documents.refresh();
  }

  // The records a document may refer to grow with time too (every active
  // lot): those of the chosen kind are suggested as the user types.
  function startReferenceChoice() {
    fillOptions(own("docRefType"), REF_TYPES.map((type) => [type.value, window.t(type.labelKey)]), "—");
    state.refSuggestions = new Suggestions({
      input: own("docRefItem"),
      list: own("docRefItems"),
      command: "get_document_reference_options",
      arguments: () => (own("docRefType").value === "" ? null : { referenceTable: own("docRefType").value }),
      text: (option) => option.label,
      idAttribute: "data-reference-id",
      id: (option) => option.id,
    });
  }

  // A new kind empties the record and suggests the kind's newest records.
  function onReferenceKindChanged() {
    state.keptReference = null;
    own("docRefItem").value = "";
    state.refSuggestions.load();
  }

  function onReferencedToggled() {
    const ticked = own("docIsReferenced").checked;
    showReferenceFields(root, ticked);
    if (!ticked) {
      own("docRefType").value = "";
      onReferenceKindChanged();
    }
  }

  async function chooseFile() {
    let path;
    try {
      path = await window.shell.dialog.open({ title: window.t("choose-document"), multiple: false, directory: false });
    } catch (error) {
      showError("documents-file-select-error", error);
      return;
    }
    if (!path) return;
    showChosenFile(path, lastPathComponent(path));
  }

  function showChosenFile(path, name) {
    state.selectedFilePath = path;
    state.selectedFileName = name;
    own("docFileDisplay").value = path;
  }

  function resetDocumentForm() {
    showChosenFile("", "");
    clearFields(["docTitle", "docIssueDate", "docExpiryDate", "docIssuer", "docDescription"]);
    clearChoices(["docCategory"]);
    own("docIsReferenced").checked = false;
    onReferencedToggled();
    setAddMode(state, "editDocumentId", "docAddButton", SAVE, "docTitle");
  }

  // The reference the form names; null when the typed text is none of the
  // records offered, so that nothing is filed against an unmeant record. An
  // edited document's stored reference stays while its text is untouched,
  // also when it is no longer offered.
  async function chosenReference() {
    const none = { reference_table: null, reference_id: null };
    if (!own("docIsReferenced").checked) return none;
    const table = own("docRefType").value;
    if (table === "") return none;
    const typed = own("docRefItem").value.trim();
    if (typed === "") return { reference_table: table, reference_id: null };
    const kept = state.keptReference;
    if (kept && kept.table === table && kept.text === typed) return { reference_table: table, reference_id: kept.id };
    const id = await state.refSuggestions.chosenId();
    return id === 0 ? null : { reference_table: table, reference_id: id };
  }

  async function saveDocument() {
    const title = trimmed("docTitle");
    const categoryId = Number(own("docCategory").value) || 0;
    const editing = state.editDocumentId;
    const reference = await chosenReference();
    return saveWith({
      checks: [
        [title.length < 2, "documents-title-min-2", "docTitle"],
        [categoryId === 0, "documents-select-category"],
        [state.selectedFilePath === "", "documents-select-file"],
        [reference === null, "documents-select-reference", "docRefItem"],
      ],
      question: "documents-ask-save-doc",
      send: () => {
        const document = {
          category_id: categoryId,
          title,
          description: optionalText("docDescription"),
          file_name: state.selectedFileName,
          file_path: state.selectedFilePath,
          issue_date: optionalText("docIssueDate"),
          expiry_date: optionalText("docExpiryDate"),
          issuer_name: optionalText("docIssuer"),
          ...reference,
        };
        return editing === 0
          ? invoke("create_document", { document })
          : invoke("update_document", { document: { id: editing, ...document, active: 1 } });
      },
      successText: () => window.t("documents-doc-saved"),
      resetForm: resetDocumentForm,
      load: reloadDocuments,
    });
  }

  function editDocument(filed) {
    showFields(filed, {
      docTitle: "title",
      docIssueDate: "issue_date",
      docExpiryDate: "expiry_date",
      docIssuer: "issuer_name",
      docDescription: "description",
    });
    choose(own("docCategory"), filed.category_id);
    showChosenFile(textOrEmpty(filed.file_path), textOrEmpty(filed.file_name));
    const referenced = Boolean(filed.reference_table) && Number(filed.reference_id) !== 0 && filed.reference_id !== null;
    own("docIsReferenced").checked = referenced;
    onReferencedToggled();
    if (referenced) {
      choose(own("docRefType"), filed.reference_table);
      const text = filed.reference_label ?? `#${filed.reference_id}`;
      own("docRefItem").value = text;
      state.keptReference = { table: filed.reference_table, id: filed.reference_id, text };
      state.refSuggestions.load();
    }
    setEditMode(state, "editDocumentId", filed.id, "docAddButton", "docTitle");
  }

  function withdrawDocument(row) {
    return deleteWith({
      question: window.t("documents-ask-delete-doc", { title: row.title }),
      title: window.t("documents-ask-delete-doc-title"),
      send: () => invoke("delete_document", { documentId: row.id }),
      successKey: "documents-doc-deleted",
      load: reloadDocuments,
    });
  }
}
