// The cells every page draws its tables with. Stored values always go in as
// text, never as markup.

// A stored value as the page shows it: empty when absent.
export function textOrEmpty(value) {
  return value === null || value === undefined ? "" : String(value);
}

// A flag as a table shows it: yes or no in the desktop language.
export function yesNoText(flag) {
  return window.t(flag ? "yes" : "no");
}

export function textCell(text, className) {
  const cell = document.createElement("td");
  if (className) cell.className = className;
  cell.textContent = textOrEmpty(text);
  return cell;
}

// One cell across a table's `columns`: an empty list's placeholder.
export function wholeRow(text, columns) {
  const row = document.createElement("tr");
  const cell = textCell(text);
  cell.colSpan = columns;
  row.append(cell);
  return row;
}

// The translated name each row action is announced with, by its icon.
const ACTION_NAME_KEYS = {
  "fa-trash": "action-delete",
  "fa-edit": "action-edit",
  "fa-xmark": "action-remove",
  "fa-eye": "action-detail",
  "fa-circle-info": "action-detail",
  "fa-info-circle": "action-detail",
  "fa-arrow-right-left": "action-movements",
  "fa-vial-circle-check": "action-quality-control",
  "fa-tag": "action-label",
  "fa-sync": "action-move",
  "fa-user-group": "action-customers",
  "fa-triangle-exclamation": "action-lot-suspend",
  "fa-rotate-left": "action-lot-reopen",
};

// A row action: an icon button, left out of print, that the keyboard reaches
// like any other. `data` becomes the cell's data attributes, which a table's
// click handler reads (`action`, `id`, ...); `title` is the icon's tooltip and
// `onClick` a handler of the cell itself.
export function iconCell(iconClass, data = {}, { title, onClick } = {}) {
  const cell = document.createElement("td");
  cell.className = "icon-cell not-print";
  Object.assign(cell.dataset, data);
  const button = document.createElement("button");
  button.type = "button";
  button.className = `icon-button fontAwesome ${iconClass}`;
  const name = window.t(ACTION_NAME_KEYS[iconClass] ?? "action-open");
  button.setAttribute("aria-label", name);
  button.title = title ?? name;
  cell.append(button);
  if (onClick) cell.addEventListener("click", onClick);
  return cell;
}

// A state shown by an icon alone (no action): named for screen readers.
export function iconMarkCell(iconClass, name) {
  const cell = document.createElement("td");
  cell.className = "icon-cell";
  const icon = document.createElement("span");
  icon.className = `fontAwesome ${iconClass}`;
  icon.setAttribute("role", "img");
  icon.setAttribute("aria-label", name);
  icon.title = name;
  cell.append(icon);
  return cell;
}

// The delete and edit icons that end a row of an editable list; `data` tells
// the table's click handler which row they stand for.
export function removeEditCells(data, titles = {}) {
  return [
    iconCell("fa-trash", { action: "remove", ...data }, { title: titles.remove }),
    iconCell("fa-edit", { action: "edit", ...data }, { title: titles.edit }),
  ];
}
