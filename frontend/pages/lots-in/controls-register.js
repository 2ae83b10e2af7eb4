// The register of receiving controls: one card per delivery's control with
// every line checked, read in windows filtered by date, outcome and text in
// the back end, and printed as a table.
import { element } from "../../scripts/dom.js";
import { textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { WindowedList, windowCountText } from "../../scripts/windowed-list.js";
import { namesOf, printLandscape } from "./delivery-source.js";
import { WindowedTab } from "./windowed-tab.js";
import { formatDate, formatQuantity } from "../../scripts/formats.js";

const COMPLIANCE = { conformi: "compliant", nonconformi: "not_compliant" };
const OUTCOME_KEYS = { accepted: "checks-outcome-accepted", partially_accepted: "checks-outcome-partially-accepted",
  rejected: "checks-outcome-rejected" };
const OUTCOME_TONES = { accepted: "check-lot--accepted", partially_accepted: "check-lot--partial", rejected: "check-lot--rejected" };

// The label of a key and its stored value, the value inserted as text.
function labelled(key, value) {
  return element("span", "check-field", element("b", "", `${window.t(key)}: `), textOrEmpty(value));
}

function outcomeLabel(outcome) {
  return Object.hasOwn(OUTCOME_KEYS, outcome) ? window.t(OUTCOME_KEYS[outcome]) : textOrEmpty(outcome);
}

function notCompliant(item) {
  return Math.max(item.received_quantity - item.accepted_quantity, 0);
}

// What the control found wrong with a line: its issues, else its notes.
function issuesText(item, separator) {
  const descriptions = (item.issues ?? []).map((issue) => textOrEmpty(issue.description)).filter((text) => text !== "");
  return descriptions.length > 0 ? descriptions.join(separator) : textOrEmpty(item.notes);
}

export class ControlsRegisterTab extends WindowedTab {
  // `root` holds the page; `lists()` gives the page's loaded lists.
  constructor(root, lists) {
    super(root, "listChecks", "checksSearch");
    this.lists = lists;
  }

  wire() {
    this.window = new WindowedList({
      command: "get_deliveries",
      container: this.field("checksCards"),
      footer: this.field("checksPager"),
      searchInput: this.field("checksSearch"),
      filters: () => ({
        dateFrom: this.field("checksDateFrom").value || null,
        dateTo: this.field("checksDateTo").value || null,
        compliance: COMPLIANCE[this.field("checksOutcome").value] ?? null,
        controlsRegister: true,
      }),
      onAnswer: (answer) => {
        this.field("checksCount").textContent = windowCountText("checks-count", answer);
      },
      blockOf: (delivery) => [this.cardOf(this.entryOf(delivery, namesOf(this.lists())))],
      emptyBlock: () => element("p", "checks-empty", window.t("lotin-no-checks")),
      printTarget: { container: this.field("checksPrintTableBody"), blockOf: (delivery) => this.printRowsOf(delivery) },
    });
    for (const id of ["checksDateFrom", "checksDateTo", "checksOutcome"]) {
      this.field(id).addEventListener("change", () => this.window.reload());
    }
    this.field("checksPrintButton").addEventListener("click", () => this.window.printAll(printLandscape));
  }

  entryOf(delivery, names) {
    const operator = names.user(delivery.control.inspector_user_id) || textOrEmpty(delivery.control.inspector_user_id);
    return { delivery, operator, names };
  }

  cardOf({ delivery, operator, names }) {
    const head = element("div", "check-card-head",
      labelled("checks-card-protocol", delivery.control.protocol_number),
      labelled("checks-card-date", formatDate(delivery.control.inspection_date)),
      labelled("checks-card-operator", operator));
    return element("div", "check-card", head, ...delivery.items.map((item) => this.lotBlock(item, names)));
  }

  lotBlock(item, names) {
    const title = element("div", "check-lot-title",
      window.t("checks-card-title", { lot: textOrEmpty(item.lot_number), outcome: outcomeLabel(item.outcome) }));
    const block = element("div", `check-lot ${OUTCOME_TONES[item.outcome] ?? ""}`, title,
      element("div", "check-row", labelled("checks-card-food", item.food?.name), labelled("gtin", item.food?.gtin),
        labelled("checks-card-supplier", names.company(item.supplier_id)),
        labelled("checks-card-producer", names.company(item.food?.producer_id))),
      element("div", "check-row", labelled("checks-card-received", formatQuantity(item.received_quantity)),
        labelled("checks-card-controlled", formatQuantity(item.controlled_quantity)),
        labelled("checks-card-accepted", formatQuantity(item.accepted_quantity)),
        labelled("checks-card-not-compliant", formatQuantity(notCompliant(item)))));
    const note = item.outcome === "accepted" ? "" : issuesText(item, " — ");
    if (note !== "") block.append(element("div", "check-note", note));
    return block;
  }

  // Only printing shows this table: every filtered line, one row each.
  printRowsOf(listed) {
    const { delivery, operator, names } = this.entryOf(listed, namesOf(this.lists()));
    const { document: doc, control } = delivery;
    const sender = names.company(doc.sender_id) || names.company(delivery.items[0]?.supplier_id);
    const documentText = `${textOrEmpty(doc.document_number)} (${formatDate(doc.document_date)})`;
    return delivery.items.map((item) => {
      const row = document.createElement("tr");
      const whole = (text) => textCell(text, "register-whole");
      row.append(textCell(control.protocol_number), whole(formatDate(control.inspection_date)), textCell(operator),
        textCell(sender), textCell(documentText), textCell(item.lot_number), textCell(item.food?.name),
        whole(item.food?.gtin), whole(formatQuantity(item.received_quantity)),
        whole(formatQuantity(item.controlled_quantity)), whole(formatQuantity(item.accepted_quantity)),
        whole(formatQuantity(notCompliant(item))), textCell(outcomeLabel(item.outcome)),
        textCell(issuesText(item, "; "), "register-free"));
      return row;
    });
  }
}
