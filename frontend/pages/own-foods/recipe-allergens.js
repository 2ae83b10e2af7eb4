// The allergen chips of the recipe form. Chips come from two sources: those
// the composition's ingredients bring (rebuilt whenever the composition
// changes) and those the user chose, or that an edited recipe had stored.
// The chosen ones survive a rebuild, so a save never drops them silently.
import { option, within } from "../../scripts/dom.js";
import { field_alert } from "../../scripts/fields.js";
import { message } from "../../scripts/message.js";
import { textOrEmpty } from "../../scripts/table-cells.js";

// The allergens each composition entry brings, first met first; an
// ingredient no longer among the available ones brings none.
function derivedChips(composition, ingredients) {
  const derived = [];
  for (const entry of composition) {
    const ingredient = ingredients.find((candidate) => candidate.food_id === entry.food_id);
    for (const allergen of ingredient?.allergens ?? []) {
      if (!derived.some((chip) => chip.id === allergen.allergen_id)) {
        derived.push({ id: allergen.allergen_id, name: allergen.name, source: ingredient.food_name });
      }
    }
  }
  return derived;
}

// One opening of the page: the allergens offered and those chosen.
export function openRecipeAllergens(root) {
  const find = within(root);
  let suggestions = [];
  // { id, name, source }: `source` names the ingredient that brought the chip,
  // null for a chip chosen by hand or loaded with the recipe.
  let chips = [];

  return { setAllergenSuggestions, wireAllergenField, rebuildAllergenChips, loadStoredAllergens, clearAllergenChips, allergenIds };

  function setAllergenSuggestions(allergens) {
    suggestions = allergens;
    find("recipeAllergensList").replaceChildren(...allergens.map((allergen) => option(allergen.name, undefined, {
      id: String(allergen.id),
      category: textOrEmpty(allergen.category),
    })));
  }

  function wireAllergenField() {
    find("foodAllergens").addEventListener("change", addChosenAllergen);
  }

  function rebuildAllergenChips(composition, ingredients) {
    const derived = derivedChips(composition, ingredients);
    const chosen = chips.filter((chip) => chip.source === null && !derived.some((other) => other.id === chip.id));
    chips = [...derived, ...chosen];
    drawChips();
    find("allergensSourceInfo").textContent = derived.length
      ? `Allergeni auto-rilevati dagli ingredienti: ${derived.map((chip) => chip.name).join(", ")}`
      : window.t("ownfood-no-allergens-found");
  }

  // An edited recipe starts from the allergens it has stored.
  function loadStoredAllergens(allergens) {
    chips = allergens.map((allergen) => ({ id: allergen.allergen_id, name: allergen.name, source: null }));
  }

  function clearAllergenChips() {
    chips = [];
    drawChips();
    find("allergensSourceInfo").textContent = "";
  }

  function allergenIds() {
    return chips.map((chip) => chip.id);
  }

  function chipElement(chip) {
    const element = document.createElement("span");
    element.className = "allergen-chip";
    const label = document.createElement("span");
    label.textContent = textOrEmpty(chip.name);
    if (chip.source !== null) {
      const source = document.createElement("small");
      source.className = "allergen-source";
      source.textContent = `da: ${textOrEmpty(chip.source)}`;
      label.append(source);
    }
    element.append(label);
    const remove = document.createElement("button");
    remove.type = "button";
    remove.textContent = "x";
    remove.addEventListener("click", () => removeChip(chip));
    element.append(remove);
    return element;
  }

  function drawChips() {
    find("recipe_added_allergens").replaceChildren(...chips.map(chipElement));
  }

  function removeChip(removed) {
    chips = chips.filter((chip) => chip.name !== removed.name);
    drawChips();
    if (removed.source === null) {
      find("foodAllergens").value = "";
      find("foodAllergens").focus();
    }
  }

  function addChosenAllergen() {
    const field = find("foodAllergens");
    const text = field.value.trim();
    if (chips.some((chip) => chip.name === text)) {
      message.loadMessage(window.t("lotsin-allergen-already"), message.bkRed, true, 10000);
      field_alert(field);
      return;
    }
    const allergen = suggestions.find((candidate) => candidate.name === text);
    if (!allergen) return;
    chips.push({ id: allergen.id, name: allergen.name, source: null });
    drawChips();
    field.value = "";
    field.focus();
  }
}
