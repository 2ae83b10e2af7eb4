// The settings page: company data, users, measures, allergens, issues, the
// database, LAN access and updates, one module a section. This module opens
// the tabs and runs the start sequence, which the owner's first visit cuts
// short to the company-data form.
import { errorText, invoke } from "../../scripts/bridge.js";
import { loadUserDataInNotificationContainer } from "../../scripts/user-panel.js";
import { message, playSound } from "../../scripts/message.js";
import { loadAllergens } from "./allergens.js";
import { openCompanyData } from "./company-data.js";
import { showLastBackup, wireDatabase } from "./database.js";
import { openIssues } from "./issues.js";
import { changeLanguage, loadLanguageSelector } from "./language.js";
import { loadLanSection, refreshLanStatus, wireLanSection } from "./lan-access.js";
import { loadUnits, wireUnits } from "./units.js";
import { wireUpdateSection } from "./updates.js";
import { openUsers } from "./users.js";
import { pageInit } from "../../scripts/page-visit.js";

// The product's web site, which hosts the online guide.
const GUIDE_HOST = "https://quorbel.dalvenor.it";
const GUIDE_PATH = "/guide/guida-quorbel.html";

export const init = pageInit(openSettings);

// One opening of the page: its sections' state, made afresh. The controls are
// wired once per opening; the start sequence (`loadData`) runs again after the
// owner company is saved and only reads data.
function openSettings() {
  const sections = { companyData: openCompanyData(), issues: openIssues(), users: openUsers() };
  manageTabs();
  wireControls(sections);
  showGuideLink("helpGuideLink");
  showGuideLink("lanGuideLink");
  document.getElementById("page_title").textContent = document.getElementById("page_title_hidden").textContent;
  return loadData(sections);
}

function showGuideLink(id) {
  const link = document.getElementById(id);
  link.href = GUIDE_HOST + GUIDE_PATH;
  link.textContent = GUIDE_HOST + GUIDE_PATH;
}

function tabButtons() {
  return Array.from(document.querySelectorAll(".sectionContainer .tab .tablinks"));
}

function sectionOf(button) {
  return document.getElementById(button.getAttribute("data-divToShow"));
}

function manageTabs() {
  for (const button of tabButtons()) button.addEventListener("click", () => openTab(button));
}

function openTab(clicked) {
  for (const button of tabButtons()) {
    sectionOf(button).style.display = "none";
    button.classList.add("inactive");
  }
  clicked.classList.remove("inactive");
  sectionOf(clicked).style.display = "block";
  document.getElementById("page_title").textContent = clicked.textContent.trim();
  const section = clicked.getAttribute("data-divToShow");
  if (section === "systemUsers") document.getElementById("userNickName").focus();
  if (section === "lanAccess") refreshLanStatus();
}

async function loadData(sections) {
  try {
    const user = await invoke("get_logged_user");
    // `undefined` means this build cannot tell yet whether an owner company exists.
    const company = await invoke("get_owner_company_data");
    sections.companyData.showCompanyData(company);
    document.getElementById("companyVAT").focus();
    await loadLanguageSelector();
    const isOwner = user.role === "owner";
    if (isOwner && company === null) {
      showFirstRunForm();
      return;
    }
    if (isOwner) {
      showOwnerForm();
      await sections.users.loadUsersTable();
      await showLastBackup();
    } else {
      tabButtons().find((button) => !button.classList.contains("owner-function"))?.click();
    }
    await Promise.all([loadUnits(), loadAllergens(), sections.issues.loadIssues()]);
    await loadLanSection();
  } catch (error) {
    message.loadMessage(window.t("msg-unexpected-error", { msg: errorText(error) }), message.bkOrange, true, 10000);
  }
}

function wireControls(sections) {
  sections.users.wireUsers();
  document.getElementById("companyLanguage").addEventListener("change", changeLanguage);
  // Once the owner company is saved, the page reads its data again without waiting.
  sections.companyData.wireCompanyData(() => {
    loadData(sections);
  });
  wireUnits();
  sections.issues.wireIssues();
  wireDatabase();
  wireLanSection();
  wireUpdateSection();
}

function showFirstRunForm() {
  const buttons = tabButtons();
  for (const button of buttons) button.style.display = "none";
  buttons[0].style.display = "block";
  buttons[0].click();
  playSound("assets/sounds/welcome.mp3");
  loadUserDataInNotificationContainer();
  message.loadMessage(window.t("configurations-welcome"), message.bkGreen, false, 60000);
}

function showOwnerForm() {
  for (const button of tabButtons()) button.style.display = "block";
  for (const element of document.querySelectorAll("#app .owner-function")) element.style.display = "block";
}
