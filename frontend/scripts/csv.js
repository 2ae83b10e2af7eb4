// Comma-separated text for the list exports: a header line of the column
// names, then one line per record, every line ended by a line feed.
import { textOrEmpty } from "./table-cells.js";

// Spreadsheets also split on semicolons (the Italian default) and tabs; a
// field holding one of these, a quote or a line break is quoted.
const NEEDS_QUOTES = /[",;\t\r\n]/;
// Where a spreadsheet that splits on another character, or that does not
// honour quotes in the middle of a line, may start a new cell.
const CELL_BREAK = /([;\t\r\n])/;
// A cell whose first character after blanks and quotes is one of these
// (also in their full-width forms) is run as a formula.
const FORMULA_START = /^[ "']*[=+\-@\uFF1D\uFF0B\uFF0D\uFF20]/;

// Every piece that a spreadsheet could read as a cell of its own starts with
// an apostrophe when it would otherwise be a formula, so it shows as text.
function neutralised(text) {
  return text
    .split(CELL_BREAK)
    .map((piece) => (FORMULA_START.test(piece) ? "'" + piece : piece))
    .join("");
}

// Empty when absent; a stored text is neutralised, then quoted when it holds
// a separator, a quote or a line break, with inner quotes doubled. Numbers
// stay numbers.
export function csvCell(value) {
  const raw = textOrEmpty(value);
  const text = typeof value === "string" ? neutralised(raw) : raw;
  return NEEDS_QUOTES.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

// `valueOf(record, column)` gives a record's value for a column.
export function csvText(columns, records, valueOf = (record, column) => record[column]) {
  const lines = [columns.join(",")];
  for (const record of records) lines.push(columns.map((column) => csvCell(valueOf(record, column))).join(","));
  return lines.map((line) => line + "\n").join("");
}
