// The dishes tab: the foods' purchase prices, read in windows with the search
// in the back end, and what every recipe costs and earns as a dish.
import { invoke } from "../../scripts/bridge.js";
import { message, showError } from "../../scripts/message.js";
import { textCell } from "../../scripts/table-cells.js";
import { WindowedList } from "../../scripts/windowed-list.js";
import { loadInto, money, priceOf } from "./menu-shared.js";

function marginCell(margin) {
  const cell = textCell(money(margin));
  cell.style.color = typeof margin === "number" && margin < 0 ? "#e15759" : "#ddd";
  return cell;
}

function dishRow(dish) {
  const row = document.createElement("tr");
  row.append(textCell(dish.name), textCell(dish.menu_category_name ?? "—"), textCell(dish.technique_name ?? "—"),
    textCell(dish.servings ?? "—"), textCell(money(dish.dish_cost)), textCell(money(dish.cost_per_serv)),
    textCell(money(dish.final_price)), marginCell(dish.margin));
  return row;
}

// One opening of the page: the dishes and their ingredients' prices.
export function openDishesTab({ state, own }) {
  // The foods with their prices, made when the tab is wired.
  let prices = null;
  const dishesTab = {
    section: "dishes",
    wire() {
      prices = new WindowedList({
        command: "get_foods",
        filters: () => ({ prices: true }),
        container: own("gastIngredientPricesBody"),
        footer: own("gastIngredientPricesPager"),
        searchInput: own("gastIngredientPricesSearch"),
        blockOf: (food) => [priceRow(food)],
        emptyBlock: () => [],
      });
      own("gastNewRecipeBtn").addEventListener("click", () => window.openPage("own-foods", "newRecipeForm"));
    },
  };

  return { loadDishes, loadIngredientPrices, dishesTab };

  function loadDishes() {
    return loadInto(state, "dishes", "get_dishes_with_cost", () => own("gastDishesBody").replaceChildren(...state.dishes.map(dishRow)));
  }

  async function savePrice(food, input) {
    try {
      await invoke("update_food_purchase_price", { foodId: food.id, purchasePrice: priceOf(input.value) });
    } catch (error) {
      showError("menu-error", error);
      return;
    }
    message.loadMessage(window.t("menu-price-updated"), message.bkGreen);
    await loadDishes();
  }

  function priceRow(food) {
    const row = document.createElement("tr");
    const input = document.createElement("input");
    input.type = "text";
    input.setAttribute("aria-label", window.t("menu-purchase-price-of", { name: food.name }));
    input.value = food.purchase_price === null || food.purchase_price === undefined ? "" : String(food.purchase_price);
    const field = document.createElement("td");
    field.append(input);
    const save = document.createElement("button");
    save.type = "button";
    save.textContent = window.t("checks-check-save");
    save.addEventListener("click", () => savePrice(food, input));
    const button = document.createElement("td");
    button.append(save);
    row.append(textCell(food.name), field, button);
    return row;
  }

  function loadIngredientPrices() {
    return prices.reload();
  }
}
