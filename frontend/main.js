import { askDialog, errorText, frameInvoke } from "./scripts/bridge.js";
import { message } from "./scripts/message.js";
import I18n, { translator } from "./scripts/i18n.js";
import { watchDateFields } from "./scripts/date-fields.js";
import { watchSearchProgress } from "./scripts/search-progress.js";

const i18n = I18n.getInstance();
const PLATFORM_CLASSES = ["windows", "linux", "macos"];

// The settings read at start (rows of key, value, data_type, updated_at).
let configurations = [];
// Only the page requested last may take the content area.
let pageLoadSerial = 0;
// The teardown the page on display handed back from its `init`.
let leavePage = () => {};

window.t = translator(i18n);

window.openPage = (page, tab) => {
  loadPage(page, tab);
};

function navigationButtons() {
  return document.querySelectorAll("#navbar button[data-page]");
}

function clearActiveMenu() {
  for (const icon of document.querySelectorAll("#navbar .active_menu")) icon.classList.remove("active_menu");
}

function markActiveMenu(page) {
  clearActiveMenu();
  for (const button of navigationButtons()) {
    if (button.dataset.page === page) button.querySelector("span")?.classList.add("active_menu");
  }
}

function replacePageStyle(page) {
  document.getElementById("page-style")?.remove();
  const link = document.createElement("link");
  link.id = "page-style";
  link.rel = "stylesheet";
  link.href = `pages/${page}/${page}.css`;
  document.head.appendChild(link);
}

// A page's modules stay loaded as long as the window: an element something of
// theirs still points at would keep the page's whole tree alive, with every
// row it listed. Taken apart node by node, the old tree leaves such a
// reference holding one empty element. It is taken apart in a task of its
// own, once the observers of the document no longer follow the removed nodes
// (taken apart earlier, each removal would be reported to them).
function takeApartLater(elements) {
  setTimeout(() => {
    for (const element of elements) {
      for (const inner of element.querySelectorAll("*")) inner.replaceChildren();
      element.replaceChildren();
    }
  });
}

async function insertPage(page, serial) {
  const response = await fetch(`pages/${page}/${page}.html`);
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  const fragment = await response.text();
  // A page the program lacks is answered with the main document itself.
  if (/^\s*<!DOCTYPE/i.test(fragment)) throw new Error(`no page ${page}`);
  if (serial !== pageLoadSerial) return false;
  // The fragment is the program's own embedded markup, never stored data.
  const app = document.getElementById("app");
  delete app.dataset.openedPage;
  leavePage();
  leavePage = () => {};
  const leftPage = Array.from(app.children);
  // eslint-disable-next-line no-restricted-syntax -- the program's own markup, above
  app.innerHTML = fragment;
  takeApartLater(leftPage);
  message.loadMessage("");
  replacePageStyle(page);
  if (page !== "login") markActiveMenu(page);
  return true;
}

function openDeepLinkTab(tab) {
  const target = Array.from(document.querySelectorAll("[data-divToShow]"))
    .find((element) => element.getAttribute("data-divToShow") === tab);
  if (target && target.classList.contains("tablinks")) target.click();
}

// Each page module is loaded once; every opening starts from a fresh state
// because its `init(root)` builds that state and hands back the teardown
// that ends it. A teardown that arrives after another page was asked for
// runs at once.
async function startPage(page, serial) {
  const module = await import(`/pages/${page}/${page}.js`);
  const teardown = await module.init(document.getElementById("app"));
  if (serial === pageLoadSerial) leavePage = teardown;
  else teardown();
}

async function loadPage(page, tab) {
  const serial = ++pageLoadSerial;
  try {
    if (!(await insertPage(page, serial))) return;
  } catch (error) {
    console.error("Errore nel caricamento pagina:", error);
    message.loadMessage("Impossibile caricare la pagina: " + page, message.bkRed);
    return;
  }
  try {
    await startPage(page, serial);
  } catch (error) {
    console.error("Errore durante init pagina:", page, error);
    return;
  }
  // Marks the page whose start has finished (tests wait for it).
  if (serial === pageLoadSerial) document.getElementById("app").dataset.openedPage = page;
  if (tab && serial === pageLoadSerial) openDeepLinkTab(tab);
}

function applyAppTheme(theme) {
  const applied = theme === "light" ? "light" : "dark";
  document.body.setAttribute("data-theme", applied);
  document.getElementById("themeToggleIcon").textContent = applied === "light" ? "☀️" : "🌙";
  window.dispatchEvent(new CustomEvent("app:theme"));
}

async function toggleAppTheme() {
  const next = document.body.getAttribute("data-theme") === "light" ? "dark" : "light";
  applyAppTheme(next);
  try {
    await frameInvoke("set_configuration", { key: "theme", value: next });
  } catch (error) {
    console.warn("Errore salvataggio tema", error);
  }
}

async function tagPlatform() {
  try {
    const platform = await frameInvoke("get_platform");
    console.log("platform: " + platform);
    document.body.classList.remove(...PLATFORM_CLASSES);
    if (PLATFORM_CLASSES.includes(platform)) document.body.classList.add(platform);
  } catch (error) {
    console.error("get_platform err", error);
  }
}

async function loadTranslations() {
  try {
    await i18n.load();
  } catch (error) {
    console.error("Errore caricamento traduzioni:", error);
  }
}

// `translated` settles once the translations have loaded or failed: pages put
// `window.t` texts into the page as they build it, and before the translations
// arrive those texts would stay bare keys.
async function openStartPage(translated) {
  try {
    configurations = await frameInvoke("get_configurations");
  } catch (error) {
    message.loadMessage("Errore caricamento configurazioni: " + errorText(error), message.bkRed);
    return;
  }
  const themeRow = configurations.find((row) => row.key === "theme");
  applyAppTheme(themeRow ? themeRow.value : "dark");
  await translated;
  watchSearchProgress(document.getElementById("search_progress"));
  await loadPage("login");
}

function showUserPanel(shown) {
  document.getElementById("user_data").style.display = shown ? "block" : "none";
  document.getElementById("userMenuButton").setAttribute("aria-expanded", String(shown));
}

function wireFrame() {
  for (const button of navigationButtons()) {
    button.addEventListener("click", () => {
      clearActiveMenu();
      loadPage(button.dataset.page);
    });
  }
  const userMenuButton = document.getElementById("userMenuButton");
  userMenuButton.addEventListener("click", () => showUserPanel(document.getElementById("user_data").style.display !== "block"));
  document.getElementById("user_data").addEventListener("keydown", (event) => {
    if (event.key !== "Escape") return;
    showUserPanel(false);
    userMenuButton.focus();
  });
  document.getElementById("ud_exit").addEventListener("click", async () => {
    if (await askDialog(window.t("ask-exit-app"), "Quorbel")) await window.shell.process.exit(0);
  });
  document.getElementById("themeToggle").addEventListener("click", toggleAppTheme);
}

document.addEventListener("DOMContentLoaded", () => {
  wireFrame();
  watchDateFields();
  tagPlatform();
  openStartPage(loadTranslations());
});
