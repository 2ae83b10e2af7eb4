// Shows or hides the elements bound to a business category of the owner
// company. Elements of no category class are never touched.
// The owner company read by `init` serves the pages opened after it (only the
// home and configurations pages read it), so every copy of this module the
// page loader makes shares one instance on the window.
import { invoke } from "./bridge.js";

const SHARED_INSTANCE = Symbol.for("quorbel.function-manager");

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

export const FunctionManager = (window[SHARED_INSTANCE] ??= createFunctionManager());
