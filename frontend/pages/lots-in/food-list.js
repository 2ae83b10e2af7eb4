// The food-list tab of the receiving page: the bought foods, read in windows
// with the search in the back end, with print, exports, the change of a food
// and the deletion of one nothing uses.
import { option, within } from "../../scripts/dom.js";
import { askDialog, invoke } from "../../scripts/bridge.js";
import { WindowedList } from "../../scripts/windowed-list.js";
import { message, showError, showUnexpectedError } from "../../scripts/message.js";
import { csvText } from "../../scripts/csv.js";
import { exportTextFile } from "../../scripts/file-export.js";
import { removeEditCells, textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { allergenChip, chipAllergens, chipsIn, listOption, unitText } from "./food-fields.js";
import { printPage } from "../../scripts/print-page.js";

const LONG_MESSAGE = 10000;
const MIN_GTIN = 3;
const MIN_NAME = 3;
const CSV_COLUMNS = ["id", "bar_code", "name", "food_type", "um", "stock", "producer_id", "producer_name",
  "country_id", "country_name", "allergenes"];

export class FoodList {
  // `root` holds the page; `reloadPage` reloads every list of the receiving
  // page.
  constructor(root, reloadPage) {
    this.field = within(root);
    this.reloadPage = reloadPage;
    this.lists = { foods: [], units: [], allergens: [], producers: [], companies: [], ownerCompany: null };
    // The food open in the edit panel.
    this.editing = null;
  }

  wire() {
    this.editing = null;
    // Own products (made by the owner company) are not listed here.
    this.window = new WindowedList({
      command: "get_foods",
      container: this.field("allFoodInTableBody"),
      footer: this.field("allFoodInPager"),
      searchInput: this.field("foodsInSearch"),
      filters: () => ({ exceptProducerId: this.lists.ownerCompany?.id ?? null }),
      blockOf: (food) => [this.row(food)],
      emptyBlock: () => [],
    });
    this.field("allFoodInTableBody").addEventListener("click", (event) => this.onTableClick(event));
    this.field("foodAllergens").addEventListener("change", () => this.addAllergenChip());
    this.field("foodAllergenAdd").addEventListener("click", () => this.addAllergenChip());
    this.field("food_added_allergens").addEventListener("click", (event) => {
      if (event.target.closest("button")) event.target.closest(".allergen-chip").remove();
    });
    this.field("foodSaveButton").addEventListener("click", () => this.save());
    this.field("foodCancelButton").addEventListener("click", () => this.closePanel());
    this.field("foodsPrintButton").addEventListener("click", () => this.window.printAll(({ part }) => printPage({ part })));
    this.field("foodsJsonExport").addEventListener("click", () => this.exportJson());
    this.field("foodsCsvExport").addEventListener("click", () => this.exportCsv());
  }

  show(lists) {
    this.lists = lists;
    this.field("foodUM").replaceChildren(...lists.units.map((unit) => option(String(unit.id), unitText(unit))));
    this.field("foodUM").value = "";
    this.field("producersList").replaceChildren(...lists.producers.map((producer) => listOption(producer.legal_name,
      producer.id)));
    this.field("allergensList").replaceChildren(...lists.allergens.map((allergen) => listOption(allergen.name, allergen.id)));
    return this.window.refresh();
  }

  unitName(id) {
    const unit = this.lists.units.find((candidate) => Number(candidate.id) === Number(id));
    return unit ? unitText(unit) : "";
  }

  companyName(id) {
    const company = this.lists.companies.find((candidate) => Number(candidate.id) === Number(id));
    return company ? company.legal_name : "";
  }

  row(food) {
    const row = document.createElement("tr");
    row.append(
      textCell(food.gtin),
      textCell(food.name),
      textCell(this.unitName(food.default_unit_of_measure_id)),
      textCell(food.country),
      textCell(this.companyName(food.producer_id)),
      textCell(food.allergens.map((allergen) => allergen.name).join("\n"), "allergens-cell"),
      ...removeEditCells({ id: food.id, name: textOrEmpty(food.name) }),
    );
    return row;
  }

  onTableClick(event) {
    const cell = event.target.closest("td[data-action]");
    if (!cell) return;
    if (cell.dataset.action === "edit") this.edit(cell.dataset.id);
    else this.remove(cell.dataset.id, cell.dataset.name);
  }

  // ---- Editing ----

  edit(id) {
    const food = this.window.rows.find((row) => Number(row.id) === Number(id));
    if (!food) return;
    this.editing = food;
    this.field("foodBarCode").value = textOrEmpty(food.gtin);
    this.field("foodName").value = textOrEmpty(food.name);
    this.field("foodUM").value = String(food.default_unit_of_measure_id);
    this.field("foodOrigin").value = textOrEmpty(food.country);
    const producer = this.lists.producers.find((candidate) => Number(candidate.id) === Number(food.producer_id));
    this.field("foodProducer").value = producer ? producer.legal_name : String(food.producer_id);
    this.field("food_added_allergens").replaceChildren(...food.allergens.map(allergenChip));
    const panel = this.field("food-edit-panel");
    panel.style.display = "block";
    panel.scrollIntoView();
    this.field("foodBarCode").focus();
  }

  chips() {
    return chipsIn(this.field("food_added_allergens"));
  }

  addAllergenChip() {
    const text = this.field("foodAllergens").value.trim();
    if (this.chips().some((chip) => chip.dataset.name === text)) {
      message.loadMessage(window.t("lotsin-allergen-already"), message.bkRed, true, LONG_MESSAGE);
      return;
    }
    const allergen = this.lists.allergens.find((candidate) => candidate.name === text);
    if (!allergen) return;
    this.field("food_added_allergens").append(allergenChip(allergen));
    this.field("foodAllergens").value = "";
  }

  closePanel() {
    for (const id of ["foodBarCode", "foodProducer", "foodName", "foodOrigin", "foodAllergens"]) this.field(id).value = "";
    this.field("foodUM").value = "";
    this.field("food_added_allergens").replaceChildren();
    this.editing = null;
    this.field("food-edit-panel").style.display = "none";
  }

  // The first check the panel fails, as a translated text, or null.
  firstFailure(gtin, name) {
    const holder = this.lists.foods.find((food) => food.gtin === gtin && Number(food.id) !== Number(this.editing?.id));
    const checks = [
      [() => gtin.length < MIN_GTIN, () => window.t("lotsin-enter-valid-barcode")],
      [() => holder !== undefined, () => window.t("lotsin-barcode-in-use-other", { barcode: gtin })],
      [() => this.field("foodProducer").value.trim() === "", () => window.t("lotsin-select-food-producer")],
      [() => name.length < MIN_NAME, () => window.t("lotsin-enter-valid-name")],
      [() => this.field("foodOrigin").value.trim() === "", () => window.t("lotsin-select-ingredient-origin")],
      [() => this.field("foodUM").value === "", () => window.t("lotsin-select-unity")],
    ];
    const failed = checks.find(([fails]) => fails());
    return failed ? failed[1]() : null;
  }

  foodRequest(loaded, producerId) {
    return {
      id: loaded.id,
      gtin: this.field("foodBarCode").value.trim(),
      name: this.field("foodName").value.trim(),
      default_unit_of_measure_id: Number(this.field("foodUM").value),
      category_id: loaded.category_id,
      producer_id: producerId,
      country: this.field("foodOrigin").value.trim(),
      description: loaded.description ?? null,
      shelf_life_days: loaded.shelf_life_days ?? null,
      storage_min_temp: loaded.storage_min_temp ?? null,
      storage_max_temp: loaded.storage_max_temp ?? null,
      purchase_price: loaded.purchase_price ?? null,
      allergens: chipAllergens(this.field("food_added_allergens")),
    };
  }

  async save() {
    const failure = this.firstFailure(this.field("foodBarCode").value.trim(), this.field("foodName").value.trim());
    if (failure) {
      message.loadMessage(failure, message.bkRed);
      return;
    }
    if (!(await askDialog(window.t("lotsin-ask-save-ingredient"), "Quorbel"))) return;
    const loaded = this.editing;
    if (!loaded) {
      showError("lotsin-ingredient-not-found");
      return;
    }
    const producerText = this.field("foodProducer").value.trim();
    const producer = this.lists.producers.find((candidate) => candidate.legal_name === producerText);
    if (!producer) {
      showError("lotsin-select-food-producer-list");
      return;
    }
    try {
      await invoke("update_outer_food", { food: this.foodRequest(loaded, producer.id) });
    } catch (error) {
      showUnexpectedError(error, LONG_MESSAGE);
      return;
    }
    message.loadMessage(window.t("lotsin-saved-ok"), message.bkGreen);
    this.closePanel();
    // The entry tab looks foods up by barcode in the page's list.
    try {
      this.lists.foods = await invoke("get_foods");
    } catch (error) {
      console.error("get_foods err", error);
    }
    await this.window.refresh();
  }

  async remove(id, name) {
    if (!(await askDialog(window.t("lotsin-delete-food", { foodName: name }), "Quorbel"))) return;
    try {
      await invoke("remove_outer_food", { foodId: Number(id) });
    } catch (error) {
      showError("lotsin-error-generic", error, LONG_MESSAGE);
      return;
    }
    message.loadMessage(window.t("lotsin-food-deleted"), message.bkGreen);
    await this.reloadPage();
  }

  // ---- Exports: every loaded food, own products included ----

  exportJson() {
    return exportTextFile({
      name: "JSON",
      extension: "json",
      defaultName: "foods.json",
      contents: JSON.stringify(this.lists.foods, null, 2),
      ok: () => window.t("lotsin-export-json-ok"),
      errorKey: "lotsin-export-json-error",
    });
  }

  csvValue(food, column) {
    switch (column) {
      case "bar_code": return food.gtin;
      case "um": return this.unitName(food.default_unit_of_measure_id);
      case "producer_name": return this.companyName(food.producer_id);
      case "country_id":
      case "country_name": return food.country;
      case "allergenes": return food.allergens.map((allergen) => allergen.name).join("; ");
      default: return food[column];
    }
  }

  exportCsv() {
    return exportTextFile({
      name: "CSV",
      extension: "csv",
      defaultName: "foods.csv",
      contents: csvText(CSV_COLUMNS, this.lists.foods, (food, column) => this.csvValue(food, column)),
      ok: () => window.t("lotsin-export-csv-ok"),
      errorKey: "lotsin-export-csv-error",
    });
  }
}
