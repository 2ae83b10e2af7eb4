// The documents page: the register of document categories and the archive of
// documents, one module a tab. A document keeps the path of the file the
// user picked; nothing is copied.
import { invoke } from "../../scripts/bridge.js";
import { wireTabs } from "../../scripts/page-tabs.js";
import { archiveTab, startDocumentList } from "./archive.js";
import { categoriesTab, loadCategories } from "./categories.js";
import { resetState, state } from "./documents-shared.js";

const TABS = [categoriesTab, archiveTab];

export async function init() {
  resetState();
  state.logged_user = await invoke("get_logged_user");
  wireControls();
  // A list that fails to load leaves the others to fill and the heading as it was.
  const results = await Promise.allSettled([loadCategories(), startDocumentList()]);
  const failed = results.filter((result) => result.status === "rejected");
  if (failed.length === 0) document.getElementById("page_title").textContent = document.getElementById("page_title_hidden").textContent;
  for (const failure of failed) console.error("Errore caricamento documenti:", failure.reason);
}

function wireControls() {
  wireTabs(TABS);
  for (const tab of TABS) tab.wire();
}
