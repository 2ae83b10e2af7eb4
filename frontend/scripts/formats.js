// Numbers and dates as the desktop language writes them, for the pages that
// show figures rather than records: thousands grouped, the language's own
// decimal mark and month names.

export function displayLocale() {
  return document.documentElement.lang || "it";
}

export function formatCount(value) {
  return Number.isFinite(Number(value)) ? new Intl.NumberFormat(displayLocale()).format(Number(value)) : "";
}

// A quantity with exactly two decimals.
export function formatQuantity(value) {
  if (value === null || value === undefined || value === "") return "";
  return new Intl.NumberFormat(displayLocale(), { minimumFractionDigits: 2, maximumFractionDigits: 2 })
    .format(Number(value));
}

export function formatLongDate(date) {
  return date.toLocaleDateString(displayLocale(), { weekday: "long", year: "numeric", month: "long", day: "numeric" });
}
