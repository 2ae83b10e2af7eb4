// Local calendar dates as the date inputs take them and as the lists show them.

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
