// Numbers and dates as the desktop language writes them, on every page and
// print: counts grouped by thousands, quantities not (as the record lists
// have always written them), the language's own decimal mark, days and months
// in the language's order. Stored dates ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS")
// are local calendar dates and times.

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
