// What several tabs of the own-foods page share.

export function option(value, text) {
  const choice = document.createElement("option");
  choice.value = value;
  choice.textContent = text;
  return choice;
}

// A decimal field read with a decimal comma; null when it holds no number.
export function decimalOf(field) {
  const number = Number.parseFloat(field.value.replace(",", "."));
  return Number.isFinite(number) ? number : null;
}

