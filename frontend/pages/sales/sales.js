// The sales page: a sale composed item by item and recorded, or a recorded
// sale opened and saved again; the list of sales, read in windows with its
// filter in the back end, with printing, editing and deletion.
import { option, within } from "../../scripts/dom.js";
import { askDialog, invoke } from "../../scripts/bridge.js";
import { getTodayYMD, formatDate, formatQuantity } from "../../scripts/formats.js";
import { field_alert } from "../../scripts/fields.js";
import { message, showError } from "../../scripts/message.js";
import { iconCell, textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { printPage } from "../../scripts/print-page.js";
import { WindowedList } from "../../scripts/windowed-list.js";
import { Suggestions } from "../../scripts/suggestions.js";
import { pageInit } from "../../scripts/page-visit.js";

const ASK_TITLE_KEY = "sales-ask-title";
const ALERT_MS = 8000;

export const init = pageInit(openSales);

// The frame's own elements, around every page.
const shell = (id) => document.getElementById(id);

// One opening of the page, on the elements under `root`: its state and what
// acts on it.
async function openSales(root) {
  const own = within(root);
  let customers = [];
  let saleableFoods = [];
  // The chosen food's lots whose number holds what is typed, a few at a time.
  let lotChoice = null;
  let selectedFood = null;
  let selectedLot = null;
  let editSaleID = 0;
  // The list of sales, read again on every click of its tab: sales recorded
  // from the tablets show up without reopening the page.
  let salesList = null;
  let salesListRead = false;

  shell("page_title").textContent = window.t("nav-sales");
  shell("head_page_title").textContent = "QUORBEL | Tracciabilità Alimentare | VENDITE";
  wireTabs();
  wireSalesList();
  openTab(tabButtons()[0]);
  await loadReferenceData();
  wireControls();

  function wireTabs() {
    for (const button of tabButtons()) {
      button.addEventListener("click", () => {
        openTab(button);
        if (button.getAttribute("data-divToShow") !== "listOfSales") return;
        salesListRead = true;
        salesList.reload();
      });
    }
  }

  function wireSalesList() {
    salesList = new WindowedList({
      command: "get_sales",
      container: own("listOfSalesTableBody"),
      footer: own("listOfSalesFooter"),
      searchInput: own("tableSearch"),
      blockOf: saleRow,
      emptyBlock: () => [],
    });
    own("printSales").addEventListener("click", printSales);
  }

  function wireControls() {
    own("foods").addEventListener("input", chooseFood);
    // A number typed in full before its suggestions came is chosen once they have.
    lotChoice = new Suggestions({ input: own("foodLots"), list: own("listOfFoodLots"), command: "get_saleable_lots",
      arguments: () => (selectedFood ? { foodId: selectedFood.food_id } : null),
      text: (lot) => lot.lot_number, idAttribute: "data-lot-id", id: (lot) => lot.lot_id, loaded: chooseLot,
      failed: (error) => showError("sales-lots-load-error", error) });
    own("foodLots").addEventListener("input", chooseLot);
    own("addFoodToSale").addEventListener("click", addItem);
    own("saveButton").addEventListener("click", saveSale);
    own("cancelEditSale").addEventListener("click", clearForm);
  }

  async function loadReferenceData() {
    try {
      const channels = await invoke("get_sale_channels");
      own("saleChannels").append(...channels.map((channel) => option(channel.id, channel.name)));
      customers = await invoke("get_companies_by_type", { companyType: "customer" });
      own("listOfCustomers").replaceChildren(
        ...customers.map((customer) => option(customer.legal_name, undefined, { customerId: customer.id })));
      saleableFoods = await invoke("get_saleable_foods");
      own("listOfFoods").replaceChildren(...saleableFoods.map((food) => option(food.name, undefined, {
        foodId: food.food_id, gtin: textOrEmpty(food.gtin), umSymbol: textOrEmpty(food.um_symbol),
      })));
    } catch (error) {
      console.error("Errore caricamento dati vendite:", error);
      showError("sales-load-error");
    }
  }

  function matchedCustomer() {
    return matching("customers", customers, (customer) => customer.legal_name);
  }

  function forgetLots() {
    lotChoice.clear();
    selectedLot = null;
  }

  async function chooseFood() {
    const food = matching("foods", saleableFoods, (candidate) => candidate.name);
    selectedFood = food;
    forgetLots();
    if (!food) {
      own("foodBarCode").value = "";
      return;
    }
    own("foodBarCode").value = textOrEmpty(food.gtin);
    for (const id of ["foodLots", "foodQT", "foodQtStock"]) own(id).value = "";
    await lotChoice.load();
  }

  // The lot whose number is the one typed, among the suggestions.
  function typedLot() {
    return matching("foodLots", lotChoice.rows, (lot) => lot.lot_number);
  }

  function chooseLot() {
    const lot = typedLot();
    if (lot?.lot_id === selectedLot?.lot_id) return;
    selectedLot = lot;
    own("foodQtStock").value = selectedLot ? String(selectedLot.quantity_available) : "";
    if (selectedLot) own("foodQT").value = "";
  }

  // The first failing test of a new item, as [key, field, values], or none.
  function itemRefusal(quantity) {
    if (own("saleChannels").value === "") return ["sales-select-channel", "saleChannels"];
    if (own("invoiceDate").value === "") return ["sales-insert-document-date", "invoiceDate"];
    if (!matchedCustomer()) return ["sales-select-valid-customer", "customers"];
    if (!selectedFood) return ["sales-select-food", "foods"];
    if (!selectedLot) return ["sales-select-lot", "foodLots"];
    if (!(quantity > 0)) return ["sales-positive-quantity", "foodQT"];
    if (quantity > selectedLot.quantity_available) {
      return ["sales-qty-exceeds-available", "foodQT", { qty: formatQuantity(selectedLot.quantity_available) }];
    }
    const taken = itemRows().some((row) => Number(row.dataset.foodId) === selectedFood.food_id
      && Number(row.dataset.lotId) === selectedLot.lot_id);
    if (taken) return ["sales-already-in-sale", null];
    return null;
  }

  async function addItem() {
    const quantity = Number(own("foodQT").value);
    if (!selectedLot) {
      await lotChoice.chosenId();
      selectedLot = typedLot();
    }
    const refusal = itemRefusal(quantity);
    if (refusal) {
      const [key, fieldId, values] = refusal;
      refuseItem(key, fieldId, values);
      return;
    }
    const channel = own("saleChannels");
    appendItemRow({
      channelName: channel.options[channel.selectedIndex].textContent,
      lotNumber: selectedLot.lot_number,
      gtin: selectedFood.gtin,
      foodName: selectedFood.name,
      quantity,
      foodId: selectedFood.food_id,
      lotId: selectedLot.lot_id,
      unitId: selectedLot.unit_of_measure_id,
    });
    for (const id of ["foodQT", "foodLots", "foodQtStock"]) own(id).value = "";
    selectedLot = null;
    own("foodLots").focus();
  }

  async function saveSale() {
    const customer = matchedCustomer();
    if (!customer) {
      showError("sales-select-valid-customer");
      return;
    }
    if (itemRows().length === 0) {
      showError("sales-add-item");
      return;
    }
    const editing = editSaleID !== 0;
    if (!(await askDialog(window.t(editing ? "sales-ask-update" : "sales-ask-register"), window.t(ASK_TITLE_KEY)))) return;
    const data = saleRecord(customer);
    try {
      const answer = editing
        ? await invoke("update_sale", { saleId: editSaleID, data })
        : await invoke("create_sale", { data });
      message.loadMessage(answer, message.bkGreen);
      clearForm();
      await refreshSales();
    } catch (error) {
      showError("sales-save-error", error);
    }
  }

  function clearForm() {
    editSaleID = 0;
    showEditMode(false);
    for (const id of ["invoiceNumber", "customers", "foodBarCode", "foods", "foodLots", "foodQT", "foodQtStock"]) {
      own(id).value = "";
    }
    own("invoiceDate").value = getTodayYMD();
    own("saleFoodsTableBody").replaceChildren();
    selectedFood = null;
    forgetLots();
  }

  function saleRow(sale) {
    const row = document.createElement("tr");
    row.append(
      textCell(sale.sale_channel_name),
      textCell(saleDate(sale)),
      textCell(sale.document_number),
      textCell(sale.customer_name),
      textCell(itemsText(sale.items), "sale-items"),
      iconCell("fa-trash", {}, { title: window.t("sales-delete-action"), onClick: () => deleteSale(sale) }),
      iconCell("fa-edit", {}, { title: window.t("sales-edit-action"), onClick: () => editSale(sale.id) }),
    );
    return row;
  }

  // After a save the list reads again the sales in view, once it was read.
  function refreshSales() {
    return salesListRead ? salesList.refresh() : undefined;
  }

  async function editSale(saleId) {
    try {
      const sale = await invoke("get_sale_by_id", { saleId });
      editSaleID = sale.id;
      openTab(tabButtons()[0]);
      showEditMode(true);
      selectChannel(sale.sale_channel_id);
      own("invoiceDate").value = sale.sale_date;
      own("invoiceNumber").value = textOrEmpty(sale.document_number);
      own("customers").value = sale.customer_name;
      own("saleFoodsTableBody").replaceChildren();
      for (const item of sale.items) {
        appendItemRow({
          channelName: sale.sale_channel_name,
          lotNumber: item.lot_number,
          gtin: item.gtin,
          foodName: item.food_name,
          quantity: item.quantity,
          foodId: item.food_id,
          lotId: item.lot_id,
          unitId: item.unit_of_measure_id,
        });
      }
      message.loadMessage(window.t("sales-edit-mode"), message.bkTransparent);
    } catch (error) {
      showError("sales-edit-error", error);
    }
  }

  async function deleteSale(sale) {
    const question = window.t("sales-ask-delete", { customer: sale.customer_name, date: saleDate(sale) });
    if (!(await askDialog(question, window.t(ASK_TITLE_KEY)))) return;
    try {
      message.loadMessage(await invoke("delete_sale", { saleId: sale.id }), message.bkGreen);
      await refreshSales();
    } catch (error) {
      showError("sales-delete-error", error);
    }
  }

  function printSales() {
    return salesList.printAll(({ part }) => printPage({ footer: window.t("print-footer-sales"), part }));
  }

  function tabButtons() {
    return Array.from(root.querySelectorAll(".sectionContainer .tab .tablinks"));
  }

  function openTab(clicked) {
    for (const button of tabButtons()) {
      const shown = button === clicked;
      own(button.getAttribute("data-divToShow")).classList.toggle("hide", !shown);
      button.classList.toggle("inactive", !shown);
    }
  }

  // The first entry whose text is exactly the trimmed input, or none.
  function matching(inputId, entries, textOf) {
    const typed = own(inputId).value.trim();
    return entries.find((entry) => textOf(entry) === typed) ?? null;
  }

  function refuseItem(key, fieldId, values) {
    message.loadMessage(window.t(key, values), message.bkRed);
    if (fieldId) field_alert(own(fieldId), ALERT_MS);
  }

  function itemRows() {
    return Array.from(own("saleFoodsTableBody").rows);
  }

  function appendItemRow(item) {
    const row = document.createElement("tr");
    Object.assign(row.dataset, {
      foodId: item.foodId,
      lotId: item.lotId,
      quantity: item.quantity,
      unitId: item.unitId ? item.unitId : "",
    });
    row.append(
      textCell(item.channelName),
      textCell(item.lotNumber),
      textCell(item.gtin),
      textCell(item.foodName),
      textCell(formatQuantity(item.quantity), "quantity"),
      iconCell("fa-trash", {}, { onClick: () => row.remove() }),
    );
    own("saleFoodsTableBody").append(row);
  }

  function saleRecord(customer) {
    const documentNumber = own("invoiceNumber").value.trim();
    const channel = own("saleChannels").value;
    return {
      customer_id: customer.id,
      document_number: documentNumber === "" ? null : documentNumber,
      sale_date: own("invoiceDate").value,
      notes: null,
      pos_receipt_number: null,
      service_point: null,
      sale_channel_id: channel === "" ? null : Number(channel),
      items: itemRows().map((row) => ({
        lot_id: Number(row.dataset.lotId),
        quantity: Number(row.dataset.quantity),
        unit_of_measure_id: row.dataset.unitId === "" ? null : Number(row.dataset.unitId),
      })),
    };
  }

  function showEditMode(editing) {
    own("newSale").classList.toggle("editing", editing);
  }

  function selectChannel(channelId) {
    const select = own("saleChannels");
    const known = Array.from(select.options).some((candidate) => candidate.value === String(channelId));
    select.value = channelId !== null && known ? String(channelId) : "";
  }
}

function saleDate(sale) {
  return sale.sale_date ? formatDate(sale.sale_date) : "";
}

function itemsText(items) {
  if (items.length === 0) return "—";
  return items.map((item) => `${item.lot_number} - ${item.food_name} [${formatQuantity(item.quantity)}`
    + `${textOrEmpty(item.um_symbol)}]`).join("\n");
}
