// An empty date field must look empty. The browser draws a placeholder date in
// it (under WebKitGTK, today's date in grey), which reads as a date filled in:
// "Data DDT" looked given while the line was refused for lacking it. Date
// fields carry `data-filled` while they hold a value, whether the user typed
// it or a page set it, and the style sheet hides the drawn date of the others
// unless the user is typing in them.
//
// A year typed short ("26" read as 0026), or a day typed where the field
// wants the month, gives a date no record of this program can have: a year
// before 1900 is refused as it is committed, before the page reads it.
import { field_alert } from "./fields.js";
import { message } from "./message.js";

const DATE_TYPES = new Set(["date", "datetime-local"]);
const EARLIEST_YEAR = 1900;

function isDateField(element) {
  return element instanceof HTMLInputElement && DATE_TYPES.has(element.type);
}

function refuseEarlyYear(element) {
  if (!isDateField(element) || element.value === "") return;
  const year = parseInt(element.value, 10);
  if (year >= EARLIEST_YEAR) return;
  element.value = "";
  message.loadMessage(window.t("date-year-before-1900", { year: String(year) }), message.bkRed);
  field_alert(element);
}

function markDateField(element) {
  if (isDateField(element)) {
    element.toggleAttribute("data-filled", element.value !== "");
  }
}

function markDateFieldsUnder(node) {
  if (!(node instanceof Element)) return;
  markDateField(node);
  for (const input of node.querySelectorAll("input[type='date'], input[type='datetime-local']")) markDateField(input);
}

// Pages set dates through `value`; wrapping its setter catches every such change.
function markOnEveryValueChange() {
  const descriptor = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value");
  Object.defineProperty(HTMLInputElement.prototype, "value", {
    ...descriptor,
    set(value) {
      descriptor.set.call(this, value);
      markDateField(this);
    },
  });
}

export function watchDateFields() {
  markOnEveryValueChange();
  document.addEventListener("change", (event) => refuseEarlyYear(event.target), true);
  for (const type of ["input", "change"]) {
    document.addEventListener(type, (event) => markDateField(event.target), true);
  }
  new MutationObserver((mutations) => {
    for (const mutation of mutations) for (const node of mutation.addedNodes) markDateFieldsUnder(node);
  }).observe(document.body, { childList: true, subtree: true });
  markDateFieldsUnder(document.body);
}
