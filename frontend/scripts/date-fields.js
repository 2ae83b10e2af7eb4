// An empty date field must look empty. The browser draws a placeholder date in
// it (under WebKitGTK, today's date in grey), which reads as a date filled in:
// "Data DDT" looked given while the line was refused for lacking it. Date
// fields carry `data-filled` while they hold a value, whether the user typed
// it or a page set it, and the style sheet hides the drawn date of the others
// unless the user is typing in them.

const DATE_TYPES = new Set(["date", "datetime-local"]);

function markDateField(element) {
  if (element instanceof HTMLInputElement && DATE_TYPES.has(element.type)) {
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
  for (const type of ["input", "change"]) {
    document.addEventListener(type, (event) => markDateField(event.target), true);
  }
  new MutationObserver((mutations) => {
    for (const mutation of mutations) for (const node of mutation.addedNodes) markDateFieldsUnder(node);
  }).observe(document.body, { childList: true, subtree: true });
  markDateFieldsUnder(document.body);
}
