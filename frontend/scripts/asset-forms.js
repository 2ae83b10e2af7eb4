// What the register forms of the assets and documents pages share: reading
// the form fields, the lists' tables and the save and delete steps every form
// goes through.
import { option, within } from "./dom.js";
import { askDialog } from "./bridge.js";
import { field_alert } from "./fields.js";
import { message, showError } from "./message.js";
import { iconCell, textOrEmpty } from "./table-cells.js";
import { showKey } from "./i18n.js";
import { windowedTableBody } from "./windowed-list.js";

// The keys of the save buttons' texts.
export const ADD = "aggiungi";
const UPDATE = "aggiorna";
export const SAVE = "checks-check-save";

export function isActive(row) {
  return Number(row.active) !== 0;
}

// Code and label pairs from code and key pairs, in the desktop language.
export function translated(pairs) {
  return pairs.map(([code, key]) => [code, window.t(key)]);
}

export function labelOf(pairs, code) {
  const found = pairs.find(([value]) => value === code);
  return found ? found[1] : code;
}

export function fillOptions(select, entries, emptyLabel) {
  const options = [];
  if (emptyLabel !== undefined) options.push(option("", emptyLabel));
  for (const [value, text] of entries) options.push(option(String(value), text));
  select.replaceChildren(...options);
}

// Chooses the option of `value`, or the empty first option when the list
// does not hold it.
export function choose(select, value) {
  select.value = textOrEmpty(value);
  if (select.selectedIndex === -1) select.selectedIndex = 0;
}

// Chooses the option of `value`, adding it under `label` when the list no
// longer offers it (a deactivated department, equipment item, plan or user),
// so that saving the form
// again keeps what the record holds instead of dropping it unseen.
export function chooseKeeping(select, value, label) {
  const wanted = textOrEmpty(value);
  if (wanted !== "" && ![...select.options].some((offered) => offered.value === wanted)) {
    select.append(option(wanted, textOrEmpty(label) || "#" + wanted, { kept: "" }));
  }
  select.value = wanted;
}

function tableRow(row, cellsOf, onDelete, onEdit) {
  const line = document.createElement("tr");
  line.append(...cellsOf(row), iconCell("fa-trash", {}, { title: window.t("row-delete"), onClick: () => onDelete(row) }),
    iconCell("fa-edit", {}, { title: window.t("edit"), onClick: () => onEdit(row) }));
  return line;
}

export async function deleteWith({ question, title, send, successKey, load }) {
  if (!(await askDialog(question, title))) return;
  try {
    await send();
  } catch (error) {
    showError("msg-error", error);
    return;
  }
  message.loadMessage(window.t(successKey), message.bkGreen);
  reload(load);
}

export function byId(list, id) {
  return list.find((row) => row.id === id);
}

// A reload after a change is not waited for; its failure is only logged.
function reload(load) {
  load().catch((error) => console.error("Errore ricaricamento elenco:", error));
}

// The form steps of one opening of a page, on the fields, buttons and tables
// found by id under `root`, the page's fragment.
export function formOn(root) {
  const own = within(root);
  const trimmed = (id) => own(id).value.trim();

  // An optional text: trimmed, or null when left empty.
  function optionalText(id) {
    const value = trimmed(id);
    return value === "" ? null : value;
  }

  function optionalNumber(id) {
    const value = trimmed(id);
    return value === "" ? null : Number(value);
  }

  function optionalId(id) {
    const value = own(id).value;
    return value === "" ? null : Number(value);
  }

  // Rows in the order the command answered, each ending with delete and edit.
  function fillTable(bodyId, rows, cellsOf, onDelete, onEdit) {
    own(bodyId).replaceChildren(...rows.map((row) => tableRow(row, cellsOf, onDelete, onEdit)));
  }

  // A log that grows with time, read in windows newest first: rows drawn as
  // fillTable draws them, with the count and the next window under the table,
  // searched in the back end by what `searchId`'s box holds, if any.
  function windowedTable({ cellsOf, onDelete, onEdit, ...table }) {
    return windowedTableBody({ ...table, root, blockOf: (row) => tableRow(row, cellsOf, onDelete, onEdit) });
  }

  // The first failing check is shown in red, with its field marked. A check is
  // [fails, key or [key, named values], field id or element].
  function firstFailure(checks) {
    const failed = checks.find(([fails]) => fails);
    if (!failed) return false;
    const [, key, field] = failed;
    message.loadMessage(Array.isArray(key) ? window.t(...key) : window.t(key), message.bkRed);
    if (field) field_alert(typeof field === "string" ? own(field) : field);
    return true;
  }

  // Checks, the question, then the command; on success the green message and
  // the form emptied and its list read again.
  async function saveWith({ checks, question, send, successText, resetForm, load }) {
    if (firstFailure(checks)) return;
    if (!(await askDialog(window.t(question), "Quorbel"))) return;
    let answer;
    try {
      answer = await send();
    } catch (error) {
      showError("msg-error", error);
      return;
    }
    message.loadMessage(successText(answer), message.bkGreen);
    resetForm();
    reload(load);
  }

  // `record[editKey]` holds the id of the record on the form, 0 for a new one.
  function setEditMode(record, editKey, id, buttonId, focusId) {
    record[editKey] = id;
    showKey(own(buttonId), UPDATE);
    own(focusId).focus();
  }

  function setAddMode(record, editKey, buttonId, label, focusId) {
    record[editKey] = 0;
    showKey(own(buttonId), label);
    own(focusId).focus();
  }

  // Puts a stored record's texts into its form: `fields` maps each field's id
  // to the record's key (a missing value leaves the field empty).
  function showFields(record, fields) {
    for (const [id, key] of Object.entries(fields)) own(id).value = textOrEmpty(record[key]);
  }

  function clearFields(ids) {
    for (const id of ids) own(id).value = "";
  }

  // Empties selects, dropping the options chooseKeeping added for a record.
  function clearChoices(ids) {
    for (const id of ids) {
      for (const kept of own(id).querySelectorAll("option[data-kept]")) kept.remove();
      own(id).value = "";
    }
  }

  return { own, trimmed, optionalText, optionalNumber, optionalId, fillTable, windowedTable, saveWith, setEditMode,
    setAddMode, showFields, clearFields, clearChoices };
}
