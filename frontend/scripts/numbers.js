// Numbers as the record lists write them and as the number fields take them.

// Two decimals, rounded half away from zero, decimal comma, no grouping.
export function formatNumberIT(valore) {
  if (valore === null || valore === undefined || valore === "") return "";
  const number = Number(valore);
  const rounded = Math.sign(number) * Math.round(Math.abs(number) * 100 + Number.EPSILON * 100) / 100;
  return rounded.toLocaleString("it-IT", { minimumFractionDigits: 2, maximumFractionDigits: 2, useGrouping: false });
}

export function estraiNumeri(input) {
  return String(input).replace(/\D/g, "");
}

// What a decimal-comma field keeps of a typed text: a leading minus, digits
// and the first comma.
export function decimalCommaText(value) {
  let text = String(value).replace(/\./g, ",").replace(/[^0-9,-]/g, "");
  text = (text.startsWith("-") ? "-" : "") + text.replace(/-/g, "");
  const comma = text.indexOf(",");
  if (comma >= 0) text = text.slice(0, comma + 1) + text.slice(comma + 1).replace(/,/g, "");
  return text;
}
