// The documents page: the register of document categories and the archive of
// documents, one module a tab. A document keeps the path of the file the
// user picked; nothing is copied.
import { invoke } from "../../scripts/bridge.js";
import { wireTabs } from "../../scripts/page-tabs.js";
import { openArchive } from "./archive.js";
import { openCategories } from "./categories.js";
import { newDocumentsState } from "./documents-shared.js";
import { pageInit } from "../../scripts/page-visit.js";

export const init = pageInit(async () => {
  const state = newDocumentsState();
  const categories = openCategories({ state });
  const archive = openArchive({ state });
  state.logged_user = await invoke("get_logged_user");
  wireControls([categories.categoriesTab, archive.archiveTab]);
  // A list that fails to load leaves the others to fill and the heading as it was.
  const results = await Promise.allSettled([categories.loadCategories(), archive.startDocumentList()]);
  const failed = results.filter((result) => result.status === "rejected");
  if (failed.length === 0) document.getElementById("page_title").textContent = document.getElementById("page_title_hidden").textContent;
  for (const failure of failed) console.error("Errore caricamento documenti:", failure.reason);
});

function wireControls(tabs) {
  wireTabs(tabs);
  for (const tab of tabs) tab.wire();
}
