// What the list tabs of the receiving page share: the names their rows read
// from the page's loaded lists, quantities with their units, and printing.
import { textOrEmpty } from "../../scripts/table-cells.js";
import { printPage } from "../../scripts/print-page.js";
import { formatQuantity } from "../../scripts/formats.js";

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
  return symbol === "" ? formatQuantity(quantity) : `${formatQuantity(quantity)} ${symbol}`;
}

export function printLandscape({ part } = {}) {
  return printPage({ orientation: "landscape", part });
}
