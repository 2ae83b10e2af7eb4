// What the list tabs of the receiving page share: the received deliveries,
// loaded once and handed to every tab that shows them, and the names their
// rows read from the page's loaded lists.
import { textOrEmpty } from "../../scripts/table-cells.js";
import { printPage } from "../../scripts/print-page.js";

export class DeliverySource {
  constructor() {
    this.deliveries = [];
    this.listeners = [];
  }

  onChange(listener) {
    this.listeners.push(listener);
  }

  // A failed load keeps the lists as they were and says so.
  async load() {
    try {
      this.deliveries = (await invoke("get_deliveries")) ?? [];
    } catch (error) {
      message.loadMessage(window.t("msg-unexpected-error", { msg: errorText(error) }), message.bkRed);
      return;
    }
    for (const listener of this.listeners) listener(this.deliveries);
  }
}

function byId(rows) {
  return new Map((rows ?? []).map((row) => [row.id, row]));
}

// Name lookups over the page's lists; an id missing from them gives "".
export function namesOf(lists) {
  const companies = byId(lists.companies);
  const units = byId(lists.units);
  const users = byId(lists.users);
  return {
    company: (id) => textOrEmpty(companies.get(id)?.legal_name),
    unitSymbol: (id) => textOrEmpty(units.get(id)?.symbol),
    user: (id) => {
      const user = users.get(id);
      return user === undefined ? "" : `${textOrEmpty(user.first_name)} ${textOrEmpty(user.last_name)}`.trim();
    },
  };
}

// A quantity in Italian form followed by its unit's symbol.
export function quantityWithUnit(quantity, symbol) {
  return symbol === "" ? formatNumberIT(quantity) : `${formatNumberIT(quantity)} ${symbol}`;
}

export function printLandscape() {
  printPage({ orientation: "landscape" });
}

// Prints a paged list whole: every row it holds after its filter.
export function printWhole(pages) {
  pages.showAll();
  printLandscape();
}
