// What several tabs of the own-foods page share.

// A decimal field read with a decimal comma; null when it holds no number.
export function decimalOf(field) {
  const number = Number.parseFloat(field.value.replace(",", "."));
  return Number.isFinite(number) ? number : null;
}

