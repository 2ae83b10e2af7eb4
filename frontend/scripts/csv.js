// Comma-separated text for the list exports: a header line of the column
// names, then one line per record, every line ended by a line feed; and the
// records of such a text read back, as the company import takes them.
import { textOrEmpty } from "./table-cells.js";

// Spreadsheets also split on semicolons (the Italian default) and tabs; a
// field holding one of these, a quote or a line break is quoted, and so is
// one with blanks at either end, which a reader would otherwise trim.
const NEEDS_QUOTES = /[",;\t\r\n]|^\s|\s$/;

// Where a spreadsheet may start a new cell: the start of the text and every
// character after a blank or an ASCII punctuation mark other than the quotes,
// whichever of them the user splits on (LibreOffice offers tab, comma,
// semicolon, space and any other character). A cell that starts there with
// a formula sign (also in its full-width form), after any quotes, is run as
// a formula.
const BREAK = String.raw`(?<=^|[\s!#$%&()*+,\-./:;<=>?@[\\\]^_` + "`" + String.raw`{|}~])`;
const FORMULA = String.raw`["']*[=+\-@\uFF1D\uFF0B\uFF0D\uFF20]`;
const FORMULA_START = new RegExp(BREAK + `(?=${FORMULA})`, "g");
// The apostrophe that `neutralised` put before a formula sign, and only that
// one: an apostrophe the text held is part of the quotes it ran over, so it
// gained one beside it.
const ADDED_APOSTROPHE = new RegExp(BREAK + `'(?=${FORMULA})`, "g");

// Every place where a spreadsheet could start a cell that would be a formula
// gets an apostrophe, so that whatever it splits on, the piece shows as text.
function neutralised(text) {
  return text.replace(FORMULA_START, "'");
}

// A stored text as `neutralised` wrote it, back as it was stored.
export function restored(text) {
  return text.replace(ADDED_APOSTROPHE, "");
}

// Empty when absent; a stored text is neutralised, then quoted when it holds
// a separator, a quote or a line break, when it has blanks at an end, or when
// it is empty (so that it reads back as a text, not as an absent value), with
// inner quotes doubled. Numbers stay numbers.
export function csvCell(value) {
  if (typeof value !== "string") return textOrEmpty(value);
  const text = neutralised(value);
  return text === "" || NEEDS_QUOTES.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

// `valueOf(record, column)` gives a record's value for a column.
export function csvText(columns, records, valueOf = (record, column) => record[column]) {
  const lines = [columns.join(",")];
  for (const record of records) lines.push(columns.map((column) => csvCell(valueOf(record, column))).join(","));
  return lines.map((line) => line + "\n").join("");
}

// The end of a quoted field that starts at `start` (just past its opening
// quote): its text, with doubled quotes made single, and where reading goes
// on. An unclosed quote runs to the end of the text.
function quotedField(text, start) {
  let value = "";
  let at = start;
  while (at < text.length) {
    const quote = text.indexOf('"', at);
    if (quote === -1) break;
    value += text.slice(at, quote);
    if (text[quote + 1] !== '"') return { value, next: quote + 1 };
    value += '"';
    at = quote + 2;
  }
  return { value: value + text.slice(at), next: text.length };
}

// One field of comma-separated text from `at`: null when empty, its text
// when quoted (taken as it stands), else its text trimmed and without double
// quotes; and where the field ends (at a comma, a line feed or the end).
function fieldAt(text, at) {
  const end = (from) => {
    let next = from;
    while (next < text.length && text[next] !== "," && text[next] !== "\n") next += 1;
    return next;
  };
  let start = at;
  while (text[start] === " " || text[start] === "\t") start += 1;
  if (text[start] === '"') {
    const quoted = quotedField(text, start + 1);
    return { value: quoted.value, next: end(quoted.next) };
  }
  const next = end(at);
  const bare = text.slice(at, next).trim().replace(/"/g, "");
  return { value: bare === "" ? null : bare, next };
}

// The records of comma-separated text, each a list of its fields (see
// `fieldAt`): commas, line breaks and blanks inside quotes are text. Records
// end at line feeds outside quotes; a carriage return before one is trimmed
// away with the field's blanks.
export function csvRecords(text) {
  const records = [];
  let fields = [];
  for (let at = 0; ; ) {
    const { value, next } = fieldAt(text, at);
    fields.push(value);
    at = next + 1;
    if (text[next] === ",") continue;
    records.push(fields);
    fields = [];
    if (at >= text.length) return records;
  }
}
