// What the incident detail window and the two print windows share: the
// table of the lots an incident moved or threw away (`quantityText` formats
// the quantity as each shows it) and the print windows' own steps.
import I18n, { translator } from "../../scripts/i18n.js";
import { textCell as cell } from "../../scripts/table-cells.js";
import { formatDateTime } from "../../scripts/formats.js";

function unitText(name, code) {
  return `${name ?? ""} (${code ?? ""})`;
}

// The heads of the table's columns, in the order of `lotRows`' cells.
export const LOT_HEAD_KEYS = ["anomaly-lots-lot-th", "anomaly-lots-food-th", "anomaly-lots-action-th",
  "anomaly-lots-quantity-th", "anomaly-lots-from-th", "anomaly-lots-to-th"];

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

// The window is a document of its own, without the frame's translations.
function loadTexts() {
  const i18n = I18n.getInstance();
  window.t = translator(i18n);
  return i18n.load().catch((error) => console.error("Errore traduzioni:", error));
}

// A print window shows its time at once, then waits for its data; the print
// dialog opens half a second after the data when `fill` says it drew some.
// It listens at once, as the data may come before the texts have loaded.
export async function printOnInit(fill) {
  stampNow();
  const texts = loadTexts();
  document.getElementById("printButton").addEventListener("click", () => window.shell.window.print({}));
  await window.shell.event.listen("init", async (event) => {
    await texts;
    if (!fill(event.payload ?? {})) return;
    stampNow();
    setTimeout(() => window.shell.window.print({}), 500);
  });
}
