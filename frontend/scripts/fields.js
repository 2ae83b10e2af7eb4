// Behaviours the form fields share.
import { decimalCommaText } from "./formats.js";
import { showError } from "./message.js";

export function field_alert(field, wait = 6500) {
  if (!field) return;
  field.classList.add("input_red_bkground");
  setTimeout(() => field.classList.remove("input_red_bkground"), wait);
}

// Refuses what a form holds: the text of `key` in red and `field` marked,
// each for `wait` milliseconds when given (else as long as they last alone).
export function refuseField(key, field, wait) {
  showError(key, undefined, wait);
  field_alert(field, wait);
}

// A key-press filter: false for a printable character that is not a digit.
export function onlyNumberKey(evt) {
  const code = evt.which ? evt.which : evt.keyCode;
  return !(code > 31 && (code < 48 || code > 57));
}

export function removeDotFromNumberField(field) {
  field.style.textAlign = "right";
  field.addEventListener("input", () => {
    field.value = decimalCommaText(field.value);
  });
}

export function capitalizeFirstLetters(str) {
  return String(str).replace(/(^|\s)([a-z])/g, (_, before, letter) => before + letter.toUpperCase());
}
