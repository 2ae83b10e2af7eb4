// The recipe form: name, unit, storage data, the composition picked from the
// available ingredients (read in windows with the search in the back end),
// the allergens and the process parameters of the owner's business. It
// writes a new recipe or saves an edited one.
import { el, option } from "../../scripts/dom.js";
import { askDialog, errorText, invoke } from "../../scripts/bridge.js";
import { WindowedList } from "../../scripts/windowed-list.js";
import { message, showError, showUnexpectedError } from "../../scripts/message.js";
import { iconCell, iconMarkCell, textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { fillPickList } from "../../scripts/pick-lists.js";
import { clockStamp } from "../../scripts/clock-stamp.js";
import { decimalOf } from "./own-foods-shared.js";
import { formatDate, formatQuantity } from "../../scripts/formats.js";

const DECIMAL_FIELDS = ["recipeStorageMinTemp", "recipeStorageMaxTemp", "ppMaturazioneOre", "ppPastorizzazioneCelsius",
  "ppIdratazione", "ppLievitazioneOre", "ppTempForno", "ppPorzioni"];
const PROCESS_SELECTS = ["ppTipoCottura", "ppCategoriaMenu", "ppTecnicaCottura"];
const TEXT_FIELDS = ["recipeName", "recipeShelfLife", "recipeDescription", "selectedIngredientName",
  "selectedIngredientQt"];

export function setUnits(units) {
  const choices = () => units.map((unit) => option(unit.id, `${textOrEmpty(unit.name)} (${textOrEmpty(unit.symbol)})`));
  fillPickList(el("recipeUm"), choices(), "pick-empty-units", [option("", window.t("choose-unit"))]);
  fillPickList(el("selectedIngredientUm"), choices(), "pick-empty-units", [option("", "")]);
}

export function setProcessLookups(lookups) {
  const fill = (id, list) => el(id).replaceChildren(option("", window.t("choose-placeholder")),
    ...list.map((item) => option(item.id, textOrEmpty(item.name))));
  fill("ppTipoCottura", lookups.cooking_types);
  fill("ppCategoriaMenu", lookups.menu_categories);
  fill("ppTecnicaCottura", lookups.cooking_techniques);
}

function wholeAbove0(value) {
  const number = Number.parseInt(value, 10);
  return number > 0 ? number : null;
}

// Empty means none; 0 is a value (a storage or oven temperature of 0 °C).
function decimalField(id) {
  return decimalOf(el(id));
}

// Absent shows an empty field; any number, 0 included, shows with a decimal comma.
function decimalText(value) {
  return value === null || value === undefined ? "" : String(value).replace(".", ",");
}

function fillProcessParams(params) {
  const decimals = { ppMaturazioneOre: params.maturazione_ore, ppPastorizzazioneCelsius: params.pastorizzazione_celsius,
    ppIdratazione: params.idratazione_percentuale, ppLievitazioneOre: params.lievitazione_ore,
    ppTempForno: params.temperatura_forno_celsius, ppPorzioni: params.porzioni };
  for (const [id, value] of Object.entries(decimals)) el(id).value = decimalText(value);
  const choices = { ppTipoCottura: params.tipo_cottura_id, ppCategoriaMenu: params.categoria_menu_id,
    ppTecnicaCottura: params.tecnica_cottura_id };
  for (const [id, value] of Object.entries(choices)) if (value) el(id).value = String(value);
}

// One opening of the page: the recipe on the form and its ingredients.
export function openRecipeForm({ wireAllergenField, rebuildAllergenChips, loadStoredAllergens, clearAllergenChips, allergenIds }) {
  // The ingredients of the windows read so far and of the edited recipe's
  // composition, by food id: their allergens make the composition's chips.
  const knownIngredients = new Map();
  let ingredientWindow = null;
  let composition = [];
  let selected = null;
  let editRecipeId = 0;
  // The form has no price field: an edited recipe's price goes back as it was.
  let editedSalePrice = null;
  let onSaved = async () => {};
  // Whether the box hid the expired rows in view: the rows "Altri" brings
  // follow it, and a new search shows every matching row again.
  let expiredHidden = false;
  const recipeFormTab = {
    section: "newRecipeForm",
    focus: "recipeName",
    wire(reload) {
      onSaved = reload;
      el("ingredientsBox").addEventListener("change", toggleExpiredRows);
      el("ingredientsSearch").addEventListener("input", () => { expiredHidden = false; });
      el("addIngredientBtn").addEventListener("click", addIngredient);
      el("selectedIngredientQt").addEventListener("keydown", (event) => {
        if (event.key === "Enter") addIngredient();
      });
      el("saveRecipeBtn").addEventListener("click", saveRecipe);
      el("cancelRecipeEdit").addEventListener("click", () => {
        resetRecipeForm();
        document.querySelector('.tablinks[data-divToShow="recipesList"]').click();
      });
      wireAllergenField();
    },
  };

  return { recipeFormTab, reloadIngredients, resetRecipeForm, editRecipe };

  function learnIngredients(rows) {
    for (const ingredient of rows) knownIngredients.set(ingredient.food_id, ingredient);
  }

  function ingredients() {
    ingredientWindow ??= new WindowedList({
      command: "get_available_ingredients",
      container: el("ingredientsTableBody"),
      footer: el("ingredientsPager"),
      searchInput: el("ingredientsSearch"),
      blockOf: (ingredient) => [ingredientRow(ingredient)],
      emptyBlock: () => [],
      onAnswer: (answer) => learnIngredients(answer?.rows ?? []),
    });
    return ingredientWindow;
  }

  // The rows in view, read again (after a save changes the stock).
  function reloadIngredients() {
    return ingredients().refresh();
  }

  function ingredientRow(ingredient) {
    const row = document.createElement("tr");
    const expiry = textCell(ingredient.nearest_expiration_date ? formatDate(ingredient.nearest_expiration_date) : "");
    if (ingredient.is_expired) {
      row.className = "expired-ingredient";
      if (expiredHidden) row.style.display = "none";
      expiry.replaceChildren(Object.assign(document.createElement("b"), { textContent: window.t("lot-status-expired") }));
    }
    row.append(textCell(ingredient.food_name), textCell(ingredient.gtin), textCell(ingredient.um_symbol), expiry,
      textCell(formatQuantity(ingredient.quantity_available)),
      ingredient.is_expired ? iconMarkCell("fa-ban", window.t("mark-expired")) : iconMarkCell("fa-circle-check", window.t("mark-available")));
    row.addEventListener("click", () => {
      if (ingredient.is_expired) {
        message.loadMessage(window.t("ownfood-food-expired", { name: ingredient.food_name }), message.bkOrange, false, 4000);
      } else {
        selectIngredient(ingredient, row);
      }
    });
    // The keyboard picks an ingredient as a click does.
    row.tabIndex = 0;
    row.addEventListener("keydown", (event) => {
      if (event.key !== "Enter" && event.key !== " ") return;
      event.preventDefault();
      row.click();
    });
    return row;
  }

  function toggleExpiredRows() {
    expiredHidden = el("ingredientsBox").checked;
    for (const row of el("ingredientsTableBody").querySelectorAll(".expired-ingredient")) {
      row.style.display = expiredHidden ? "none" : "";
    }
  }

  function selectIngredient(ingredient, row) {
    clearSelection();
    selected = ingredient;
    row.classList.add("selected-ingredient");
    el("selectedIngredientName").value = `${ingredient.food_name} [${textOrEmpty(ingredient.um_symbol)}]`;
    el("selectedIngredientUm").value = String(ingredient.unit_of_measure_id);
    const hint = el("selectedIngredientHint");
    hint.textContent = window.t("recipe-ingredient-available",
      { quantity: formatQuantity(ingredient.quantity_available), unit: textOrEmpty(ingredient.um_symbol) });
    hint.classList.toggle("hint-empty", ingredient.quantity_available <= 0);
    el("selectedIngredientQt").focus();
  }

  function clearSelection() {
    selected = null;
    for (const id of ["selectedIngredientName", "selectedIngredientQt", "selectedIngredientUm"]) el(id).value = "";
    el("selectedIngredientHint").textContent = "";
    for (const row of el("ingredientsTableBody").querySelectorAll(".selected-ingredient")) {
      row.classList.remove("selected-ingredient");
    }
  }

  function refusedQuantity(quantity) {
    message.loadMessage(window.t("ownfood-qty-exceeds", { qty: formatQuantity(quantity),
      unit: textOrEmpty(selected.um_symbol), avail: formatQuantity(selected.quantity_available) }),
    message.bkOrange, false, 6000);
    el("selectedIngredientQt").focus();
  }

  function addIngredient() {
    if (!selected) return showError("ownfood-select-ingredient-table");
    const quantity = decimalOf(el("selectedIngredientQt"));
    if (!(quantity > 0)) {
      showError("msg-quantity-valid");
      return el("selectedIngredientQt").focus();
    }
    if (quantity > selected.quantity_available) return refusedQuantity(quantity);
    if (composition.some((entry) => entry.food_id === selected.food_id)) {
      return showError("ownfood-ingredient-already");
    }
    composition.push({ food_id: selected.food_id, food_name: selected.food_name, gtin: selected.gtin, quantity,
      unit_of_measure_id: selected.unit_of_measure_id, um_symbol: selected.um_symbol });
    compositionChanged();
    clearSelection();
  }

  function compositionRow(entry) {
    const name = textCell(entry.food_name);
    name.style.fontWeight = "bold";
    const row = document.createElement("tr");
    row.append(name, textCell(entry.gtin), textCell(formatQuantity(entry.quantity)), textCell(entry.um_symbol),
      iconCell("fa-trash", {}, { onClick: () => {
        composition = composition.filter((other) => other !== entry);
        compositionChanged();
      } }));
    return row;
  }

  function compositionChanged() {
    el("compositionTableBody").replaceChildren(...composition.map(compositionRow));
    rebuildAllergenChips(composition, [...knownIngredients.values()]);
  }

  function recipeRecord() {
    const description = el("recipeDescription").value.trim();
    return {
      id: editRecipeId,
      name: el("recipeName").value.trim(),
      gtin: el("recipeGtin").value,
      default_unit_of_measure_id: Number(el("recipeUm").value),
      description: description || null,
      shelf_life_days: wholeAbove0(el("recipeShelfLife").value),
      storage_min_temp: decimalField("recipeStorageMinTemp"),
      storage_max_temp: decimalField("recipeStorageMaxTemp"),
      sale_price: editedSalePrice,
      components: composition.map(({ food_id, quantity, unit_of_measure_id }) => ({ food_id, quantity, unit_of_measure_id })),
      allergen_ids: allergenIds(),
      process_params: {
        maturazione_ore: decimalField("ppMaturazioneOre"),
        pastorizzazione_celsius: decimalField("ppPastorizzazioneCelsius"),
        idratazione_percentuale: decimalField("ppIdratazione"),
        lievitazione_ore: decimalField("ppLievitazioneOre"),
        temperatura_forno_celsius: decimalField("ppTempForno"),
        tipo_cottura_id: wholeAbove0(el("ppTipoCottura").value),
        porzioni: wholeAbove0(el("ppPorzioni").value),
        categoria_menu_id: wholeAbove0(el("ppCategoriaMenu").value),
        tecnica_cottura_id: wholeAbove0(el("ppTecnicaCottura").value),
      },
    };
  }

  function missingField() {
    if (!el("recipeName").value.trim()) return "ownfood-enter-recipe-name";
    if (!el("recipeUm").value) return "ownfood-select-um";
    if (!composition.length) return "msg-add-ingredient";
    return null;
  }

  async function saveRecipe() {
    const missing = missingField();
    if (missing) return showError(missing);
    if (!(await askDialog(window.t("ownfood-ask-save-recipe"), "Quorbel"))) return;
    const creating = editRecipeId === 0;
    try {
      await invoke(creating ? "create_recipe" : "update_recipe", { recipe: recipeRecord() });
      message.loadMessage(window.t(creating ? "ownfood-recipe-created" : "ownfood-recipe-updated"), message.bkGreen);
      resetRecipeForm();
      await onSaved();
    } catch (error) {
      message.loadMessage(window.t("ownfood-save-error", { msg: errorText(error) }), message.bkRed);
    }
  }

  function resetRecipeForm() {
    editRecipeId = 0;
    editedSalePrice = null;
    composition = [];
    clearSelection();
    for (const id of [...TEXT_FIELDS, ...DECIMAL_FIELDS, "recipeUm", ...PROCESS_SELECTS]) el(id).value = "";
    el("cancelRecipeEdit").style.display = "none";
    el("compositionTableBody").replaceChildren();
    // A chip chosen for the saved recipe must not carry over to the next one.
    clearAllergenChips();
    el("recipeGtin").value = `R${clockStamp()}`;
  }

  // The ingredients of a composition that no window has brought yet.
  async function learnComposition(entries) {
    const missing = entries.filter((entry) => !knownIngredients.has(entry.food_id));
    const answers = await Promise.all(missing.map((entry) =>
      invoke("get_available_ingredients", { foodId: entry.food_id, limit: 1 })));
    for (const answer of answers) learnIngredients(answer?.rows ?? []);
  }

  async function editRecipe(recipe) {
    try {
      await learnComposition(recipe.components);
    } catch (error) {
      showUnexpectedError(error);
      return;
    }
    editRecipeId = recipe.id;
    editedSalePrice = recipe.sale_price ?? null;
    el("recipeName").value = recipe.name;
    el("recipeGtin").value = recipe.gtin;
    el("recipeUm").value = String(recipe.default_unit_of_measure_id);
    el("recipeShelfLife").value = recipe.shelf_life_days ? String(recipe.shelf_life_days) : "";
    el("recipeStorageMinTemp").value = decimalText(recipe.storage_min_temp);
    el("recipeStorageMaxTemp").value = decimalText(recipe.storage_max_temp);
    el("recipeDescription").value = textOrEmpty(recipe.description);
    fillProcessParams(recipe.process_params);
    composition = recipe.components.map(({ food_id, food_name, gtin, quantity, unit_of_measure_id, um_symbol }) =>
      ({ food_id, food_name, gtin, quantity, unit_of_measure_id, um_symbol }));
    loadStoredAllergens(recipe.allergens);
    compositionChanged();
    el("cancelRecipeEdit").style.display = "";
    document.querySelector('.tablinks[data-divToShow="newRecipeForm"]').click();
    message.loadMessage(window.t("ownfood-edit-recipe", { name: recipe.name }), message.bkGreen, false, 3000);
  }
}
