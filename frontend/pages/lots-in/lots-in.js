// The receiving page. Only its food-list tab is built so far; the page loads
// the lists that tab shares with the receiving tabs.
import { FoodList } from "./food-list.js";

const foodList = new FoodList(() => loadData());

async function loadLists() {
  const [foods, units, allergens, producers, companies, ownerCompany] = await Promise.all([
    invoke("get_foods"),
    invoke("get_units_of_measure"),
    invoke("get_allergens"),
    invoke("get_companies_by_type", { companyType: "manufacturer" }),
    invoke("get_companies"),
    invoke("get_owner_company_data"),
  ]);
  return { foods, units, allergens, producers, companies, ownerCompany };
}

async function loadData() {
  try {
    foodList.show(await loadLists());
  } catch (error) {
    message.loadMessage(window.t("msg-unexpected-error", { msg: errorText(error) }), message.bkOrange, true, 10000);
  }
}

export async function init() {
  document.getElementById("page_title").textContent = document.getElementById("page_title_hidden").textContent;
  foodList.wire();
  const tab = document.getElementById("defaultOpen");
  tab.addEventListener("click", () => {
    document.getElementById("listFoodIN").style.display = "block";
    tab.classList.remove("inactive");
    document.getElementById("foodsInSearch").focus();
  });
  tab.click();
  await loadData();
}
