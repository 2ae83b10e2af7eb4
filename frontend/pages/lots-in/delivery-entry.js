// The entry tab of the receiving page: a delivery document with its lines
// (one lot of one food each) and their receiving control, saved as one
// delivery; a received delivery is reopened here to be edited.
import { option, within } from "../../scripts/dom.js";
import { askDialog, invoke } from "../../scripts/bridge.js";
import { getTodayYMD, decimalCommaText, formatDate, formatQuantity } from "../../scripts/formats.js";
import { field_alert, removeDotFromNumberField } from "../../scripts/fields.js";
import { message, showError, showUnexpectedError } from "../../scripts/message.js";
import { FunctionManager } from "../../scripts/function-manager.js";
import { listenOnVisit } from "../../scripts/page-visit.js";
import { fillPickList } from "../../scripts/pick-lists.js";
import { clockStamp } from "../../scripts/clock-stamp.js";
import { iconCell, textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { DeliveryControls, numberOf } from "./delivery-controls.js";
import { allergenChip, chipAllergens, chipsIn, listOption, unitText } from "./food-fields.js";

const LONG_ALERT = 8000;
const MIN_CARRIER = 2;
const MIN_DOCUMENT_NUMBER = 2;
const MIN_COMPANY = 3;
const MIN_LOT_NUMBER = 2;
const MIN_GTIN = 8;
const MIN_FOOD_NAME = 3;
const MAX_SHELF_LIFE = 365;
const FIRST_PRODUCTION_DATE = "2020-01-01";
// The category a food first received here gets until it is classified.
const NEW_FOOD_CATEGORY = 1;
const WITH_BARCODE = "1";
const LINE_COLUMNS = 10;
const NUMBER_FIELDS = ["lotTempDetected", "lotTempExpectedMin", "lotTempExpectedMax", "foodQT", "foodTempStorageMin",
  "foodTempStorageMax"];
// What a known GTIN fills from the stored food and locks.
const KNOWN_FOOD_FIELDS = ["producerName", "lotFoodName", "lotFoodUM", "foodOriginLot", "lotFoodShelfLifeDays"];
const LINE_FIELDS = ["lotNumber", "lotProductionDate", "lotTempDetected", "lotTempExpectedMin", "lotTempExpectedMax",
  "lotFoodBarCode", "lotExpirationDate", "lotFoodName", "foodQT", "foodOriginLot", "foodTempStorageMin",
  "foodTempStorageMax", "lotFoodAllergens"];

function idOf(companies, name) {
  const company = companies.find((candidate) => candidate.legal_name === name);
  return company ? company.id : 0;
}

function nameOf(companies, id) {
  const company = companies.find((candidate) => Number(candidate.id) === Number(id));
  return company ? textOrEmpty(company.legal_name) : "";
}

export class DeliveryEntryTab {
  // `root` holds the page; `lists()` gives the page's loaded lists;
  // `reloadPage()` loads them again after a save, with every tab that shows
  // deliveries, foods or stock.
  constructor(root, lists, reloadPage) {
    this.root = root;
    this.field = within(root);
    this.lists = lists;
    this.reloadPage = reloadPage;
    this.section = "newLotIN";
    this.loggedUser = null;
    this.issueCategories = [];
    this.issueTypes = [];
    this.carriers = [];
    this.lines = [];
    this.editing = null;
    this.controls = new DeliveryControls({
      field: this.field,
      issueTypes: () => this.issueTypes,
      issueCategories: () => this.issueCategories,
      lineOf: (gtin) => this.lineOf(gtin),
      onChange: () => this.showSaveOrReject(),
    });
  }

  value(id) {
    return this.field(id).value.trim();
  }

  setLocked(id, locked) {
    const element = this.field(id);
    if (element.tagName === "SELECT") element.disabled = locked;
    else element.readOnly = locked;
  }

  // A temperature or other optional number: null when left blank.
  optionalNumber(id) {
    return numberOf(this.field(id).value);
  }

  get focus() {
    return this.editing ? "ddtNumber" : "ddtCarrier";
  }

  wire() {
    for (const id of NUMBER_FIELDS) removeDotFromNumberField(this.field(id));
    const today = getTodayYMD();
    for (const id of ["arrivalDate", "ddtDate", "lotProductionDate"]) this.field(id).max = today;
    this.field("lotProductionDate").min = FIRST_PRODUCTION_DATE;
    this.field("lotExpirationDate").min = today;
    this.field("lotSelFoodBarCode").addEventListener("change", () => this.onBarcodeChoice());
    this.field("lotFoodBarCode").addEventListener("change", () => this.onGtinChange());
    this.field("lotFoodName").addEventListener("change", () => this.onFoodNameChange());
    this.field("lotFoodAllergens").addEventListener("change", () => this.addAllergen());
    this.field("lotFoodAddedAllergens").addEventListener("click", (event) => {
      if (!event.target.closest("button")) return;
      event.target.closest(".allergen-chip").remove();
      this.field("lotFoodAllergens").value = "";
      this.field("lotFoodAllergens").focus();
    });
    this.field("btn_add_row_to_ddt").addEventListener("click", () => this.addLine());
    // WebKitGTK pops a field's suggestions open as soon as the field has the
    // focus, and the tab puts it there: the list is joined at the first key.
    this.field("ddtCarrier").addEventListener("input", () => this.field("ddtCarrier").setAttribute("list", "carriersList"),
      { once: true });
    this.field("foodsInlotTableBody").addEventListener("click", (event) => {
      const cell = event.target.closest("td[data-action='remove']");
      if (cell) this.removeLine(cell.dataset.gtin);
    });
    this.field("saveButton").addEventListener("click", () => this.save());
    this.field("btn_reject_lot").addEventListener("click", () => this.rejectDelivery());
    this.field("cancelEditLotIN").addEventListener("click", () => this.clearForm());
    this.controls.wire();
    listenOnVisit(document, "receiving:edit-delivery", (event) => this.openDelivery(event.detail.delivery));
  }

  onOpen() {
    message.loadMessage("");
    if (!this.editing) this.field("check_protocol").value = "P" + clockStamp();
  }

  // The lists only this tab uses; the page's own lists are loaded first.
  // Answers whether the entry tab's lists arrived.
  async load() {
    try {
      await FunctionManager.init();
      FunctionManager.loadFields();
      this.loggedUser = await invoke("get_logged_user");
      this.issueCategories = await invoke("get_issue_categories");
      this.issueTypes = await invoke("get_issue_types");
      this.carriers = await invoke("get_companies_by_type", { companyType: "carrier" });
    } catch (error) {
      showUnexpectedError(error);
      return false;
    }
    this.showLists();
    this.clearForm();
    return true;
  }

  // Carriers: the carriers, the owner company bringing the goods itself,
  // then any supplier (the page's suppliers already include the producers).
  carrierEntries() {
    const { ownerCompany, suppliers } = this.lists();
    const owner = ownerCompany && ownerCompany.id ? [ownerCompany] : [];
    return [...this.carriers, ...owner, ...suppliers];
  }

  // One food per distinct name, bought ones only (not the owner's products).
  offeredFoods() {
    const { foods, ownerCompany } = this.lists();
    const ownerId = ownerCompany ? ownerCompany.id : null;
    const seen = new Set();
    return foods.filter((food) => {
      if (seen.has(food.name)) return false;
      seen.add(food.name);
      return true;
    }).filter((food) => food.producer_id !== ownerId);
  }

  showLists() {
    const { units, producers, suppliers, allergens } = this.lists();
    const unitValue = this.field("lotFoodUM").value;
    fillPickList(this.field("lotFoodUM"), units.map((unit) => option(String(unit.id), unitText(unit))), "pick-empty-units");
    if (unitValue) this.field("lotFoodUM").value = unitValue;
    const companyOptions = (companies) => companies.map((company) => listOption(company.legal_name, company.id));
    this.field("deliveryProducersList").replaceChildren(...companyOptions(producers));
    this.field("deliverySuppliersList").replaceChildren(...companyOptions(suppliers));
    this.field("carriersList").replaceChildren(...companyOptions(this.carrierEntries()));
    const foods = this.offeredFoods();
    this.field("deliveryFoodNamesList").replaceChildren(...foods.map((food) => listOption(food.name, food.id)));
    this.field("deliveryGtinList").replaceChildren(...foods.map((food) => listOption(food.gtin, food.id)));
    this.field("deliveryAllergensList").replaceChildren(...allergens.map((allergen) => listOption(allergen.name,
      allergen.id)));
    this.controls.showLists();
  }

  foodByGtin(gtin) {
    return this.lists().foods.find((food) => food.gtin === gtin);
  }

  lineOf(gtin) {
    return this.lines.find((line) => line.food.gtin === gtin);
  }

  unitSymbol(id) {
    const unit = this.lists().units.find((candidate) => Number(candidate.id) === Number(id));
    return unit ? ` ${unit.symbol}` : "";
  }

  // ---- The line being typed ----

  onBarcodeChoice() {
    const withBarcode = this.field("lotSelFoodBarCode").value === WITH_BARCODE;
    this.field("lotFoodBarCode").disabled = !withBarcode;
    this.field("lotFoodBarCode").value = withBarcode ? "" : "B" + clockStamp();
    if (withBarcode) return;
    this.field("lotFoodName").value = "";
    this.setLocked("lotFoodUM", false);
    this.setLocked("foodOriginLot", false);
    this.field("lotExpirationDate").focus();
  }

  onGtinChange() {
    this.field("lotFoodName").value = "";
    this.field("lotFoodAddedAllergens").replaceChildren();
    const food = this.foodByGtin(this.value("lotFoodBarCode"));
    for (const id of KNOWN_FOOD_FIELDS) this.setLocked(id, Boolean(food));
    this.setLocked("supplierName", Boolean(food) && Boolean(this.editing));
    if (!food) {
      this.field("lotExpirationDate").focus();
      return;
    }
    const producer = this.storedProducerName(food);
    this.field("producerName").value = producer;
    // A producer the page cannot name is left for the user to choose.
    this.setLocked("producerName", producer !== "");
    this.field("lotFoodName").value = textOrEmpty(food.name);
    this.field("lotFoodUM").value = String(food.default_unit_of_measure_id);
    this.field("foodOriginLot").value = textOrEmpty(food.country);
    this.field("lotFoodShelfLifeDays").value = String(food.shelf_life_days ?? 0);
    this.field("foodTempStorageMin").value = food.storage_min_temp === null ? "" : decimalCommaText(food.storage_min_temp);
    this.field("foodTempStorageMax").value = food.storage_max_temp === null ? "" : decimalCommaText(food.storage_max_temp);
    this.field("lotFoodAddedAllergens").replaceChildren(...food.allergens.map(allergenChip));
    this.field("lotExpirationDate").value = "";
    if (!this.editing) this.field("supplierName").value = "";
    this.field("foodQT").focus();
  }

  // The company a known food names as its producer, which need not be of the
  // producer type (a food set over the LAN, imported, or whose company
  // changed type): its own producer is accepted for its lines.
  storedProducerName(food) {
    const { producers, companies } = this.lists();
    return nameOf(producers, food.producer_id) || nameOf(companies, food.producer_id);
  }

  // The producer the line is received under: the known food's own producer
  // while the field shows it, else the producer of that name; 0 for none.
  producerOfLine() {
    const name = this.field("producerName").value;
    const known = this.foodByGtin(this.value("lotFoodBarCode"));
    if (known && name !== "" && this.storedProducerName(known) === name) return known.producer_id;
    return idOf(this.lists().producers, name);
  }

  onFoodNameChange() {
    const food = this.offeredFoods().find((candidate) => candidate.name === this.field("lotFoodName").value);
    if (!food) return;
    this.field("lotFoodUM").value = String(food.default_unit_of_measure_id);
    this.field("foodQT").focus();
  }

  addAllergen() {
    const name = this.value("lotFoodAllergens");
    const allergen = this.lists().allergens.find((candidate) => candidate.name === name);
    if (!allergen) return;
    if (chipsIn(this.field("lotFoodAddedAllergens")).some((chip) => chip.dataset.name === name)) {
      showError("lotsin-allergen-already");
      return;
    }
    this.field("lotFoodAddedAllergens").append(allergenChip(allergen));
    this.field("lotFoodAllergens").value = "";
  }

  clearLineFields() {
    for (const id of LINE_FIELDS) this.field(id).value = "";
    this.field("lotFoodShelfLifeDays").value = "0";
    this.field("lotSelFoodBarCode").value = WITH_BARCODE;
    this.field("lotFoodBarCode").disabled = false;
    this.field("lotFoodAddedAllergens").replaceChildren();
    for (const id of [...KNOWN_FOOD_FIELDS, "supplierName"]) this.setLocked(id, false);
  }

  // ---- Adding a line ----

  // The first check the form fails, as [message key, fields to mark], or null.
  firstFailure() {
    const { suppliers } = this.lists();
    const listed = (companies, id) => this.value(id).length >= MIN_COMPANY
      && companies.some((company) => company.legal_name === this.field(id).value);
    const expiry = this.field("lotExpirationDate").value;
    const produced = this.field("lotProductionDate").value;
    const quantity = this.optionalNumber("foodQT");
    const shelfLife = this.field("lotFoodShelfLifeDays").value;
    const checks = [
      [() => this.value("ddtCarrier").length < MIN_CARRIER, "lotsin-enter-carrier", ["ddtCarrier"]],
      [() => this.field("ddtDate").value === "", "lotsin-enter-ddt-date", ["ddtDate"]],
      [() => this.value("ddtNumber").length < MIN_DOCUMENT_NUMBER, "lotsin-enter-ddt-number", ["ddtNumber"]],
      [() => this.value("producerName").length < MIN_COMPANY || this.producerOfLine() === 0, "lotsin-enter-food-producer",
        ["producerName"]],
      [() => !listed(suppliers, "supplierName"), "lotsin-enter-lot-supplier", ["supplierName"]],
      [() => this.value("lotNumber").length < MIN_LOT_NUMBER, "lotsin-enter-lot-number", ["lotNumber"]],
      [() => this.field("lotSelFoodBarCode").value === WITH_BARCODE && this.value("lotFoodBarCode").length < MIN_GTIN,
        "lotsin-enter-food-barcode", ["lotFoodBarCode"]],
      [() => this.lineOf(this.value("lotFoodBarCode")) !== undefined, "lotsin-food-already", ["lotFoodBarCode"]],
      [() => expiry === "", "lotsin-enter-food-expiration", ["lotExpirationDate"]],
      [() => expiry < getTodayYMD(), "lotsin-expired-product", ["lotExpirationDate"]],
      [() => produced !== "" && expiry < produced, "lotsin-exp-before-prod", ["lotExpirationDate", "lotProductionDate"]],
      [() => produced !== "" && produced > this.field("arrivalDate").value, "lotsin-prod-after-accept", ["lotProductionDate"]],
      [() => produced !== "" && produced > this.field("ddtDate").value, "lotsin-prod-after-ddt", ["ddtDate", "lotProductionDate"]],
      [() => this.value("lotFoodName").length < MIN_FOOD_NAME, "lotsin-enter-food-name", ["lotFoodName"]],
      [() => !(quantity > 0), "lotsin-enter-food-received-qt", ["foodQT"]],
      [() => this.value("foodOriginLot") === "", "lotsin-enter-food-origin", ["foodOriginLot"]],
      ...["lotTempDetected", "lotTempExpectedMin", "lotTempExpectedMax", "foodTempStorageMin", "foodTempStorageMax"]
        .map((id) => [() => Number.isNaN(this.optionalNumber(id)), "lotsin-enter-valid-number", [id]]),
      [() => !/^\d*$/.test(shelfLife) || Number(shelfLife) > MAX_SHELF_LIFE, "lotsin-enter-valid-number",
        ["lotFoodShelfLifeDays"]],
    ];
    const failed = checks.find(([fails]) => fails());
    return failed ? failed.slice(1) : null;
  }

  // A food already stored keeps its own category, description and shelf
  // life: the receipt updates the food from the line.
  foodOfLine(gtin, producerId) {
    const stored = this.foodByGtin(gtin);
    return {
      id: 0,
      gtin,
      name: this.value("lotFoodName"),
      default_unit_of_measure_id: Number(this.field("lotFoodUM").value),
      category_id: stored ? stored.category_id : NEW_FOOD_CATEGORY,
      producer_id: producerId,
      country: this.value("foodOriginLot"),
      description: stored ? stored.description : "",
      shelf_life_days: stored ? stored.shelf_life_days : Number(this.field("lotFoodShelfLifeDays").value),
      storage_min_temp: this.optionalNumber("foodTempStorageMin"),
      storage_max_temp: this.optionalNumber("foodTempStorageMax"),
      allergens: chipAllergens(this.field("lotFoodAddedAllergens")),
    };
  }

  lineOfForm() {
    const { suppliers } = this.lists();
    const gtin = this.value("lotFoodBarCode");
    const quantity = this.optionalNumber("foodQT");
    return {
      lot_id: 0,
      food: this.foodOfLine(gtin, this.producerOfLine()),
      supplier_id: idOf(suppliers, this.field("supplierName").value),
      lot_number: this.value("lotNumber"),
      production_date: this.field("lotProductionDate").value,
      expiration_date: this.field("lotExpirationDate").value,
      received_quantity: quantity,
      controlled_quantity: quantity,
      accepted_quantity: quantity,
      unit_of_measure_id: Number(this.field("lotFoodUM").value),
      temp_detected: this.optionalNumber("lotTempDetected"),
      temp_expected_min: this.optionalNumber("lotTempExpectedMin"),
      temp_expected_max: this.optionalNumber("lotTempExpectedMax"),
      outcome: "accepted",
      notes: "",
      issues: [],
    };
  }

  addLine() {
    const failure = this.firstFailure();
    if (failure) {
      const [key, marked] = failure;
      showError(key);
      for (const id of marked) field_alert(this.field(id), LONG_ALERT);
      return;
    }
    const line = this.lineOfForm();
    this.showLine(line, this.field("arrivalDate").value);
    this.clearLineFields();
    this.field("producerName").focus();
  }

  showLine(line, date) {
    this.lines.push(line);
    const body = this.field("foodsInlotTableBody");
    body.querySelector(".empty-lines")?.remove();
    const row = document.createElement("tr");
    row.dataset.gtin = line.food.gtin;
    row.append(
      textCell(date),
      textCell(line.lot_number),
      textCell(line.food.gtin),
      textCell(line.food.name),
      textCell(formatQuantity(line.received_quantity) + this.unitSymbol(line.unit_of_measure_id), "number-cell"),
      textCell(formatDate(line.expiration_date)),
      textCell(line.food.country),
      textCell(line.food.allergens.map((allergen) => allergen.name).join("\n"), "allergens-cell"),
      textCell(nameOf(this.lists().companies, line.supplier_id)),
      iconCell("fa-trash", { action: "remove", gtin: line.food.gtin }),
    );
    body.append(row);
    this.controls.add(line);
    this.showSaveOrReject();
  }

  removeLine(gtin) {
    this.lines = this.lines.filter((line) => line.food.gtin !== gtin);
    this.field("foodsInlotTableBody").querySelector(`tr[data-gtin="${CSS.escape(gtin)}"]`)?.remove();
    this.controls.remove(gtin);
    if (this.lines.length === 0) this.showNoLines();
    this.showSaveOrReject();
  }

  showNoLines() {
    const row = document.createElement("tr");
    row.className = "empty-lines";
    const cell = textCell(window.t("lotin-no-lines-yet"));
    cell.colSpan = LINE_COLUMNS;
    row.append(cell);
    this.field("foodsInlotTableBody").replaceChildren(row);
  }

  // Nothing accepted at all: the delivery can only be refused whole.
  showSaveOrReject() {
    const accepted = this.lines.reduce((sum, line) => sum + line.accepted_quantity, 0);
    const refuseOnly = this.lines.length > 0 && accepted === 0;
    this.field("saveButton").style.display = refuseOnly ? "none" : "inline-block";
    this.field("btn_reject_lot").style.display = refuseOnly ? "inline-block" : "none";
  }

  // ---- Saving ----

  request() {
    const supplierId = idOf(this.lists().suppliers, this.field("supplierName").value);
    const control = this.editing ? this.editing.control : null;
    return {
      document: {
        id: this.editing ? this.editing.documentId : 0,
        document_number: this.value("ddtNumber"),
        document_date: this.field("ddtDate").value,
        sender_id: supplierId,
        carrier_id: idOf(this.carrierEntries(), this.field("ddtCarrier").value),
        received_date: this.field("arrivalDate").value,
        notes: "",
      },
      control: {
        id: control ? control.id : 0,
        protocol_number: this.field("check_protocol").value,
        // An edited delivery keeps the inspector its form shows.
        inspector_user_id: control ? control.inspector_user_id : this.loggedUser.id,
        inspection_date: this.field("arrivalDate").value,
        notes: "",
      },
      items: this.lines.map((line) => ({ ...line, supplier_id: supplierId })),
    };
  }

  async save() {
    if (this.lines.length === 0) {
      showError("lotsin-empty-delivery-no-save");
      for (const id of ["lotFoodBarCode", "lotFoodName"]) field_alert(this.field(id), LONG_ALERT);
      return;
    }
    if (!this.controls.settle(this.lines)) return;
    if (!(await askDialog(window.t("msg-save-confirm"), "Quorbel"))) return;
    await this.send();
  }

  async rejectDelivery() {
    if (this.lines.length === 0) return;
    if (!(await askDialog(window.t("lotsin-reject-delivery"), "Quorbel"))) return;
    if (!this.controls.settle(this.lines, { refuseAll: true })) return;
    await this.send();
  }

  async send() {
    const command = this.editing ? "update_delivery" : "receive_delivery";
    let answer;
    try {
      answer = await invoke(command, { data: this.request() });
    } catch (error) {
      showUnexpectedError(error);
      return;
    }
    message.loadMessage(textOrEmpty(answer), message.bkGreen);
    this.clearForm();
    await this.reloadPage();
    this.showLists();
    document.dispatchEvent(new CustomEvent("receiving:delivery-saved"));
  }

  clearForm() {
    this.lines = [];
    this.clearLineFields();
    for (const id of ["ddtCarrier", "ddtDate", "ddtNumber", "supplierName"]) this.field(id).value = "";
    this.showNoLines();
    this.controls.clear();
    if (this.editing || this.field("arrivalDate").value === "") this.field("arrivalDate").value = getTodayYMD();
    this.editing = null;
    this.field("check_protocol").value = "P" + clockStamp();
    this.field("operator").value = this.loggedUser
      ? `${textOrEmpty(this.loggedUser.first_name)} ${textOrEmpty(this.loggedUser.last_name)}` : "";
    this.field("operator").readOnly = true;
    this.field("cancelEditLotIN").style.display = "none";
    this.showSaveOrReject();
  }

  // ---- Reopening a received delivery ----

  // `delivery` is the listed one, as the list read it.
  async openDelivery(delivery) {
    // A user since removed leaves the operator empty; the delivery still opens.
    const inspector = await invoke("get_user_by_id", { id: delivery.control.inspector_user_id }).catch(() => null);
    this.clearForm();
    const { document: deliveryDocument, control } = delivery;
    this.editing = { documentId: deliveryDocument.id, control };
    this.field("check_protocol").value = textOrEmpty(control.protocol_number);
    this.field("arrivalDate").value = textOrEmpty(deliveryDocument.received_date);
    this.field("operator").value = inspector
      ? `${textOrEmpty(inspector.first_name)} ${textOrEmpty(inspector.last_name)}` : "";
    this.field("ddtCarrier").value = nameOf(this.carrierEntries(), deliveryDocument.carrier_id);
    this.field("ddtDate").value = textOrEmpty(deliveryDocument.document_date);
    this.field("ddtNumber").value = textOrEmpty(deliveryDocument.document_number);
    this.field("supplierName").value = nameOf(this.lists().suppliers, deliveryDocument.sender_id);
    for (const line of delivery.items) this.showLine(structuredClone(line), deliveryDocument.document_date);
    this.field("cancelEditLotIN").style.display = "inline-block";
    this.root.querySelector(`.tablinks[data-divToShow="${this.section}"]`).click();
  }
}
