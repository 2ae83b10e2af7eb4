// The storage tab of the receiving page: how much of each received lot lies
// in storage units, read in windows of lot groups (all of them, or those
// awaiting storage) with the search in the back end, and the panel that
// splits a lot over units.
import { option, within } from "../../scripts/dom.js";
import { askDialog, invoke } from "../../scripts/bridge.js";
import { field_alert, removeDotFromNumberField } from "../../scripts/fields.js";
import { formatNumberIT, formatDate, formatQuantity } from "../../scripts/formats.js";
import { message, showError, showUnexpectedError } from "../../scripts/message.js";
import { iconCell, textCell, textOrEmpty, wholeRow } from "../../scripts/table-cells.js";
import { WindowedList } from "../../scripts/windowed-list.js";
import { fillPickList } from "../../scripts/pick-lists.js";
import { printPage } from "../../scripts/print-page.js";
import { pauseThen } from "../../scripts/page-visit.js";

const LONG_ALERT = 8000;
const TOLERANCE = 0.000001;
const MAX_PASSES = 100;
const PROGRESS_DELAY = 1000;
const COLUMNS = 7;

// A quantity field's text, with its decimal comma, as a number.
function quantityOf(input) {
  const text = input.value.trim().replace(",", ".");
  return text === "" ? NaN : Number(text);
}

function round2(value) {
  return Math.round(value * 100) / 100;
}

// Splits `target` over the lots of a group in proportion to what each
// received, never giving a lot more than it received, unless the target
// itself is larger: the lot with the most room then takes the rest.
export function distributeAcrossLots(lots, target) {
  const shares = lots.map(() => 0);
  const capacity = lots.map((lot) => (lot.received > 0 ? lot.received : 0));
  let taking = lots.map((lot, index) => index).filter((index) => capacity[index] > 0);
  const total = taking.reduce((sum, index) => sum + capacity[index], 0);
  if (taking.length > 0 && total > 0) {
    let left = target;
    for (let pass = 0; left > TOLERANCE && taking.length > 0 && pass < MAX_PASSES; pass += 1) {
      const room = taking.reduce((sum, index) => sum + capacity[index], 0);
      let placed = 0;
      const next = [];
      for (const index of taking) {
        const share = Math.min((left * capacity[index]) / room, capacity[index]);
        shares[index] += share;
        placed += share;
        capacity[index] -= share;
        if (capacity[index] > TOLERANCE) next.push(index);
      }
      if (placed === 0) break;
      left -= placed;
      taking = next;
    }
    const placedTotal = shares.reduce((sum, share) => sum + share, 0);
    if (Math.abs(placedTotal - target) > TOLERANCE) {
      let widest = 0;
      lots.forEach((lot, index) => {
        if (lot.received - shares[index] > lots[widest].received - shares[widest]) widest = index;
      });
      shares[widest] = round2(shares[widest] + target - placedTotal);
    }
  }
  return lots.map((lot, index) => ({ lot, share: shares[index] })).filter((entry) => entry.share > TOLERANCE);
}

// One entry per lot: its received total (every delivery of it) and what
// lies in each unit.
function lotsOf(rows) {
  const lots = new Map();
  for (const row of rows) {
    if (!lots.has(row.lot_id)) {
      lots.set(row.lot_id, { lot_id: row.lot_id, lot_number: row.lot_number, expiration_date: row.expiration_date,
        food_id: row.food_id, supplier_id: row.supplier_id, gtin: row.gtin, food_name: row.food_name,
        unit_of_measure_id: row.unit_of_measure_id, received: 0, allocated: new Map() });
    }
    const lot = lots.get(row.lot_id);
    lot.received = row.received_quantity;
    if (row.stored_quantity !== null && row.storage_unit_id !== null) {
      const unit = lot.allocated.get(row.storage_unit_id)
        ?? { storage_unit_id: row.storage_unit_id, storage_name: textOrEmpty(row.storage_name), quantity: 0 };
      unit.quantity += row.stored_quantity;
      lot.allocated.set(row.storage_unit_id, unit);
    }
  }
  return [...lots.values()];
}

function sumOf(units) {
  let total = 0;
  for (const unit of units) total += unit.quantity;
  return total;
}

// Lots of one food, supplier and number are allocated together.
function groupsOf(lots) {
  const groups = new Map();
  for (const lot of lots) {
    const key = `${lot.food_id}|${lot.supplier_id}|${lot.lot_number}`;
    if (!groups.has(key)) {
      groups.set(key, { food_id: lot.food_id, supplier_id: lot.supplier_id, lot_number: lot.lot_number, gtin: lot.gtin,
        food_name: lot.food_name, unit_of_measure_id: lot.unit_of_measure_id, expiration_date: lot.expiration_date,
        received: 0, allocated: new Map(), lots: [] });
    }
    const group = groups.get(key);
    const allocated = sumOf(lot.allocated.values());
    group.lots.push({ lot_id: lot.lot_id, lot_number: lot.lot_number, expiration_date: lot.expiration_date,
      received: lot.received, allocated, remaining: lot.received - allocated });
    group.received += lot.received;
    for (const unit of lot.allocated.values()) {
      const total = group.allocated.get(unit.storage_unit_id) ?? { ...unit, quantity: 0 };
      total.quantity += unit.quantity;
      group.allocated.set(unit.storage_unit_id, total);
    }
    const expiry = textOrEmpty(lot.expiration_date);
    if (expiry !== "" && (textOrEmpty(group.expiration_date) === "" || expiry < group.expiration_date)) {
      group.expiration_date = expiry;
    }
  }
  return [...groups.values()];
}

