// What the tabs of the menu page share: the page state, money and the
// numbers typed with a decimal comma.
import { invoke } from "../../scripts/bridge.js";
import { option } from "../../scripts/dom.js";
import { formatQuantity } from "../../scripts/formats.js";

// The page's state, new for each opening; each tab reads and replaces its own lists.
export function newMenuState() {
  return { menus: [], recipes: [], menuCategories: [], dishes: [], editMenuId: 0, menuEditingItems: [], prodPlan: [] };
}

export function money(value) {
  return value === null || value === undefined ? "—" : `${formatQuantity(value)} €`;
}

// A typed price with the first comma as the decimal point; empty, unreadable
// or 0 is no price.
export function priceOf(text) {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const number = Number(trimmed.replace(",", "."));
  return Number.isFinite(number) && number !== 0 ? number : null;
}

export function fillSelect(select, entries) {
  const none = option("", "—");
  select.replaceChildren(none, ...entries.map((entry) => option(String(entry.id), entry.name)));
}

// Loads one list of the page and hands it to `show`; a failure leaves the
// list as it was and goes to the console only.
export async function loadList(command, show) {
  let list;
  try {
    list = await invoke(command);
  } catch (error) {
    console.error(`Errore caricamento ${command}:`, error);
    return;
  }
  show(list);
}

// The same for a list the page keeps in `state` under `key`.
export function loadInto(state, key, command, draw) {
  return loadList(command, (list) => {
    state[key] = list;
    draw();
  });
}
