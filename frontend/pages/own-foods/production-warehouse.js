// The production warehouse: own products with their stock, filtered on the
// page, and the lots of one product with their state.
import { element, within } from "../../scripts/dom.js";
import { invoke } from "../../scripts/bridge.js";
import { getTodayYMD, formatDate, formatQuantity } from "../../scripts/formats.js";
import { showError } from "../../scripts/message.js";
import { iconCell, textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { printPage } from "../../scripts/print-page.js";
import { colouredBadge } from "./qc-shared.js";
import { wireModal } from "./own-foods-shared.js";

const TYPE_BADGES = {
  "semi-food": { key: "food-type-semi", colour: "#6a1b9a" },
  food: { key: "food-type-food", colour: "#2e7d32" },
};
const LOT_STATES = {
  recalled: { key: "warehouse-lot-recalled", colour: "#b71c1c" },
  blocked: { key: "warehouse-lot-blocked", colour: "#ef6c00" },
  expired: { key: "warehouse-lot-expired", colour: "#c62828" },
  exhausted: { key: "warehouse-lot-exhausted", colour: "#9e9e9e" },
  available: { key: "warehouse-lot-available", colour: "#2e7d32" },
};
const BLOCKING_STATUSES = new Set(["quarantined", "blocked", "recalled"]);

function badgeCellOf({ key, colour }) {
  return element("td", "", colouredBadge(window.t(key), colour, true));
}

function expiredBefore(date, today) {
  return Boolean(date) && date < today;
}

function passesFilters(product, search, type, availability, today) {
  const total = Number(product.total_quantity ?? 0);
  if (search && !`${textOrEmpty(product.food_name)}\n${textOrEmpty(product.gtin)}`.toLowerCase().includes(search)) {
    return false;
  }
  if (type && product.food_category !== type) return false;
  if (availability === "available") return total > 0;
  if (availability === "none") return total <= 0;
  if (availability === "all-expired") return expiredBefore(product.next_expiration, today);
  return true;
}

function productRow(product, onLots) {
  const row = document.createElement("tr");
  row.append(
    textCell(product.food_name),
    textCell(product.gtin),
    badgeCellOf(TYPE_BADGES[product.food_category] ?? TYPE_BADGES.food),
    textCell(product.lots_count),
    textCell(formatQuantity(product.total_quantity ?? 0)),
    textCell(product.um_symbol),
    textCell(product.next_expiration ? formatDate(product.next_expiration) : ""),
    iconCell("fa-circle-info", {}, { title: window.t("ownfood-lots-detail"), onClick: onLots }),
  );
  return row;
}

export function lotState(lot, today) {
  if (lot.recalled === 1) return LOT_STATES.recalled;
  if (BLOCKING_STATUSES.has(lot.status_code)) return LOT_STATES.blocked;
  if (expiredBefore(lot.expiration_date, today)) return LOT_STATES.expired;
  if (Number(lot.available ?? 0) <= 0) return LOT_STATES.exhausted;
  return LOT_STATES.available;
}

function lotRow(lot, today) {
  const row = document.createElement("tr");
  row.append(
    textCell(lot.lot_number),
    textCell(lot.expiration_date ? formatDate(lot.expiration_date) : ""),
    textCell(formatQuantity(lot.available ?? 0)),
    badgeCellOf(lotState(lot, today)),
  );
  return row;
}

async function showLots(find, product, dialog) {
  try {
    const lots = await invoke("get_production_warehouse_lots", { foodId: product.food_id });
    const expiry = product.next_expiration
      ? window.t("warehouse-detail-expiry", { date: formatDate(product.next_expiration) }) : "";
    find("productionWarehouseTitle").textContent = window.t("warehouse-detail-title",
      { food: textOrEmpty(product.food_name), quantity: formatQuantity(product.total_quantity ?? 0) }) + expiry;
    const today = getTodayYMD();
    find("productionWarehouseLotsBody").replaceChildren(...lots.map((lot) => lotRow(lot, today)));
    dialog.open();
  } catch (error) {
    showError("ownfood-load-lots-detail-error", error);
  }
}

// One opening of the page: the stock of own products.
export function openProductionWarehouse(root, { setFoodChoices }) {
  const find = within(root);
  let products = [];
  let lotsDialog = null;
  const warehouseTab = {
    section: "productionWarehouse",
    focus: "productionWarehouseSearch",
    onOpen: loadWarehouse,
    wire() {
      find("productionWarehouseSearch").addEventListener("input", drawWarehouse);
      find("warehouseTypeFilter").addEventListener("change", drawWarehouse);
      find("warehouseAvailFilter").addEventListener("change", drawWarehouse);
      find("warehousePrint").addEventListener("click", () => printPage({ footer: window.t("warehouse-print-footer"), title: window.t("warehouse-print-footer") }));
      lotsDialog = wireModal(find("productionWarehouseModal"));
    },
  };

  return { warehouseTab, loadWarehouse };

  // The list also gives the quality-control form its food suggestions.
  async function loadWarehouse() {
    try {
      products = await invoke("get_production_warehouse");
      setFoodChoices(products);
      drawWarehouse();
    } catch (error) {
      showError("ownfood-load-warehouse-error", error);
    }
  }

  function drawWarehouse() {
    const search = find("productionWarehouseSearch").value.trim().toLowerCase();
    const type = find("warehouseTypeFilter").value;
    const availability = find("warehouseAvailFilter").value;
    const today = getTodayYMD();
    find("productionWarehouseTableBody").replaceChildren(...products
      .filter((product) => passesFilters(product, search, type, availability, today))
      .map((product) => productRow(product, () => showLots(find, product, lotsDialog))));
  }
}
