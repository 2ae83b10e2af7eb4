// The element of the page with this id.
export function el(id) {
  return document.getElementById(id);
}

// The finder of the elements under `root` by id: a page looks its own
// elements up in the fragment its opening was given, never in the whole
// document.
export function within(root) {
  return (id) => root.querySelector("#" + CSS.escape(id));
}

// An <option> of `value` showing `text` (without one, a suggestion list shows
// the value), its `data` as data- attributes; a missing value or text is empty.
export function option(value, text, data = {}) {
  const created = document.createElement("option");
  created.value = value === null || value === undefined ? "" : String(value);
  if (text !== undefined) created.textContent = text === null ? "" : String(text);
  Object.assign(created.dataset, data);
  return created;
}

// A new `tag` element of the class `className` (none when empty) holding
// `children` in order: texts and numbers go in as text, never as markup, and
// a missing child adds nothing.
export function element(tag, className = "", ...children) {
  const created = document.createElement(tag);
  if (className) created.className = className;
  created.append(...children.filter((child) => child !== undefined && child !== null).map((child) =>
    child instanceof Node ? child : String(child)));
  return created;
}
