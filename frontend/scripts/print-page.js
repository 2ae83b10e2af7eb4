// Printing the page on display through the shell, in one option shape for
// every page. The printout starts with the program's name and ends with the
// list's name: WebKitGTK's print settings carry no header or footer, so both
// are put in the document, shown only on paper.
import { showError } from "./message.js";
import { cutIntoSheets } from "./print-sheets.js";

const PRINT_HEADER = "QUORBEL";

function printOnlyLine(id, text, place) {
  document.getElementById(id)?.remove();
  if (!text) return;
  const line = document.createElement("div");
  line.id = id;
  line.className = "print-only";
  line.textContent = text;
  place(line);
}

// The tab on display under `root`, which names a print that has no footer of
// its own.
function shownTabName(root) {
  return root.querySelector(".tab .tablinks:not(.inactive)")?.textContent.trim() ?? "";
}

// `footer` names what is printed ("ELENCO VENDITE", else the tab's name),
// `title` what heads it when not the page's title; `orientation` is
// "portrait" or "landscape"; `part` is the number of the part when a large
// list is printed in parts (scripts/windowed-list.js), a print the list then
// ends: the header and the page's title open the first part only. Answers
// whether the page went to the printer: not when the user chose not to
// print or the printing failed, so that a print in parts stops there. The
// tabs are found under `root`, which holds the page's fragment.
export async function printPage({ footer: given = "", orientation = "portrait", part, title, root = document } = {}) {
  const footer = given || shownTabName(root);
  const container = document.getElementById("container");
  const pageTitle = document.getElementById("page_title");
  const shownTitle = pageTitle?.textContent;
  if (title && pageTitle) pageTitle.textContent = title;
  const continued = part > 1;
  printOnlyLine("print-header", continued ? "" : PRINT_HEADER, (line) => container.before(line));
  printOnlyLine("print-footer", footer, (line) => container.after(line));
  document.body.classList.toggle("print-continued", continued);
  const putBack = cutIntoSheets(orientation);
  try {
    return (await window.shell.window.print({ header: PRINT_HEADER, footer, orientation, ...(part ? { part } : {}) })) !== false;
  } catch (error) {
    showError("print-failed", error, 10000);
    return false;
  } finally {
    putBack();
    if (title && pageTitle) pageTitle.textContent = shownTitle;
    document.body.classList.remove("print-continued");
  }
}
