// The warehouse tab of the receiving page: the stock of each purchased food,
// with filters, and the movements of one food in a window.
import { el as field } from "../../scripts/dom.js";
import { errorText, invoke } from "../../scripts/bridge.js";
import { message } from "../../scripts/message.js";
import { iconCell, textCell, textOrEmpty, wholeRow } from "../../scripts/table-cells.js";
import { printPage } from "../../scripts/print-page.js";
import { formatDateTime, formatQuantity } from "../../scripts/formats.js";
import { TYPING_PAUSE_MS } from "../../scripts/windowed-list.js";

const PLUS_TYPES = new Set(["incoming", "return", "adjustment"]);

function fillDatalist(id, names) {
  field(id).replaceChildren(...names.map((name) => new Option("", textOrEmpty(name))));
}

// One name per id, the last name met for an id, in order of first appearance.
function namesById(rows, idKey, nameKey) {
  const names = new Map();
  for (const row of rows) names.set(row[idKey], row[nameKey]);
  return [...names.values()];
}

export class WarehouseTab {
  constructor() {
    this.section = "warehouse";
    this.focus = "warehouseSearch";
    this.warehouseData = [];
    // The foods delivered by the supplier named in the filter, as the back
    // end found them; `asked` drops an answer a later one overtook.
    this.supplierFoods = { name: "", ids: new Set() };
    this.supplierAsked = 0;
    this.warehouseSupplierOptions = [];
  }

  wire() {
    for (const id of ["warehouseSearch", "warehouseFilterProducer"]) {
      field(id).addEventListener("input", () => this.renderWarehouseTable());
    }
    let pause;
    field("warehouseFilterSupplier").addEventListener("input", () => {
      clearTimeout(pause);
      pause = setTimeout(() => this.loadSupplierFoods(), TYPING_PAUSE_MS);
    });
    for (const id of ["warehouseFilterDateFrom", "warehouseFilterDateTo"]) {
      field(id).addEventListener("change", () => this.renderWarehouseTable());
    }
    field("warehousePrintButton").addEventListener("click", () => printPage());
    field("warehouseTableBody").addEventListener("click", (event) => {
      const cell = event.target.closest("td[data-action='detail']");
      if (cell) this.openWarehouseDetail(cell.dataset.gtin, cell.dataset.name);
    });
    field("warehouseDetailClose").addEventListener("click", () => this.closeWarehouseDetail());
    field("warehouseDetailModal").addEventListener("click", (event) => {
      if (event.target === field("warehouseDetailModal")) this.closeWarehouseDetail();
    });
    this.renderWarehouseTable();
  }

  onOpen() {
    message.loadMessage("");
  }

  async loadInventories() {
    this.warehouseData = (await invoke("get_warehouse_situation")) ?? [];
    fillDatalist("warehouseProducerList", namesById(this.warehouseData, "producer_id", "producer_name"));
    this.warehouseSupplierOptions = [];
    fillDatalist("warehouseSupplierList", []);
    if (this.supplierFoods.name !== "") await this.loadSupplierFoods();
    else this.renderWarehouseTable();
  }

  // The summary rows carry no supplier: the back end says which foods the
  // supplier in the filter delivered. When it cannot, the summary is still
  // shown, and the user is told that the supplier filter cannot work.
  async loadSupplierFoods() {
    const supplier = field("warehouseFilterSupplier").value.trim();
    const ask = ++this.supplierAsked;
    let ids = new Set();
    if (supplier !== "") {
      try {
        ids = new Set(((await invoke("get_warehouse_situation", { supplier })) ?? []).map((row) => row.food_id));
      } catch (error) {
        message.loadMessage(window.t("lotin-warehouse-suppliers-error", { msg: errorText(error) }), message.bkRed);
      }
    }
    if (ask !== this.supplierAsked) return;
    this.supplierFoods = { name: supplier, ids };
    this.renderWarehouseTable();
  }

  fromSupplier(row, supplier) {
    return this.supplierFoods.name === supplier && this.supplierFoods.ids.has(row.food_id);
  }

  renderWarehouseTable() {
    const search = field("warehouseSearch").value.toLowerCase().trim();
    const producer = field("warehouseFilterProducer").value.trim();
    const supplier = field("warehouseFilterSupplier").value.trim();
    const rows = this.warehouseData.filter((row) =>
      (search === "" || [row.gtin, row.food_name, row.producer_name].some((text) =>
        textOrEmpty(text).toLowerCase().includes(search)))
      && (producer === "" || row.producer_name === producer)
      && (supplier === "" || this.fromSupplier(row, supplier)));
    if (rows.length === 0) {
      field("warehouseTableBody").replaceChildren(wholeRow("IL MAGAZZINO È VUOTO", 6));
      return;
    }
    field("warehouseTableBody").replaceChildren(...rows.map((row) => {
      const line = document.createElement("tr");
      line.append(
        textCell(row.gtin),
        textCell(row.food_name),
        textCell(formatQuantity(row.quantity_in), "number-cell"),
        textCell(formatQuantity(row.quantity_out), "number-cell"),
        textCell(formatQuantity(row.quantity_available), "number-cell"),
        iconCell("fa-circle-info", { action: "detail", gtin: textOrEmpty(row.gtin), name: textOrEmpty(row.food_name) },
          { title: "DETTAGLIO" }),
      );
      return line;
    }));
  }

  async openWarehouseDetail(gtin, foodName) {
    const from = field("warehouseFilterDateFrom").value;
    const to = field("warehouseFilterDateTo").value;
    let movements;
    try {
      movements = (await invoke("get_warehouse_detail", { gtin })) ?? [];
    } catch (error) {
      console.error("get_warehouse_detail err", error);
      return;
    }
    if (this.warehouseSupplierOptions.length === 0) {
      this.warehouseSupplierOptions = namesById(movements, "supplier_id", "supplier_name");
      fillDatalist("warehouseSupplierList", this.warehouseSupplierOptions);
    }
    const shown = movements.filter((movement) => {
      const day = textOrEmpty(movement.movement_date).slice(0, 10);
      return (from === "" || day >= from) && (to === "" || day <= to);
    });
    field("warehouseDetailTitle").textContent = `${textOrEmpty(foodName)} (${textOrEmpty(gtin)})`;
    field("warehouseDetailTableBody").replaceChildren(...(shown.length === 0
      ? [wholeRow("NESSUN MOVIMENTO", 5)]
      : shown.map((movement) => this.movementRow(movement))));
    field("warehouseDetailModal").style.display = "flex";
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
    field("warehouseDetailModal").style.display = "none";
  }
}
