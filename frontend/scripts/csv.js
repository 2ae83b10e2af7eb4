// Comma-separated text for the list exports: a header line of the column
// names, then one line per record, every line ended by a line feed.
import { textOrEmpty } from "./table-cells.js";

// A spreadsheet takes a cell starting with one of these as a formula.
const FORMULA_START = /^[=+\-@\t\r]/;

// Empty when absent; a stored text that a spreadsheet would run as a formula
// starts with an apostrophe, which shows it as text; quoted when a separator,
// a quote or a line break would otherwise split the value, with inner quotes
// doubled. Numbers stay numbers.
export function csvCell(value) {
  const raw = textOrEmpty(value);
  const text = typeof value === "string" && FORMULA_START.test(raw) ? "'" + raw : raw;
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

// `valueOf(record, column)` gives a record's value for a column.
export function csvText(columns, records, valueOf = (record, column) => record[column]) {
  const lines = [columns.join(",")];
  for (const record of records) lines.push(columns.map((column) => csvCell(valueOf(record, column))).join(","));
  return lines.map((line) => line + "\n").join("");
}
