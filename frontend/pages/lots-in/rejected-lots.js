// The rejected lots tab of the receiving page: the refused goods of every
// delivery, with search, print and deletion.
import { PagedRows, searchTextOf } from "../../scripts/paged-rows.js";
import { iconCell, textCell, textOrEmpty, wholeRow } from "../../scripts/table-cells.js";
import { printWhole } from "./delivery-source.js";

const COLUMNS = 10;
const ROWS_PER_PAGE = 100;

function field(id) {
  return document.getElementById(id);
}

function textsOf(lot) {
  return [lot.delivery_document_date, lot.protocol_number, lot.delivery_document_number, lot.supplier_lot_number,
    lot.supplier_food_barcode, lot.supplier_food_name].map(textOrEmpty)
    .concat(formatNumberIT(lot.received_quantity), formatNumberIT(lot.rejected_quantity), textOrEmpty(lot.description));
}

export class RejectedLotsTab {
  constructor() {
    this.section = "rejectedLots";
    this.focus = "rejectedLotsSearch";
    this.rows = [];
  }

  wire() {
    this.pages = new PagedRows({
      container: field("allRejectedLotsTableBody"),
      pager: field("allRejectedLotsPager"),
      pageSize: ROWS_PER_PAGE,
      blockOf: (row) => [this.rowOf(row)],
      emptyBlock: () => wholeRow("NESSUN LOTTO RIFIUTATO", COLUMNS),
    });
    field("rejectedLotsSearch").addEventListener("input", () => this.filter());
    field("rejectedLotsPrintButton").addEventListener("click", () => printWhole(this.pages));
  }

  onOpen() {
    message.loadMessage("");
  }

  async load() {
    let lots;
    try {
      lots = (await invoke("get_rejected_lots")) ?? [];
    } catch (error) {
      message.loadMessage(window.t("msg-unexpected-error", { msg: errorText(error) }), message.bkRed);
      return;
    }
    this.rows = lots.map((lot) => {
      const texts = textsOf(lot);
      return { lot, texts, search: searchTextOf(texts) };
    });
    this.filter({ keepPage: true });
  }

  filter({ keepPage = false } = {}) {
    const search = field("rejectedLotsSearch").value.toLowerCase();
    this.pages.show(this.rows.filter((row) => row.search.includes(search)), { keepPage });
  }

  rowOf({ lot, texts }) {
    const row = document.createElement("tr");
    row.append(
      ...texts.map((text, column) => textCell(text, column === 6 || column === 7 ? "number-cell" : undefined)),
      iconCell("fa-trash", {}, { title: "ELIMINA", onClick: () => this.remove(lot) }),
    );
    return row;
  }

  async remove(lot) {
    const question = window.t("lotsin-delete-rejected-lot", { protocol: textOrEmpty(lot.protocol_number) });
    if (!(await askDialog(question, "Quorbel"))) return;
    try {
      message.loadMessage(textOrEmpty(await invoke("delete_rejected_lot", { id: lot.id })), message.bkGreen);
    } catch (error) {
      message.loadMessage(window.t("msg-unexpected-error", { msg: errorText(error) }), message.bkRed);
      return;
    }
    await this.load();
  }
}
