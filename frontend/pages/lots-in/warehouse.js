// The warehouse tab of the receiving page: the stock of each purchased food,
// read in windows with the search and filters in the back end, and the
// movements of one food in a window.
import { option, within } from "../../scripts/dom.js";
import { invoke } from "../../scripts/bridge.js";
import { message } from "../../scripts/message.js";
import { iconCell, textCell, textOrEmpty, wholeRow } from "../../scripts/table-cells.js";
import { printPage } from "../../scripts/print-page.js";
import { formatDateTime, formatQuantity } from "../../scripts/formats.js";
import { modalDialog } from "../../scripts/modal-dialog.js";
import { pauseThen } from "../../scripts/page-visit.js";
import { TYPING_PAUSE_MS, WindowedList } from "../../scripts/windowed-list.js";

const PLUS_TYPES = new Set(["incoming", "return", "adjustment"]);

function fillDatalist(list, names) {
  list.replaceChildren(...names.map((name) => option(textOrEmpty(name), "")));
}

// One name per id, the last name met for an id, in order of first appearance.
function namesById(rows, idKey, nameKey) {
  const names = new Map();
  for (const row of rows) names.set(row[idKey], row[nameKey]);
  return [...names.values()];
}

function foodRow(row) {
  const line = document.createElement("tr");
  line.append(
    textCell(row.gtin),
    textCell(row.food_name),
    textCell(formatQuantity(row.quantity_in), "number-cell"),
    textCell(formatQuantity(row.quantity_out), "number-cell"),
    textCell(formatQuantity(row.quantity_available), "number-cell"),
    iconCell("fa-circle-info", { action: "detail", gtin: textOrEmpty(row.gtin), name: textOrEmpty(row.food_name) },
      { title: window.t("row-detail") }),
  );
  return line;
}

export class WarehouseTab {
  // `root` holds the page; `lists()` gives the page's loaded lists (their
  // producers and suppliers are suggested in the producer filter).
  constructor(root, lists) {
    this.field = within(root);
    this.lists = lists;
    this.section = "warehouse";
    this.focus = "warehouseSearch";
    this.warehouseSupplierOptions = [];
    this.detailDialog = null;
  }

  // Whether the user narrowed the list: then an empty one says that nothing
  // matches, not that the warehouse is empty.
  filtered() {
    return ["warehouseSearch", "warehouseFilterProducer", "warehouseFilterSupplier"]
      .some((id) => this.field(id).value.trim() !== "");
  }

  wire() {
    this.detailDialog = modalDialog(this.field("warehouseDetailModal"), { shownClass: "open" });
    this.window = new WindowedList({
      command: "get_warehouse_situation",
      container: this.field("warehouseTableBody"),
      footer: this.field("warehousePager"),
      searchInput: this.field("warehouseSearch"),
      filters: () => ({ producer: this.field("warehouseFilterProducer").value.trim(),
        supplier: this.field("warehouseFilterSupplier").value.trim() }),
      blockOf: (row) => [foodRow(row)],
      emptyBlock: () => wholeRow(window.t(this.filtered() ? "lotin-warehouse-no-match" : "lotin-warehouse-empty"), 6),
    });
    const reloadAfterPause = pauseThen(() => this.window.reload(), TYPING_PAUSE_MS);
    for (const id of ["warehouseFilterProducer", "warehouseFilterSupplier"]) {
      this.field(id).addEventListener("input", reloadAfterPause);
    }
    this.field("warehousePrintButton").addEventListener("click", () => this.window.printAll(({ part }) => printPage({ part })));
    this.field("warehouseTableBody").addEventListener("click", (event) => {
      const cell = event.target.closest("td[data-action='detail']");
      if (cell) this.openWarehouseDetail(cell.dataset.gtin, cell.dataset.name);
    });
    this.field("warehouseDetailClose").addEventListener("click", () => this.closeWarehouseDetail());
    this.field("warehouseDetailModal").addEventListener("click", (event) => {
      if (event.target === this.field("warehouseDetailModal")) this.closeWarehouseDetail();
    });
  }

  onOpen() {
    message.loadMessage("");
  }

  // The rows in view, read again (after a save changes the stock).
  loadInventories() {
    const { producers, suppliers } = this.lists();
    fillDatalist(this.field("warehouseProducerList"), [...new Set([...producers, ...suppliers].map((company) => company.legal_name))]);
    return this.window.refresh();
  }

  async openWarehouseDetail(gtin, foodName) {
    const from = this.field("warehouseFilterDateFrom").value;
    const to = this.field("warehouseFilterDateTo").value;
    let movements;
    try {
      movements = (await invoke("get_warehouse_detail", { gtin })) ?? [];
    } catch (error) {
      console.error("get_warehouse_detail err", error);
      return;
    }
    if (this.warehouseSupplierOptions.length === 0) {
      this.warehouseSupplierOptions = namesById(movements, "supplier_id", "supplier_name");
      fillDatalist(this.field("warehouseSupplierList"), this.warehouseSupplierOptions);
    }
    const shown = movements.filter((movement) => {
      const day = textOrEmpty(movement.movement_date).slice(0, 10);
      return (from === "" || day >= from) && (to === "" || day <= to);
    });
    this.field("warehouseDetailTitle").textContent = `${textOrEmpty(foodName)} (${textOrEmpty(gtin)})`;
    this.field("warehouseDetailTableBody").replaceChildren(...(shown.length === 0
      ? [wholeRow(window.t("lotin-no-movements"), 5)]
      : shown.map((movement) => this.movementRow(movement))));
    this.detailDialog.open();
  }

  movementRow(movement) {
    const plus = PLUS_TYPES.has(movement.movement_type);
    const tone = plus ? "wh-mv-in" : "wh-mv-out";
    const row = document.createElement("tr");
    row.append(
      textCell(movement.supplier_name),
      textCell(movement.lot_number),
      textCell(formatDateTime(movement.movement_date)),
      textCell(movement.movement_type, tone),
      textCell(`${plus ? "+" : "-"}${formatQuantity(movement.quantity)}`, `number-cell ${tone}`),
    );
    return row;
  }

  closeWarehouseDetail() {
    this.detailDialog.close();
  }
}