function setProgress(bar, percent) {
  const clamped = Math.min(100, Math.max(0, percent));
  bar.querySelector(".progress__bar").style.width = `${clamped}%`;
  bar.querySelector(".progress__label").textContent = `${formatQuantity(clamped)}%`;
  bar.dataset.state = clamped === 0 ? "empty" : clamped === 100 ? "full" : "mid";
}

// The bar is drawn empty and kept in `unfilled` until it fills.
function progressCell(percent, unfilled) {
  const cell = document.createElement("td");
  const bar = document.createElement("div");
  bar.className = "progress";
  bar.dataset.percent = String(percent);
  const fill = document.createElement("div");
  fill.className = "progress__bar";
  const label = document.createElement("span");
  label.className = "progress__label";
  bar.append(fill, label);
  cell.append(bar);
  unfilled.push(bar);
  return cell;
}

export class LotStorageTab {
  // `root` holds the page; `lists()` gives the page's loaded lists (units of
  // measure, suppliers).
  constructor(root, lists) {
    this.field = within(root);
    this.lists = lists;
    this.section = "storage";
    this.focus = "storage";
    this.units = [];
    this.active = null;
    this.unfilledBars = [];
  }

  wire() {
    for (const id of ["storageReceivedQT", "storageStockedQT", "storageQT"]) removeDotFromNumberField(this.field(id));
    // The page's teardown takes its rows apart: bars left for a page no longer
    // on display are never filled.
    const fillBarsLater = pauseThen(() => this.fillProgressBars(), PROGRESS_DELAY);
    this.window = new WindowedList({
      command: "get_lot_storage",
      container: this.field("storageTableBody"),
      footer: this.field("storagePager"),
      searchInput: this.field("storageSearch"),
      filters: () => ({ awaiting: this.field("storageAwaitingOnly").checked }),
      // Each group of the window comes with the rows of its lots.
      blockOf: (group) => this.row(groupsOf(lotsOf(group.rows))[0]),
      emptyBlock: () => wholeRow("", COLUMNS),
      onAnswer: fillBarsLater,
    });
    this.field("storageAwaitingOnly").addEventListener("change", () => this.window.reload());
    // On paper the bars are full at once: the delayed fill is for the eye.
    this.field("storagePrintButton").addEventListener("click", () => this.window.printAll(({ part }) => {
      this.fillProgressBars();
      return printPage({ part });
    }));
    this.field("allocate_lot_button").addEventListener("click", () => this.addLotToStorage());
    this.field("cancel_allocate_lot_button").addEventListener("click", () => this.closePanel());
    this.field("save_allocate_lot_button").addEventListener("click", () => this.saveLotStorage());
    this.field("lotStorageTableBody").addEventListener("click", (event) => {
      const cell = event.target.closest("td[data-action='remove']");
      if (cell) this.removePanelRow(cell.closest("tr"));
    });
  }

  onOpen() {
    this.field("storage_edit").style.display = "none";
    message.loadMessage("");
    return this.loadStorage();
  }

  // The bars drawn since the last pass fill up after a short delay. Only
  // those are looked at: a print draws a window at a time, and going through
  // the whole table at each window cost more with every window.
  fillProgressBars() {
    for (const bar of this.unfilledBars.splice(0)) setProgress(bar, Number(bar.dataset.percent));
  }

  async loadStorage() {
    try {
      this.units = await invoke("get_storage_units");
    } catch (error) {
      console.error("get_storage_units err", error);
      return;
    }
    this.closePanel();
    await this.window.reload();
    fillPickList(this.field("storage_units"), this.units.map((unit) =>
      option(textOrEmpty(unit.code), textOrEmpty(unit.name), { id: String(unit.id) })), "pick-empty-storage-units");
  }

  supplierName(id) {
    const supplier = this.lists().suppliers.find((company) => Number(company.id) === Number(id));
    return supplier ? supplier.legal_name : "";
  }

  unitSymbol(id) {
    const unit = this.lists().units.find((candidate) => Number(candidate.id) === Number(id));
    return unit ? ` ${unit.symbol}` : "";
  }

