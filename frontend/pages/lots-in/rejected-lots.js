// The rejected lots tab of the receiving page: the refused goods of every
// delivery, read in windows with the search in the back end, with print and
// deletion.
import { askDialog, invoke } from "../../scripts/bridge.js";
import { message, showUnexpectedError } from "../../scripts/message.js";
import { iconCell, textCell, textOrEmpty, wholeRow } from "../../scripts/table-cells.js";
import { WindowedList } from "../../scripts/windowed-list.js";
import { printLandscape } from "./delivery-source.js";
import { WindowedTab } from "./windowed-tab.js";
import { formatDate, formatQuantity } from "../../scripts/formats.js";

const COLUMNS = 10;

function textsOf(lot) {
  return [formatDate(lot.delivery_document_date), lot.protocol_number, lot.delivery_document_number, lot.supplier_lot_number,
    lot.supplier_food_barcode, lot.supplier_food_name].map(textOrEmpty)
    .concat(formatQuantity(lot.received_quantity), formatQuantity(lot.rejected_quantity), textOrEmpty(lot.description));
}

export class RejectedLotsTab extends WindowedTab {
  constructor(root) {
    super(root, "rejectedLots", "rejectedLotsSearch");
  }

  wire() {
    this.window = new WindowedList({
      command: "get_rejected_lots",
      container: this.field("allRejectedLotsTableBody"),
      footer: this.field("allRejectedLotsPager"),
      searchInput: this.field("rejectedLotsSearch"),
      blockOf: (lot) => [this.rowOf(lot)],
      emptyBlock: () => wholeRow(window.t("lotin-no-rejected-lots"), COLUMNS),
    });
    this.field("rejectedLotsPrintButton").addEventListener("click", () => this.window.printAll(printLandscape));
  }

  rowOf(lot) {
    const row = document.createElement("tr");
    row.append(
      ...textsOf(lot).map((text, column) => textCell(text, column === 6 || column === 7 ? "number-cell" : undefined)),
      iconCell("fa-trash", {}, { title: window.t("lotsin-row-delete"), onClick: () => this.remove(lot) }),
    );
    return row;
  }

  async remove(lot) {
    const question = window.t("lotsin-delete-rejected-lot", { protocol: textOrEmpty(lot.protocol_number) });
    if (!(await askDialog(question, "Quorbel"))) return;
    try {
      message.loadMessage(textOrEmpty(await invoke("delete_rejected_lot", { id: lot.id })), message.bkGreen);
    } catch (error) {
      showUnexpectedError(error);
      return;
    }
    await this.refresh();
  }
}
