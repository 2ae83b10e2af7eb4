// Shows or hides the elements bound to a business category of the owner
// company. Elements of no category class are never touched.
// The owner company read by `init` serves the pages opened after it (only the
// home and configurations pages read it).
import { invoke } from "./bridge.js";

function createFunctionManager() {
  return {
    company: null,
    ice: [],
    oven: [],
    catering: [],

    async init() {
      this.company = await invoke("get_owner_company_data");
    },

    loadFields() {
      this.applyCategory("");
    },

    loadMenu() {
      this.applyCategory("-menu");
    },

    applyCategory(suffix) {
      const categories = { 1: "ice", 2: "oven", 3: "catering" };
      for (const name of Object.values(categories)) {
        this[name] = Array.from(document.getElementsByClassName(name + suffix));
        for (const element of this[name]) element.style.display = "none";
      }
      const shown = categories[this.company ? this.company.company_category : ""];
      if (!shown) return;
      for (const element of this[shown]) element.style.display = "block";
    },
  };
}

export const FunctionManager = createFunctionManager();
