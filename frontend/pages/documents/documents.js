// The documents page: the register of document categories and the archive of
// documents, one module a tab. A document keeps the path of the file the
// user picked; nothing is copied.
import { invoke } from "../../scripts/bridge.js";
import { formOn } from "../../scripts/asset-forms.js";
import { HEADING_FROM_TAB, wireTabs } from "../../scripts/page-tabs.js";
import { openArchive } from "./archive.js";
import { openCategories } from "./categories.js";
import { newDocumentsState } from "./documents-shared.js";
import { pageInit } from "../../scripts/page-visit.js";

export const init = pageInit(async (root) => {
  const state = newDocumentsState();
  const form = formOn(root);
  const categories = openCategories({ state, form });
  const archive = openArchive({ state, form, root });
  state.logged_user = await invoke("get_logged_user");
  wireControls(root, [categories.categoriesTab, archive.archiveTab]);
  // A list that fails to load leaves the others to fill and the heading as it was.
  const results = await Promise.allSettled([categories.loadCategories(), archive.startDocumentList()]);
  const failed = results.filter((result) => result.status === "rejected");
  if (failed.length === 0) document.getElementById("page_title").textContent = form.own("page_title_hidden").textContent;
  for (const failure of failed) console.error("Errore caricamento documenti:", failure.reason);
});

function wireControls(root, tabs) {
  wireTabs(tabs, HEADING_FROM_TAB, root);
  for (const tab of tabs) tab.wire();
}
