// The production tab: a plan of several dishes produced at once, the
// production history and the stock of own products.
import { askDialog, invoke } from "../../scripts/bridge.js";
import { message, showError } from "../../scripts/message.js";
import { iconCell, textCell } from "../../scripts/table-cells.js";
import { WindowedList } from "../../scripts/windowed-list.js";
import { loadList } from "./menu-shared.js";
import { formatDate, formatQuantity } from "../../scripts/formats.js";

const CATEGORY_KEYS = { food: "food-kind-food", "semi-food": "food-category-semi" };

function typeText(foodType) {
  return window.t(foodType === "semilavorato" ? "food-category-semi" : "food-kind-food");
}

function quantityWithUnit(quantity, symbol) {
  return `${formatQuantity(quantity)} ${symbol ?? ""}`.trim();
}

function historyRow(batch) {
  const row = document.createElement("tr");
  row.append(textCell(batch.batch_code), textCell(formatDate(batch.production_date)), textCell(batch.food_name),
    textCell(batch.output_lot_number), textCell(quantityWithUnit(batch.output_quantity, batch.um_symbol)),
    textCell(batch.output_expiration_date ? formatDate(batch.output_expiration_date) : "—"));
  return row;
}

function stockRow(product) {
  const row = document.createElement("tr");
  const key = CATEGORY_KEYS[product.food_category];
  const category = key ? window.t(key) : product.food_category ?? "—";
  row.append(textCell(product.food_name), textCell(category),
    textCell(quantityWithUnit(product.total_quantity, product.um_symbol)), textCell(product.lots_count),
    textCell(product.next_expiration ? formatDate(product.next_expiration) : "—"));
  return row;
}

// One opening of the page: the production plan and its history.
export function openProductionTab({ state, own }) {
  // The history grows with every production: it comes a window at a time,
  // newest first; the list is made when the tab is wired.
  let history = null;
  const productionTab = {
    section: "production",
    focus: "gastProdRecipe",
    wire() {
      history = new WindowedList({
        command: "get_production_history",
        container: own("gastProdHistoryBody"),
        footer: own("gastProdHistoryPager"),
        blockOf: (batch) => [historyRow(batch)],
        emptyBlock: () => [],
      });
      own("gastProdAdd").addEventListener("click", addToPlan);
      own("gastProdExecute").addEventListener("click", producePlan);
    },
  };

  return { loadHistory, loadStock, productionTab };

  function drawPlan() {
    own("gastProdPlanBody").replaceChildren(...state.prodPlan.map((entry, index) => {
      const row = document.createElement("tr");
      const remove = iconCell("fa-xmark", {}, { onClick: () => {
        state.prodPlan.splice(index, 1);
        drawPlan();
      } });
      row.append(textCell(entry.recipe_name), textCell(typeText(entry.food_type)), textCell(formatQuantity(entry.quantity)),
        textCell(entry.expiration_date ? formatDate(entry.expiration_date) : "—"), remove);
      return row;
    }));
  }

  function addToPlan() {
    const recipe = state.recipes.find((entry) => String(entry.id) === own("gastProdRecipe").value);
    if (!recipe) {
      showError("menu-choose-dish");
      return;
    }
    const quantity = Number(own("gastProdQty").value);
    if (own("gastProdQty").value === "" || !Number.isFinite(quantity) || quantity <= 0) {
      showError("menu-valid-quantity");
      return;
    }
    state.prodPlan.push({ recipe_id: recipe.id, recipe_name: recipe.name, food_type: own("gastProdType").value, quantity,
      expiration_date: own("gastProdExpiration").value || null });
    own("gastProdQty").value = "";
    own("gastProdExpiration").value = "";
    drawPlan();
  }

  async function producePlan() {
    if (state.prodPlan.length === 0) {
      showError("menu-plan-empty");
      return;
    }
    const question = window.t("menu-ask-produce", { count: state.prodPlan.length });
    if (!(await askDialog(question, window.t("menu-ask-produce-title")))) return;
    let results;
    try {
      results = await invoke("produce_dishes", { items: state.prodPlan.map((entry) => ({ recipe_id: entry.recipe_id,
        quantity: entry.quantity, food_type: entry.food_type, expiration_date: entry.expiration_date, notes: null })) });
    } catch (error) {
      showError("menu-error", error);
      return;
    }
    message.loadMessage(window.t("menu-produced", { count: results.length }), message.bkGreen);
    state.prodPlan = [];
    drawPlan();
    await Promise.all([loadHistory(), loadStock()]);
  }

  function loadHistory() {
    return history.reload();
  }

  function loadStock() {
    return loadList("get_production_warehouse", (products) => own("gastProdStockBody").replaceChildren(...products.map(stockRow)));
  }
}
