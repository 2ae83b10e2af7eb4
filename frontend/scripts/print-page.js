// Printing the page on display through the shell, in one option shape for
// every page. The printout starts with the program's name and ends with the
// list's name: WebKitGTK's print settings carry no header or footer, so both
// are put in the document, shown only on paper.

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

// `footer` names what is printed ("ELENCO VENDITE"); `orientation` is
// "portrait" or "landscape".
export function printPage({ footer = "", orientation = "portrait" } = {}) {
  const container = document.getElementById("container");
  printOnlyLine("print-header", PRINT_HEADER, (line) => container.before(line));
  printOnlyLine("print-footer", footer, (line) => container.after(line));
  return window.shell.window.print({ header: PRINT_HEADER, footer, orientation })
    .catch((error) => console.error("Errore stampa:", error));
}
