// Numbers and dates as the desktop language writes them, on every page and
// print: counts grouped by thousands, quantities not (as the record lists
// have always written them), the language's own decimal mark, days and months
// in the language's order. Stored dates ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS")
// are local calendar dates and times. At the end, the forms that stay the
// same in every language: the decimal comma of the number fields, the
// Italian two-decimal number and short date, and the values of date inputs.

export function displayLocale() {
  return document.documentElement.lang || "it";
}

// Making an Intl formatter costs far more than formatting with it: a trace of
// hundreds of lots and thousands of sales would spend seconds making them.
// One of each kind and options is kept per language.
const formatters = new Map();

function formatter(Kind, options = {}) {
  const key = `${Kind.name} ${displayLocale()} ${JSON.stringify(options)}`;
  if (!formatters.has(key)) formatters.set(key, new Kind(displayLocale(), options));
  return formatters.get(key);
}

export function formatCount(value) {
  return Number.isFinite(Number(value)) ? formatter(Intl.NumberFormat).format(Number(value)) : "";
}

// A quantity with exactly two decimals and no grouping ("14943,47"); nothing
// for a missing value.
export function formatQuantity(value) {
  if (value === null || value === undefined || value === "" || !Number.isFinite(Number(value))) return "";
  return formatter(Intl.NumberFormat, { minimumFractionDigits: 2, maximumFractionDigits: 2, useGrouping: false })
    .format(Number(value));
}

export function formatLongDate(date) {
  return date.toLocaleDateString(displayLocale(), { weekday: "long", year: "numeric", month: "long", day: "numeric" });
}

const STORED_DATE = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?/;

function storedDate(value) {
  const parts = STORED_DATE.exec(String(value ?? ""));
  if (!parts) return null;
  const [, year, month, day, hours = 0, minutes = 0, seconds = 0] = parts;
  return { date: new Date(+year, month - 1, +day, +hours, +minutes, +seconds), hasTime: parts[4] !== undefined };
}

// A stored date (or the date part of a stored time), day, month and year in
// two, two and four digits; a text that is no stored date is shown as it is.
export function formatDate(value) {
  const stored = storedDate(value);
  if (!stored) return value === null || value === undefined ? "" : String(value);
  return formatter(Intl.DateTimeFormat, { day: "2-digit", month: "2-digit", year: "numeric" }).format(stored.date);
}

// A stored time with its hours and minutes; a bare date as `formatDate`.
export function formatDateTime(value) {
  const stored = storedDate(value);
  if (!stored || !stored.hasTime) return formatDate(value);
  return formatter(Intl.DateTimeFormat, { day: "2-digit", month: "2-digit", year: "numeric", hour: "2-digit",
    minute: "2-digit" }).format(stored.date);
}

// The text of `key` for a count: the key's "-one" or "-other" form as the
// language's plural rules choose, with `{count}` grouped.
export function countText(key, count, values = {}) {
  const form = formatter(Intl.PluralRules).select(Number(count)) === "one" ? "one" : "other";
  return window.t(`${key}-${form}`, { ...values, count: formatCount(count) });
}

// The number fields: what they show and what they take, with a decimal comma.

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

// Local calendar dates as the date inputs take them.

export function addZero(i) {
  return typeof i === "number" && i < 10 ? "0" + i : i;
}

export function getTodayYMD() {
  const now = new Date();
  return `${now.getFullYear()}-${addZero(now.getMonth() + 1)}-${addZero(now.getDate())}`;
}

export function getTodayYMDHM() {
  const now = new Date();
  return `${getTodayYMD()}T${addZero(now.getHours())}:${addZero(now.getMinutes())}`;
}

// A bare YYYY-MM-DD is a local calendar date, not UTC midnight.
export function dateFromYMDToDMY(dateSTR) {
  const text = String(dateSTR);
  const plainDate = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  const date = plainDate ? new Date(+plainDate[1], plainDate[2] - 1, +plainDate[3]) : new Date(text);
  if (Number.isNaN(date.getTime())) return String(date);
  return `${date.getDate()}/${date.getMonth() + 1}/${date.getFullYear()}`;
}
