// The cells every page draws its tables with. Stored values always go in as
// text, never as markup.

// A stored value as the page shows it: empty when absent.
export function textOrEmpty(value) {
  return value === null || value === undefined ? "" : String(value);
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

// A clickable icon, left out of print. `data` becomes the cell's data
// attributes, which a table's click handler reads (`action`, `id`, ...);
// `title` is the icon's tooltip and `onClick` a handler of the cell itself.
export function iconCell(iconClass, data = {}, { title, onClick } = {}) {
  const cell = document.createElement("td");
  cell.className = "icon-cell not-print";
  Object.assign(cell.dataset, data);
  const icon = document.createElement("span");
  icon.className = `fontAwesome ${iconClass}`;
  if (title !== undefined) icon.title = title;
  cell.append(icon);
  if (onClick) cell.addEventListener("click", onClick);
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
