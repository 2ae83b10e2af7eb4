// The warehouse tab of the receiving page: the stock of each purchased food,
// with filters, and the movements of one food in a window.
import { el as field } from "../../scripts/dom.js";
import { errorText, invoke } from "../../scripts/bridge.js";
import { message } from "../../scripts/message.js";
import { iconCell, textCell, textOrEmpty, wholeRow } from "../../scripts/table-cells.js";
import { printPage } from "../../scripts/print-page.js";
import { formatDateTime, formatQuantity } from "../../scripts/formats.js";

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
  // `lists()` gives the page's loaded lists (all companies).
  constructor(lists) {
    this.lists = lists;
    this.section = "warehouse";
    this.focus = "warehouseSearch";
    this.warehouseData = [];
    this.suppliersOfFood = new Map();
    this.warehouseSupplierOptions = [];
  }

  wire() {
    for (const id of ["warehouseSearch", "warehouseFilterProducer", "warehouseFilterSupplier"]) {
      field(id).addEventListener("input", () => this.renderWarehouseTable());
    }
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

  // The summary rows carry no supplier: the received lots say which
  // suppliers delivered each food. When those cannot be read the summary is
  // still shown, and the user is told that the supplier filter cannot work.
  async loadInventories() {
    const lots = invoke("get_lot_storage").catch((error) => {
      message.loadMessage(window.t("lotin-warehouse-suppliers-error", { msg: errorText(error) }), message.bkRed);
      return [];
    });
    this.warehouseData = (await invoke("get_warehouse_situation")) ?? [];
    this.suppliersOfFood = new Map();
    for (const lot of (await lots) ?? []) {
      if (!this.suppliersOfFood.has(lot.food_id)) this.suppliersOfFood.set(lot.food_id, new Set());
      this.suppliersOfFood.get(lot.food_id).add(lot.supplier_id);
    }
    fillDatalist("warehouseProducerList", namesById(this.warehouseData, "producer_id", "producer_name"));
    this.warehouseSupplierOptions = [];
    fillDatalist("warehouseSupplierList", []);
    this.renderWarehouseTable();
  }

  fromSupplier(row, supplier) {
    const ids = this.lists().companies.filter((company) => company.legal_name === supplier).map((company) => company.id);
    const suppliers = this.suppliersOfFood.get(row.food_id);
    return suppliers !== undefined && ids.some((id) => suppliers.has(id));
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
