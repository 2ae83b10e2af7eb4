// The receiving page: the delivery entry, food list, lot storage and
// warehouse tabs, one module a tab, over the lists the page loads once.
import { invoke } from "../../scripts/bridge.js";
import { within } from "../../scripts/dom.js";
import { message, showUnexpectedError } from "../../scripts/message.js";
import { HEADING_FROM_TAB, wireTabs } from "../../scripts/page-tabs.js";
import { DeliveryEntryTab } from "./delivery-entry.js";
import { FoodList } from "./food-list.js";
import { LotStorageTab } from "./lot-storage.js";
import { receivingLists } from "./receiving-lists.js";
import { WarehouseTab } from "./warehouse.js";
import { pageInit } from "../../scripts/page-visit.js";

const foodTab = { section: "listFoodIN", focus: "foodsInSearch", onOpen: () => message.loadMessage("") };

async function loadLists() {
  const [foods, units, allergens, producers, suppliers, companies, users, ownerCompany] = await Promise.all([
    invoke("get_foods"),
    invoke("get_units_of_measure"),
    invoke("get_allergens"),
    invoke("get_companies_by_type", { companyType: "manufacturer" }),
    invoke("get_companies_by_type", { companyType: "supplier" }),
    invoke("get_companies"),
    invoke("get_users"),
    invoke("get_owner_company_data"),
  ]);
  // A producer may also be the supplier of its own goods.
  return { foods, units, allergens, producers, suppliers: [...suppliers, ...producers], companies, users, ownerCompany };
}

export const init = pageInit(openReceiving);

// One opening of the page: its lists and its tabs, made afresh, finding
// their elements under `root`.
async function openReceiving(root) {
  let lists = { foods: [], units: [], allergens: [], producers: [], suppliers: [], companies: [], users: [],
    ownerCompany: null };
  const pageLists = () => lists;
  const entryTab = new DeliveryEntryTab(root, pageLists, () => reloadAfterSave());
  const foodList = new FoodList(root, () => loadData());
  const storageTab = new LotStorageTab(root, pageLists);
  const warehouseTab = new WarehouseTab(root, pageLists);
  const listTabs = receivingLists(root, pageLists);
  const field = within(root);

  document.getElementById("page_title").textContent = field("page_title_hidden").textContent;
  document.getElementById("head_page_title").textContent = "QUORBEL | Tracciabilità Alimentare | LOTTI IN INGRESSO";
  entryTab.wire();
  foodList.wire();
  storageTab.wire();
  warehouseTab.wire();
  listTabs.wire();
  wireTabs([entryTab, ...listTabs.tabs, foodTab, storageTab, warehouseTab], HEADING_FROM_TAB, root);
  // Without its lists every line would later be refused for reasons that hide
  // the cause: the start stops at the first failed load.
  if (!(await loadData()) || !(await entryTab.load())) return;
  // The entry tab focuses the carrier: its suggestions are filled by now, so
  // filling them does not pop their list open over the form.
  field("defaultOpen").click();
  listTabs.load();
  warehouseTab.loadInventories();

  // Answers whether the lists arrived; a failure is shown in red.
  async function loadData() {
    try {
      lists = await loadLists();
      foodList.show(lists);
      return true;
    } catch (error) {
      showUnexpectedError(error, 10000);
      return false;
    }
  }

  async function reloadAfterSave() {
    await loadData();
    warehouseTab.loadInventories();
  }
}
