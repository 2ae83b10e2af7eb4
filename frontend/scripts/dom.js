// The element of the page with this id.
export function el(id) {
  return document.getElementById(id);
}

// An <option> of `value` showing `text` (without one, a suggestion list shows
// the value), its `data` as data- attributes; a missing value or text is empty.
export function option(value, text, data = {}) {
  const element = document.createElement("option");
  element.value = value === null || value === undefined ? "" : String(value);
  if (text !== undefined) element.textContent = text === null ? "" : String(text);
  Object.assign(element.dataset, data);
  return element;
}
