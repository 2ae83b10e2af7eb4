// The recipe list: each recipe with its components and allergens, opened in
// the form for editing, or deleted.
import { within } from "../../scripts/dom.js";
import { askDialog, invoke } from "../../scripts/bridge.js";
import { filterTable } from "../../scripts/table-filter.js";
import { message, showError } from "../../scripts/message.js";
import { iconCell, textCell, textOrEmpty, wholeRow } from "../../scripts/table-cells.js";
import { printPage } from "../../scripts/print-page.js";

// Quantities as stored, unformatted: "Farina [500g]".
function componentsText(recipe) {
  return recipe.components
    .map((component) => `${textOrEmpty(component.food_name)} [${component.quantity}${textOrEmpty(component.um_symbol)}]`)
    .join("\n");
}

const RECIPE_COLUMNS = 7;

// One opening of the page: the recipe list.
export function openRecipeList(root, { editRecipe }) {
  const find = within(root);
  let onDeleted = async () => {};
  const recipeListTab = {
    section: "recipesList",
    focus: "recipesSearch",
    wire(reload) {
      onDeleted = reload;
      find("recipesSearch").addEventListener("input", () => filterTable(find("recipesSearch"), find("recipesTableBody")));
      find("recipesPrint").addEventListener("click", () => printPage({ footer: window.t("print-footer-recipes") }));
    },
  };

  return { recipeListTab, setRecipeList };

  function recipeRow(recipe) {
    const allergens = textCell("");
    const small = document.createElement("small");
    small.textContent = recipe.allergens.map((allergen) => allergen.name).join(", ");
    allergens.append(small);
    const row = document.createElement("tr");
    row.append(textCell(recipe.name), textCell(recipe.gtin), textCell(recipe.um_symbol),
      textCell(componentsText(recipe), "components-cell"), allergens,
      iconCell("fa-edit", {}, { onClick: () => editRecipe(recipe) }),
      iconCell("fa-trash", {}, { onClick: () => deleteRecipe(recipe) }));
    return row;
  }

  function setRecipeList(recipes) {
    if (recipes.length === 0) {
      find("recipesTableBody").replaceChildren(wholeRow(window.t("ownfood-recipes-empty", { tab: window.t("nuova-ricetta") }),
        RECIPE_COLUMNS));
      return;
    }
    find("recipesTableBody").replaceChildren(...recipes.map(recipeRow));
    filterTable(find("recipesSearch"), find("recipesTableBody"));
  }

  async function deleteRecipe(recipe) {
    const question = window.t("ownfood-ask-delete-recipe", { name: recipe.name });
    if (!(await askDialog(question, "Quorbel"))) return;
    try {
      const done = await invoke("delete_recipe", { recipeId: recipe.id });
      message.loadMessage(done, message.bkGreen, true, 3000);
      await onDeleted();
    } catch (error) {
      showError("ownfood-delete-recipe-error", error);
    }
  }
}
