// The recipe form: name, unit, storage data, the composition picked from the
// available ingredients (read in windows with the search in the back end),
// the allergens and the process parameters of the owner's business. It
// writes a new recipe or saves an edited one.
import { option, within } from "../../scripts/dom.js";
import { askDialog, invoke } from "../../scripts/bridge.js";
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

export function setUnits(find, units) {
  const choices = () => units.map((unit) => option(unit.id, `${textOrEmpty(unit.name)} (${textOrEmpty(unit.symbol)})`));
  fillPickList(find("recipeUm"), choices(), "pick-empty-units", [option("", window.t("choose-unit"))]);
  fillPickList(find("selectedIngredientUm"), choices(), "pick-empty-units", [option("", "")]);
}

export function setProcessLookups(find, lookups) {
  const fill = (id, list) => find(id).replaceChildren(option("", window.t("choose-placeholder")),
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
function decimalField(find, id) {
  return decimalOf(find(id));
}

// Absent shows an empty field; any number, 0 included, shows with a decimal comma.
function decimalText(value) {
  return value === null || value === undefined ? "" : String(value).replace(".", ",");
}

function fillProcessParams(find, params) {
  const decimals = { ppMaturazioneOre: params.maturazione_ore, ppPastorizzazioneCelsius: params.pastorizzazione_celsius,
    ppIdratazione: params.idratazione_percentuale, ppLievitazioneOre: params.lievitazione_ore,
    ppTempForno: params.temperatura_forno_celsius, ppPorzioni: params.porzioni };
  for (const [id, value] of Object.entries(decimals)) find(id).value = decimalText(value);
  const choices = { ppTipoCottura: params.tipo_cottura_id, ppCategoriaMenu: params.categoria_menu_id,
    ppTecnicaCottura: params.tecnica_cottura_id };
  for (const [id, value] of Object.entries(choices)) if (value) find(id).value = String(value);
}

// One opening of the page: the recipe on the form and its ingredients.
export function openRecipeForm(root, { wireAllergenField, rebuildAllergenChips, loadStoredAllergens, clearAllergenChips, allergenIds }) {
  const find = within(root);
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
      find("ingredientsBox").addEventListener("change", toggleExpiredRows);
      find("ingredientsSearch").addEventListener("input", () => { expiredHidden = false; });
      find("addIngredientBtn").addEventListener("click", addIngredient);
      find("selectedIngredientQt").addEventListener("keydown", (event) => {
        if (event.key === "Enter") addIngredient();
      });
      find("saveRecipeBtn").addEventListener("click", saveRecipe);
      find("cancelRecipeEdit").addEventListener("click", () => {
        resetRecipeForm();
        root.querySelector('.tablinks[data-divToShow="recipesList"]').click();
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
      container: find("ingredientsTableBody"),
      footer: find("ingredientsPager"),
      searchInput: find("ingredientsSearch"),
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
    expiredHidden = find("ingredientsBox").checked;
    for (const row of find("ingredientsTableBody").querySelectorAll(".expired-ingredient")) {
      row.style.display = expiredHidden ? "none" : "";
    }
  }

  function selectIngredient(ingredient, row) {
    clearSelection();
    selected = ingredient;
    row.classList.add("selected-ingredient");
    find("selectedIngredientName").value = `${ingredient.food_name} [${textOrEmpty(ingredient.um_symbol)}]`;
    find("selectedIngredientUm").value = String(ingredient.unit_of_measure_id);
    const hint = find("selectedIngredientHint");
    hint.textContent = window.t("recipe-ingredient-available",
      { quantity: formatQuantity(ingredient.quantity_available), unit: textOrEmpty(ingredient.um_symbol) });
    hint.classList.toggle("hint-empty", ingredient.quantity_available <= 0);
    find("selectedIngredientQt").focus();
  }

  function clearSelection() {
    selected = null;
    for (const id of ["selectedIngredientName", "selectedIngredientQt", "selectedIngredientUm"]) find(id).value = "";
    find("selectedIngredientHint").textContent = "";
    for (const row of find("ingredientsTableBody").querySelectorAll(".selected-ingredient")) {
      row.classList.remove("selected-ingredient");
    }
  }

  function refusedQuantity(quantity) {
    message.loadMessage(window.t("ownfood-qty-exceeds", { qty: formatQuantity(quantity),
      unit: textOrEmpty(selected.um_symbol), avail: formatQuantity(selected.quantity_available) }),
    message.bkOrange, false, 6000);
    find("selectedIngredientQt").focus();
  }

  function addIngredient() {
    if (!selected) return showError("ownfood-select-ingredient-table");
    const quantity = decimalOf(find("selectedIngredientQt"));
    if (!(quantity > 0)) {
      showError("msg-quantity-valid");
      return find("selectedIngredientQt").focus();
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
    find("compositionTableBody").replaceChildren(...composition.map(compositionRow));
    rebuildAllergenChips(composition, [...knownIngredients.values()]);
  }

  function recipeRecord() {
    const description = find("recipeDescription").value.trim();
    return {
      id: editRecipeId,
      name: find("recipeName").value.trim(),
      gtin: find("recipeGtin").value,
      default_unit_of_measure_id: Number(find("recipeUm").value),
      description: description || null,
      shelf_life_days: wholeAbove0(find("recipeShelfLife").value),
      storage_min_temp: decimalField(find, "recipeStorageMinTemp"),
      storage_max_temp: decimalField(find, "recipeStorageMaxTemp"),
      sale_price: editedSalePrice,
      components: composition.map(({ food_id, quantity, unit_of_measure_id }) => ({ food_id, quantity, unit_of_measure_id })),
      allergen_ids: allergenIds(),
      process_params: {
        maturazione_ore: decimalField(find, "ppMaturazioneOre"),
        pastorizzazione_celsius: decimalField(find, "ppPastorizzazioneCelsius"),
        idratazione_percentuale: decimalField(find, "ppIdratazione"),
        lievitazione_ore: decimalField(find, "ppLievitazioneOre"),
        temperatura_forno_celsius: decimalField(find, "ppTempForno"),
        tipo_cottura_id: wholeAbove0(find("ppTipoCottura").value),
        porzioni: wholeAbove0(find("ppPorzioni").value),
        categoria_menu_id: wholeAbove0(find("ppCategoriaMenu").value),
        tecnica_cottura_id: wholeAbove0(find("ppTecnicaCottura").value),
      },
    };
  }

  function missingField() {
    if (!find("recipeName").value.trim()) return "ownfood-enter-recipe-name";
    if (!find("recipeUm").value) return "ownfood-select-um";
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
      showError("ownfood-save-error", error);
    }
  }

  function resetRecipeForm() {
    editRecipeId = 0;
    editedSalePrice = null;
    composition = [];
    clearSelection();
    for (const id of [...TEXT_FIELDS, ...DECIMAL_FIELDS, "recipeUm", ...PROCESS_SELECTS]) find(id).value = "";
    find("cancelRecipeEdit").style.display = "none";
    find("compositionTableBody").replaceChildren();
    // A chip chosen for the saved recipe must not carry over to the next one.
    clearAllergenChips();
    find("recipeGtin").value = `R${clockStamp()}`;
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
    find("recipeName").value = recipe.name;
    find("recipeGtin").value = recipe.gtin;
    find("recipeUm").value = String(recipe.default_unit_of_measure_id);
    find("recipeShelfLife").value = recipe.shelf_life_days ? String(recipe.shelf_life_days) : "";
    find("recipeStorageMinTemp").value = decimalText(recipe.storage_min_temp);
    find("recipeStorageMaxTemp").value = decimalText(recipe.storage_max_temp);
    find("recipeDescription").value = textOrEmpty(recipe.description);
    fillProcessParams(find, recipe.process_params);
    composition = recipe.components.map(({ food_id, food_name, gtin, quantity, unit_of_measure_id, um_symbol }) =>
      ({ food_id, food_name, gtin, quantity, unit_of_measure_id, um_symbol }));
    loadStoredAllergens(recipe.allergens);
    compositionChanged();
    find("cancelRecipeEdit").style.display = "";
    root.querySelector('.tablinks[data-divToShow="newRecipeForm"]').click();
    message.loadMessage(window.t("ownfood-edit-recipe", { name: recipe.name }), message.bkGreen, false, 3000);
  }
}
