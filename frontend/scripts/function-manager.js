// Shows or hides the elements bound to a business category of the owner
// company. Elements of no category class are never touched, and none is kept
// once shown or hidden.
// The owner company read by `init` serves the pages opened after it (only the
// home and configurations pages read it).
import { invoke } from "./bridge.js";

function createFunctionManager() {
  return {
    company: null,

    async init() {
      this.company = await invoke("get_owner_company_data");
    },

    // The fields of the page whose fragment `root` holds.
    loadFields(root = document) {
      this.applyCategory(root, "");
    },

    // The frame's navigation bar.
    loadMenu() {
      this.applyCategory(document, "-menu");
    },

    applyCategory(root, suffix) {
      const categories = { 1: "ice", 2: "oven", 3: "catering" };
      const bound = Object.fromEntries(Object.values(categories).map((name) =>
        [name, Array.from(root.getElementsByClassName(name + suffix))]));
      for (const elements of Object.values(bound)) {
        for (const element of elements) element.style.display = "none";
      }
      const shown = categories[this.company ? this.company.company_category : ""];
      if (!shown) return;
      for (const element of bound[shown]) element.style.display = "block";
    },
  };
}

export const FunctionManager = createFunctionManager();
