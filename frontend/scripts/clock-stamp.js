// The local date "%Y%m%d" and time "%H%M%S" as fourteen digits, which the
// codes the pages make up (protocols, lot numbers, codes of foods without a
// barcode) carry after their prefix.
export function clockStamp(now = new Date()) {
  return [now.getFullYear(), now.getMonth() + 1, now.getDate(), now.getHours(), now.getMinutes(), now.getSeconds()]
    .map((part) => String(part).padStart(2, "0")).join("");
}
