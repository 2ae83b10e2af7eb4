// The register of receiving controls: one card per delivery's control with
// every line checked, filtered by date, outcome and text, and printed as a
// table.
import { PagedRows, searchTextOf } from "../../scripts/paged-rows.js";
import { textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { namesOf, printLandscape } from "./delivery-source.js";

const CARDS_PER_PAGE = 50;
const OUTCOME_LABELS = { accepted: "Accettato", partially_accepted: "Parzialmente accettato", rejected: "Scartato" };
const OUTCOME_TONES = { accepted: "check-lot--accepted", partially_accepted: "check-lot--partial", rejected: "check-lot--rejected" };

function field(id) {
  return document.getElementById(id);
}

function element(tag, className, ...children) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  node.append(...children);
  return node;
}

// A label and its stored value, the value inserted as text.
function labelled(label, value) {
  return element("span", "check-field", element("b", "", `${label}: `), textOrEmpty(value));
}

function outcomeLabel(outcome) {
  return OUTCOME_LABELS[outcome] ?? textOrEmpty(outcome);
}

function notCompliant(item) {
  return Math.max(item.received_quantity - item.accepted_quantity, 0);
}

// What the control found wrong with a line: its issues, else its notes.
function issuesText(item, separator) {
  const descriptions = (item.issues ?? []).map((issue) => textOrEmpty(issue.description)).filter((text) => text !== "");
  return descriptions.length > 0 ? descriptions.join(separator) : textOrEmpty(item.notes);
}

function isCompliant(delivery) {
  return delivery.items.every((item) => item.outcome !== "partially_accepted" && item.outcome !== "rejected");
}

export class ControlsRegisterTab {
  // `lists()` gives the page's loaded lists; `source` the shared deliveries.
  constructor(lists, source) {
    this.lists = lists;
    this.section = "listChecks";
    this.focus = "checksSearch";
    this.entries = [];
    this.shown = [];
    source.onChange((deliveries) => this.show(deliveries));
  }

  wire() {
    this.pages = new PagedRows({
      container: field("checksCards"),
      pager: field("checksPager"),
      pageSize: CARDS_PER_PAGE,
      blockOf: (entry) => [this.cardOf(entry)],
      emptyBlock: () => element("p", "checks-empty", "NESSUN CONTROLLO TROVATO"),
    });
    field("checksSearch").addEventListener("input", () => this.filter());
    for (const id of ["checksDateFrom", "checksDateTo", "checksOutcome"]) {
      field(id).addEventListener("change", () => this.filter());
    }
    field("checksPrintButton").addEventListener("click", () => {
      this.fillPrintTable();
      printLandscape();
    });
  }

  onOpen() {
    message.loadMessage("");
  }

  show(deliveries) {
    const names = namesOf(this.lists());
    this.entries = deliveries.map((delivery) => {
      const operator = names.user(delivery.control.inspector_user_id) || textOrEmpty(delivery.control.inspector_user_id);
      const search = searchTextOf([delivery.control.protocol_number, delivery.control.inspection_date, operator,
        names.company(delivery.document.sender_id), delivery.document.document_number,
        ...delivery.items.flatMap((item) => [item.lot_number, item.food?.name, item.food?.gtin])].map(textOrEmpty));
      return { delivery, operator, search, names };
    });
    this.filter({ keepPage: true });
  }

  filter({ keepPage = false } = {}) {
    const from = field("checksDateFrom").value;
    const to = field("checksDateTo").value;
    const outcome = field("checksOutcome").value;
    const search = field("checksSearch").value.toLowerCase().trim();
    this.shown = this.entries.filter(({ delivery, search: text }) => {
      const day = textOrEmpty(delivery.control.inspection_date).slice(0, 10);
      return (from === "" || day >= from) && (to === "" || day <= to)
        && (outcome === "all" || (outcome === "conformi") === isCompliant(delivery))
        && text.includes(search);
    });
    field("checksCount").textContent = `${this.shown.length} controlli`;
    this.pages.show(this.shown, { keepPage });
  }

  cardOf({ delivery, operator, names }) {
    const head = element("div", "check-card-head",
      labelled("Protocollo", delivery.control.protocol_number),
      labelled("Data", delivery.control.inspection_date),
      labelled("Operatore", operator));
    return element("div", "check-card", head, ...delivery.items.map((item) => this.lotBlock(item, names)));
  }

  lotBlock(item, names) {
    const title = element("div", "check-lot-title", `CONTROLLO LOTTO ${textOrEmpty(item.lot_number)} — ${outcomeLabel(item.outcome)}`);
    const block = element("div", `check-lot ${OUTCOME_TONES[item.outcome] ?? ""}`, title,
      element("div", "check-row", labelled("Alimento", item.food?.name), labelled("GTIN", item.food?.gtin),
        labelled("Fornitore", names.company(item.supplier_id)), labelled("Produttore", names.company(item.food?.producer_id))),
      element("div", "check-row", labelled("Ricevuta", formatNumberIT(item.received_quantity)),
        labelled("Controllata", formatNumberIT(item.controlled_quantity)),
        labelled("Accettata", formatNumberIT(item.accepted_quantity)),
        labelled("Non conforme", formatNumberIT(notCompliant(item)))));
    const note = item.outcome === "accepted" ? "" : issuesText(item, " — ");
    if (note !== "") block.append(element("div", "check-note", note));
    return block;
  }

  // Only printing shows this table: every filtered line, one row each.
  fillPrintTable() {
    field("checksPrintTableBody").replaceChildren(...this.shown.flatMap(({ delivery, operator, names }) => {
      const { document: doc, control } = delivery;
      const sender = names.company(doc.sender_id) || names.company(delivery.items[0]?.supplier_id);
      const documentText = `${textOrEmpty(doc.document_number)} (${textOrEmpty(doc.document_date)})`;
      return delivery.items.map((item) => {
        const row = document.createElement("tr");
        row.append(...[control.protocol_number, control.inspection_date, operator, sender, documentText, item.lot_number,
          item.food?.name, item.food?.gtin, formatNumberIT(item.received_quantity),
          formatNumberIT(item.controlled_quantity), formatNumberIT(item.accepted_quantity),
          formatNumberIT(notCompliant(item)), outcomeLabel(item.outcome), issuesText(item, "; ")].map((text) => textCell(text)));
        return row;
      });
    }));
  }
}
