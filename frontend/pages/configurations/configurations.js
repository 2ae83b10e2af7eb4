// The settings page: company data, users, measures, allergens, issues, the
// database, LAN access and updates, one module a section. This module opens
// the tabs and runs the start sequence, which the owner's first visit cuts
// short to the company-data form.
import { invoke } from "../../scripts/bridge.js";
import { within } from "../../scripts/dom.js";
import { loadUserDataInNotificationContainer } from "../../scripts/user-panel.js";
import { message, playSound, showUnexpectedError } from "../../scripts/message.js";
import { loadAllergens } from "./allergens.js";
import { openCompanyData } from "./company-data.js";
import { openDatabase } from "./database.js";
import { openIssues } from "./issues.js";
import { changeLanguage, loadLanguageSelector } from "./language.js";
import { openLanAccess } from "./lan-access.js";
import { openUnits } from "./units.js";
import { wireUpdateSection } from "./updates.js";
import { openUsers } from "./users.js";
import { pageInit } from "../../scripts/page-visit.js";

// The product's web site, which hosts the online guide.
const GUIDE_HOST = "https://quorbel.dalvenor.it";
const GUIDE_PATH = "/guide/guida-quorbel.html";

export const init = pageInit(openSettings);

// The frame's own elements, around every page.
const shell = (id) => document.getElementById(id);

// One opening of the page, on the elements under `root`: its sections' state,
// made afresh. The controls are wired once per opening; the start sequence
// (`loadData`) runs again after the owner company is saved and only reads
// data.
function openSettings(root) {
  const field = within(root);
  const sections = {
    companyData: openCompanyData(field),
    issues: openIssues(field),
    users: openUsers(field),
    units: openUnits(field),
    database: openDatabase(field),
    lanAccess: openLanAccess(field),
  };
  const page = { root, field, sections };
  manageTabs(page);
  wireControls(page);
  showGuideLink(field("helpGuideLink"));
  showGuideLink(field("lanGuideLink"));
  shell("page_title").textContent = field("page_title_hidden").textContent;
  return loadData(page);
}

function showGuideLink(link) {
  link.href = GUIDE_HOST + GUIDE_PATH;
  link.textContent = GUIDE_HOST + GUIDE_PATH;
}

function tabButtons(root) {
  return Array.from(root.querySelectorAll(".sectionContainer .tab .tablinks"));
}

function manageTabs(page) {
  for (const button of tabButtons(page.root)) button.addEventListener("click", () => openTab(page, button));
}

function openTab({ root, field, sections }, clicked) {
  const sectionOf = (button) => field(button.getAttribute("data-divToShow"));
  for (const button of tabButtons(root)) {
    sectionOf(button).style.display = "none";
    button.classList.add("inactive");
  }
  clicked.classList.remove("inactive");
  sectionOf(clicked).style.display = "block";
  shell("page_title").textContent = clicked.textContent.trim();
  const section = clicked.getAttribute("data-divToShow");
  if (section === "systemUsers") field("userNickName").focus();
  if (section === "lanAccess") sections.lanAccess.refreshLanStatus();
}

async function loadData({ root, field, sections }) {
  try {
    const user = await invoke("get_logged_user");
    // `undefined` means this build cannot tell yet whether an owner company exists.
    const company = await invoke("get_owner_company_data");
    sections.companyData.showCompanyData(company);
    field("companyVAT").focus();
    await loadLanguageSelector(field);
    const isOwner = user.role === "owner";
    if (isOwner && company === null) {
      showFirstRunForm(root);
      return;
    }
    if (isOwner) {
      showOwnerForm(root);
      await sections.users.loadUsersTable();
      await sections.database.showLastBackup();
    } else {
      tabButtons(root).find((button) => !button.classList.contains("owner-function"))?.click();
    }
    await Promise.all([sections.units.loadUnits(), loadAllergens(field), sections.issues.loadIssues()]);
    await sections.lanAccess.loadLanSection();
  } catch (error) {
    showUnexpectedError(error, 10000);
  }
}

function wireControls(page) {
  const { field, sections } = page;
  sections.users.wireUsers();
  field("companyLanguage").addEventListener("change", changeLanguage);
  // Once the owner company is saved, the page reads its data again without waiting.
  sections.companyData.wireCompanyData(() => {
    loadData(page);
  });
  sections.units.wireUnits();
  sections.issues.wireIssues();
  sections.database.wireDatabase();
  sections.lanAccess.wireLanSection();
  wireUpdateSection(field);
}

function showFirstRunForm(root) {
  const buttons = tabButtons(root);
  for (const button of buttons) button.style.display = "none";
  buttons[0].style.display = "block";
  buttons[0].click();
  playSound("assets/sounds/welcome.mp3");
  loadUserDataInNotificationContainer();
  message.loadMessage(window.t("configurations-welcome"), message.bkGreen, false, 60000);
}

function showOwnerForm(root) {
  for (const button of tabButtons(root)) button.style.display = "block";
  for (const element of root.querySelectorAll(".owner-function")) element.style.display = "block";
}
