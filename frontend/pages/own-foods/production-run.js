// The production tab: a recipe, a quantity and the dates, the ingredients'
// requirements with a lot chosen per ingredient (or first-expiring first),
// then the production run. Choosing a lot ticks "manual selection", so the
// run consumes what the pickers show; clearing the box puts every picker back
// on first-expiring first. A chosen lot that expired before the production
// date is marked in its picker and used only once the user agrees.
import { option, within } from "../../scripts/dom.js";
import { askDialog, invoke } from "../../scripts/bridge.js";
import { getTodayYMD, formatDate, formatQuantity } from "../../scripts/formats.js";
import { message, showError } from "../../scripts/message.js";
import { textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { fillPickList } from "../../scripts/pick-lists.js";
import { clockStamp } from "../../scripts/clock-stamp.js";
import { decimalOf } from "./own-foods-shared.js";

function validQuantity(find) {
  const quantity = decimalOf(find("prodQuantity"));
  return quantity > 0 ? quantity : null;
}

export function setStorageUnits(find, units) {
  fillPickList(find("prodStorageUnit"),
    units.map((unit) => option(unit.id, `${textOrEmpty(unit.code)} - ${textOrEmpty(unit.name)}`)),
    "pick-empty-storage-units", [option("", window.t("choose-placeholder"))]);
}

// The day the ingredients go into the product.
function productionDay(find) {
  return find("prodDate").value || getTodayYMD();
}

// A lot whose expiry (as stored, "%Y-%m-%d") is before `day`; one without
// expiry never expires.
function expiredBy(lot, day) {
  return Boolean(lot.expiration_date) && lot.expiration_date < day;
}

function lotOptionText(lot, day) {
  const expiry = lot.expiration_date ? ` (scad: ${formatDate(lot.expiration_date)})` : "";
  const expired = expiredBy(lot, day) ? ` ${window.t("ownfood-lot-expired-mark")}` : "";
  return `${lot.lot_number} - disp: ${formatQuantity(lot.quantity_available)}${expiry}${expired}`;
}

function foodType(find) {
  return find("prodRecipeFoodType").value || "alimento";
}

function statusCell(short) {
  const cell = document.createElement("td");
  const icon = document.createElement("span");
  icon.className = short ? "fontAwesome fa-circle-info" : "fontAwesome fa-circle-check";
  icon.style.color = short ? "#c62828" : "#2e7d32";
  icon.title = short ? "Scorte insufficienti!" : "OK";
  cell.append(icon);
  return cell;
}

// One opening of the page: the production run on the form.
export function openProductionRun(root) {
  const find = within(root);
  // The requirements of the last computation, for the recipe and quantity it
  // was computed for; any change of either discards them.
  let requirements = null;
  let selectedLots = new Map();
  let recipes = [];
  let onProduced = async () => {};
  // The number shown belongs to the lot of the last run: the next production,
  // which starts with a new quantity, gets a number of its own.
  let lotNumberUsed = false;
  const productionTab = {
    section: "productionExecution",
    focus: "prodRecipeSelect",
    wire(reload) {
      onProduced = reload;
      find("prodRecipeFoodType").addEventListener("change", showNewLotNumber);
      showNewLotNumber();
      find("prodRecipeSelect").addEventListener("change", chooseRecipe);
      find("prodQuantity").addEventListener("input", discardRequirements);
      find("prodQuantity").addEventListener("keydown", (event) => {
        if (event.key === "Enter") computeRequirements();
      });
      find("calcRequirementsBtn").addEventListener("click", computeRequirements);
      find("executeProductionBtn").addEventListener("click", produce);
      find("manualLotToggle").addEventListener("change", () => {
        if (!find("manualLotToggle").checked) chooseFirstExpiring();
      });
      find("prodDate").addEventListener("change", relabelLots);
      const today = getTodayYMD();
      find("prodDate").value = today;
      find("prodDate").max = today;
      find("prodExpiration").min = today;
    },
  };

  return { productionTab, setRecipes };

  function setRecipes(list) {
    recipes = list;
    const chosen = find("prodRecipeSelect").value;
    find("prodRecipeSelect").replaceChildren(option("", window.t("choose-recipe")),
      ...list.map((recipe) => option(recipe.id, `${recipe.name} [${textOrEmpty(recipe.um_symbol)}]`)));
    find("prodRecipeSelect").value = list.some((recipe) => String(recipe.id) === chosen) ? chosen : "";
  }

  // The run stores the lot under the number shown here, which the user may
  // write on the product before saving.
  function showNewLotNumber() {
    find("prodRecipeLotNumber").value = (foodType(find) === "semilavorato" ? "S" : "L") + clockStamp();
    lotNumberUsed = false;
  }

  function discardRequirements() {
    if (lotNumberUsed) showNewLotNumber();
    requirements = null;
    selectedLots = new Map();
    find("requirementsSection").style.display = "none";
  }

  function chooseRecipe() {
    const recipe = recipes.find((candidate) => String(candidate.id) === find("prodRecipeSelect").value);
    find("prodUm").value = recipe ? textOrEmpty(recipe.um_symbol) : "";
    if (recipe) find("prodFoodName").value = recipe.name;
    discardRequirements();
  }

  function lotPickers() {
    return find("requirementsTableBody").querySelectorAll("select[data-food-id]");
  }

  function chooseFirstExpiring() {
    selectedLots = new Map();
    for (const select of lotPickers()) select.value = "0";
  }

  // The marks of expired lots follow the production date.
  function relabelLots() {
    if (!requirements) return;
    const day = productionDay(find);
    for (const select of lotPickers()) {
      const ingredient = requirements.ingredients.find((candidate) => String(candidate.food_id) === select.dataset.foodId);
      for (const lot of ingredient?.available_lots ?? []) {
        const choice = select.querySelector(`option[value="${lot.lot_id}"]`);
        if (choice) choice.textContent = lotOptionText(lot, day);
      }
    }
  }

  function lotSelect(ingredient) {
    const select = document.createElement("select");
    select.dataset.foodId = String(ingredient.food_id);
    select.append(option(0, "Auto (FEFO)"));
    const day = productionDay(find);
    for (const lot of ingredient.available_lots) select.append(option(lot.lot_id, lotOptionText(lot, day)));
    if (!ingredient.available_lots.length) {
      const none = option(0, window.t("ownfood-no-lot-available"));
      none.disabled = true;
      select.append(none);
    }
    select.addEventListener("change", () => {
      const lotId = Number(select.value);
      if (lotId > 0) {
        selectedLots.set(ingredient.food_id, lotId);
        find("manualLotToggle").checked = true;
      } else {
        selectedLots.delete(ingredient.food_id);
      }
    });
    const cell = document.createElement("td");
    cell.append(select);
    return cell;
  }

  function requirementRow(ingredient) {
    const short = ingredient.quantity_available < ingredient.quantity_needed;
    const needed = textCell(formatQuantity(ingredient.quantity_needed));
    needed.style.fontWeight = "bold";
    const available = textCell(formatQuantity(ingredient.quantity_available));
    available.style.fontWeight = "bold";
    available.style.color = short ? "#c62828" : "#2e7d32";
    const row = document.createElement("tr");
    row.append(textCell(ingredient.food_name), textCell(formatQuantity(ingredient.quantity_per_unit)), needed, available,
      textCell(ingredient.um_symbol), lotSelect(ingredient), statusCell(short));
    return row;
  }

  async function computeRequirements() {
    const recipeId = Number(find("prodRecipeSelect").value);
    if (!recipeId) return showError("ownfood-select-recipe");
    const quantity = validQuantity(find);
    if (quantity === null) return showError("msg-quantity-valid");
    try {
      const computed = await invoke("calculate_production_requirements", { recipeId, quantity });
      requirements = { ...computed, recipeId, quantity };
      selectedLots = new Map();
      find("requirementsTableBody").replaceChildren(...computed.ingredients.map(requirementRow));
      find("requirementsSection").style.display = "block";
      message.loadMessage(window.t("ownfood-need-calculated"), message.bkGreen, false, 3000);
    } catch (error) {
      showError("ownfood-need-error", error);
    }
  }

  // The first ingredient whose need exceeds what may be taken for it.
  function shortfall(manual) {
    for (const ingredient of requirements.ingredients) {
      if (ingredient.quantity_needed <= 0) continue;
      const chosen = ingredient.available_lots.find((lot) => lot.lot_id === selectedLots.get(ingredient.food_id));
      const available = manual ? (chosen?.quantity_available ?? 0) : ingredient.quantity_available;
      if (ingredient.quantity_needed - available > 0.001) return { ingredient, available };
    }
    return null;
  }

  function missingCheck(recipeId, quantity) {
    if (!recipeId) return "ownfood-select-recipe";
    if (quantity === null) return "msg-quantity-valid";
    if (!find("prodDate").value) return "ownfood-enter-prod-date";
    if (!find("prodExpiration").value) return "ownfood-enter-exp-date";
    if (!find("prodStorageUnit").value) return "ownfood-select-storage";
    // Requirements computed for another recipe or quantity are no longer valid.
    if (!requirements || requirements.recipeId !== recipeId || requirements.quantity !== quantity) return "ownfood-need-first";
    return null;
  }

  function productionRequest(recipeId, quantity, manual) {
    return {
      recipe_id: recipeId,
      food_type: foodType(find),
      food_name: find("prodFoodName").value.trim(),
      quantity,
      unit_of_measure_id: requirements.unit_of_measure_id,
      production_date: find("prodDate").value,
      expiration_date: find("prodExpiration").value,
      status_id: 1,
      storage_unit_id: Number(find("prodStorageUnit").value),
      manual_lot_selection: manual,
      selected_lots: requirements.ingredients.map((ingredient) => ({
        food_id: ingredient.food_id, quantity: ingredient.quantity_needed, lot_id: selectedLots.get(ingredient.food_id) ?? 0,
      })),
      lot_number: find("prodRecipeLotNumber").value.trim() || null,
      expired_lots_confirmed: false,
    };
  }

  // The chosen lots that expired before the production date, each once (a
  // recipe may list a food twice).
  function expiredChoices(day) {
    const expired = new Map();
    for (const ingredient of requirements.ingredients) {
      const lot = ingredient.available_lots.find((candidate) => candidate.lot_id === selectedLots.get(ingredient.food_id));
      if (lot && expiredBy(lot, day)) expired.set(lot.lot_id, lot);
    }
    return [...expired.values()];
  }

  // Answers whether the run may go on: with no expired lot chosen, or once
  // the user agreed to use those chosen.
  async function expiredLotsAccepted(request) {
    const expired = request.manual_lot_selection ? expiredChoices(request.production_date) : [];
    if (expired.length === 0) return true;
    const lots = expired.map((lot) => `${lot.lot_number} (scad: ${formatDate(lot.expiration_date)})`).join(", ");
    const question = window.t("ownfood-ask-use-expired-lots", { lots, date: formatDate(request.production_date) });
    if (!(await askDialog(question, "Quorbel"))) return false;
    request.expired_lots_confirmed = true;
    return true;
  }

  async function produce() {
    const recipeId = Number(find("prodRecipeSelect").value);
    const quantity = validQuantity(find);
    const missing = missingCheck(recipeId, quantity);
    if (missing) return showError(missing);
    const manual = find("manualLotToggle").checked;
    const request = productionRequest(recipeId, quantity, manual);
    const short = shortfall(manual);
    if (short) {
      const { ingredient, available } = short;
      return message.loadMessage(window.t("ownfood-shortfall", { food: ingredient.food_name,
        needed: formatQuantity(ingredient.quantity_needed), available: formatQuantity(available),
        missing: formatQuantity(ingredient.quantity_needed - available), um: textOrEmpty(ingredient.um_symbol) }),
      message.bkRed, true, 10000);
    }
    if (!(await expiredLotsAccepted(request))) return;
    const question = window.t("ownfood-ask-start-production", { qty: find("prodQuantity").value });
    if (!(await askDialog(question, "Quorbel"))) return;
    try {
      const result = await invoke("execute_production", { request });
      message.loadMessage(window.t("ownfood-production-done", { batch: result.batch_code, lot: result.output_lot_number }),
        message.bkGreen, true, 10000);
      for (const id of ["prodQuantity", "prodDate", "prodExpiration", "prodNotes"]) find(id).value = "";
      find("prodRecipeLotNumber").value = result.output_lot_number;
      find("manualLotToggle").checked = false;
      discardRequirements();
      lotNumberUsed = true;
      await onProduced();
    } catch (error) {
      showError("ownfood-production-error", error);
    }
  }
}