  row(group) {
    const allocated = sumOf(group.allocated.values());
    const row = document.createElement("tr");
    row.append(
      textCell(group.lot_number),
      textCell(formatDate(group.expiration_date)),
      textCell(this.supplierName(group.supplier_id)),
      textCell(group.food_name),
      textCell(formatQuantity(group.received) + this.unitSymbol(group.unit_of_measure_id), "number-cell"),
      progressCell(allocated === 0 ? 0 : (100 * allocated) / group.received, this.unfilledBars),
      iconCell("fa-edit", { action: "edit" }, { title: window.t("edit"), onClick: () => this.openStorageEdit(group) }),
    );
    return row;
  }

  panelRow(lotNumber, unitId, unitText, quantity) {
    const row = document.createElement("tr");
    row.dataset.storageUnitId = String(unitId);
    row.dataset.loadedQt = String(quantity);
    const remove = iconCell("fa-trash", { action: "remove", storedQt: String(quantity) });
    row.append(textCell(lotNumber), textCell(unitText), textCell(formatQuantity(quantity), "number-cell"), remove);
    return row;
  }

  openStorageEdit(group) {
    if (!group) return;
    this.active = group;
    this.field("save_allocate_lot_button").style.display = "none";
    this.field("lotStorageTableBody").replaceChildren(...[...group.allocated.values()].map((unit) =>
      this.panelRow(group.lot_number, unit.storage_unit_id, unit.storage_name, unit.quantity)));
    const allocated = sumOf(group.allocated.values());
    this.field("storageReceivedQT").value = formatNumberIT(group.received);
    this.field("storageStockedQT").value = formatNumberIT(allocated);
    this.field("allocate_lot_button").style.display = allocated === group.received ? "none" : "";
    this.field("storage_lot_number").textContent = textOrEmpty(group.lot_number);
    this.field("storage_edit").style.display = "block";
    this.field("storageQT").focus();
  }

  refuse(key, highlighted) {
    showError(key);
    if (highlighted) field_alert(this.field(highlighted), LONG_ALERT);
  }

  addLotToStorage() {
    const chosen = this.field("storage_units").selectedOptions[0];
    if (!chosen || chosen.value === "") return this.refuse("lotsin-select-storage-unit");
    const rows = [...this.field("lotStorageTableBody").rows];
    if (rows.some((row) => row.dataset.storageUnitId === chosen.dataset.id)) {
      return this.refuse("lotsin-storage-allocated-again", "storage_units");
    }
    const quantity = quantityOf(this.field("storageQT"));
    if (!(quantity > 0)) return this.refuse("lotsin-enter-positive-number", "storageQT");
    const received = quantityOf(this.field("storageReceivedQT"));
    const allocated = quantityOf(this.field("storageStockedQT"));
    if (quantity > received - allocated + TOLERANCE) return this.refuse("lotsin-alloc-overflow", "storageQT");
    this.field("storageStockedQT").value = formatNumberIT(allocated + quantity);
    this.field("lotStorageTableBody").append(this.panelRow(this.active.lot_number, chosen.dataset.id, chosen.value, quantity));
    this.field("storageQT").value = "";
    this.field("storageQT").focus();
    this.field("save_allocate_lot_button").style.display = "";
    return undefined;
  }

  removePanelRow(row) {
    const allocated = quantityOf(this.field("storageStockedQT")) - Number(row.dataset.loadedQt);
    this.field("storageStockedQT").value = formatNumberIT(allocated);
    row.remove();
    this.field("allocate_lot_button").style.display = "";
  }

  closePanel() {
    this.field("lotStorageTableBody").replaceChildren();
    this.field("save_allocate_lot_button").style.display = "none";
    this.field("storage_edit").style.display = "none";
    this.active = null;
  }

  // One record per lot of the group and unit, the unit's quantity split over
  // the group's lots.
  records() {
    const perUnit = new Map();
    for (const row of this.field("lotStorageTableBody").rows) {
      const unitId = Number(row.dataset.storageUnitId);
      const quantity = Number(row.dataset.loadedQt);
      if (!unitId || !(quantity > 0)) continue;
      perUnit.set(unitId, (perUnit.get(unitId) ?? 0) + quantity);
    }
    const records = [];
    for (const [unitId, quantity] of perUnit) {
      for (const { lot, share } of distributeAcrossLots(this.active.lots, quantity)) {
        records.push({ id: 0, lot_id: lot.lot_id, storage_unit_id: unitId, quantity: share, start_date: "",
          end_date: "" });
      }
    }
    return records;
  }

  async saveLotStorage() {
    if (!(await askDialog(window.t("msg-save-confirm"), window.t("lotin-storage-ask-title")))) return;
    const lotStorage = this.records();
    // An empty list would change nothing: the lot's placements stay.
    if (lotStorage.length === 0) {
      message.loadMessage(window.t("lotsin-storage-nothing-to-save"), message.bkOrange);
      return;
    }
    try {
      await invoke("set_lot_storage", { lotStorage });
    } catch (error) {
      console.error("set_lot_storage err", error);
      showUnexpectedError(error);
      return;
    }
    message.loadMessage(window.t("lotsin-lot-allocated"), message.bkGreen);
    this.closePanel();
    await this.window.refresh();
  }
}
