// What the incident detail window and the two print windows share: the
// table of the lots an incident moved or threw away (`quantityText` formats
// the quantity as each shows it) and the print windows' own steps.
import { textCell as cell } from "../../scripts/table-cells.js";
import { formatDateTime } from "../../scripts/formats.js";

function unitText(name, code) {
  return `${name ?? ""} (${code ?? ""})`;
}

export function lotRows(details, quantityText) {
  return details.map((detail) => {
    const row = document.createElement("tr");
    const destination = detail.to_storage_name ? unitText(detail.to_storage_name, detail.to_storage_code) : "-";
    row.append(cell(detail.lot_number), cell(detail.food_name),
      cell(detail.action, detail.action === "eliminato" ? "action-discarded" : "action-moved"),
      cell(`${quantityText(detail.quantity)} ${detail.unit_symbol ?? ""}`, "right"),
      cell(unitText(detail.from_storage_name, detail.from_storage_code)), cell(destination));
    return row;
  });
}

// The local date and time as the print windows stamp them, in the form of
// the report's own dates.
export function nowText() {
  const now = new Date();
  const two = (number) => String(number).padStart(2, "0");
  return formatDateTime(`${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())} ${two(now.getHours())}:${two(now.getMinutes())}`);
}

export function stampNow() {
  for (const stamp of document.querySelectorAll(".print-date")) stamp.textContent = nowText();
}

// A print window shows its time at once, then waits for its data; the print
// dialog opens half a second after the data when `fill` says it drew some.
export async function printOnInit(fill) {
  stampNow();
  document.getElementById("printButton").addEventListener("click", () => window.shell.window.print({}));
  await window.shell.event.listen("init", (event) => {
    if (!fill(event.payload ?? {})) return;
    stampNow();
    setTimeout(() => window.shell.window.print({}), 500);
  });
}
