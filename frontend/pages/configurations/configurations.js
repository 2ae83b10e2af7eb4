import I18n from "../../scripts/i18n.js";
import { loadAllergens } from "./allergens.js";
import { showCompanyData, wireCompanyData } from "./company-data.js";
import { loadIssues, wireIssues } from "./issues.js";
import { loadUnits, wireUnits } from "./units.js";

// The product's web site, which hosts the online guide.
const GUIDE_HOST = "https://quorbel.dalvenor.it";
const GUIDE_PATH = "/guide/guida-quorbel.html";

const LANGUAGE_LABELS = { it: "Italiano", en: "English", de: "Deutsch", fr: "Français", es: "Español" };
const USERS_TITLE_KEY = "configurations-title-users";
const UPDATE_COLORS = { ok: "var(--ck-ok, #2e7d32)", info: "var(--ck-info, #1565c0)", error: "var(--ck-red, #c62828)" };
const RELAUNCH_DELAY_MS = 1500;

// Active users as last read; also the source of the duplicate nick check.
let users = [];
// 0 while the form describes a new user, else the id of the user being edited.
let editUserId = 0;
// A visit wires its controls once, however often the start sequence runs.
let controlsWired = false;
// The event listeners of the last visit, by event name; a new visit replaces them.
const visitListeners = new Map();

export function init() {
  controlsWired = false;
  editUserId = 0;
  manageTabs();
  showGuideLink("helpGuideLink");
  showGuideLink("lanGuideLink");
  document.getElementById("page_title").textContent = document.getElementById("page_title_hidden").textContent;
  loadData();
}

function showGuideLink(id) {
  const link = document.getElementById(id);
  link.href = GUIDE_HOST + GUIDE_PATH;
  link.textContent = GUIDE_HOST + GUIDE_PATH;
}

// A listener the page cannot get only leaves its section without live updates.
async function listenDuringVisit(eventName, handler) {
  visitListeners.get(eventName)?.().catch(() => {});
  visitListeners.delete(eventName);
  if (!window.shell?.event) return;
  try {
    visitListeners.set(eventName, await window.shell.event.listen(eventName, handler));
  } catch (error) {
    console.error(`${eventName} listen err`, error);
  }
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
  if (clicked.getAttribute("data-divToShow") === "systemUsers") document.getElementById("userNickName").focus();
}

async function loadData() {
  try {
    const user = await invoke("get_logged_user");
    // `undefined` means this build cannot tell yet whether an owner company exists.
    const company = await invoke("get_owner_company_data");
    showCompanyData(company);
    wireControls();
    document.getElementById("companyVAT").focus();
    await loadLanguageSelector();
    const isOwner = user.role === "owner";
    if (isOwner && company === null) {
      showFirstRunForm();
      return;
    }
    if (isOwner) {
      showOwnerForm();
      await loadUsersTable();
      await loadConfigurations();
    } else {
      tabButtons().find((button) => !button.classList.contains("owner-function"))?.click();
    }
    await Promise.all([loadUnits(), loadAllergens(), loadIssues()]);
    await initLanSection();
    await initUpdateSection();
  } catch (error) {
    message.loadMessage(window.t("msg-unexpected-error", { msg: errorText(error) }), message.bkOrange, true, 10000);
  }
}

function wireControls() {
  if (controlsWired) return;
  controlsWired = true;
  document.getElementById("userAddButton").addEventListener("click", saveUser);
  document.getElementById("userCancelButton").addEventListener("click", cancelUserEdit);
  document.getElementById("usersTableBody").addEventListener("click", onUsersTableClick);
  document.getElementById("companyLanguage").addEventListener("change", changeLanguage);
  // Once the owner company is saved, the page reads its data again without waiting.
  wireCompanyData(() => {
    loadData();
  });
  wireUnits();
  wireIssues();
  document.getElementById("dbBackupPathButton").addEventListener("click", chooseBackupFolder);
  document.getElementById("dbBackupButton").addEventListener("click", backupDatabase);
  document.getElementById("dbRestorePathButton").addEventListener("click", chooseRestoreFile);
  document.getElementById("dbRestoreButton").addEventListener("click", restoreDatabase);
}

function showFirstRunForm() {
  const buttons = tabButtons();
  for (const button of buttons) button.style.display = "none";
  buttons[0].style.display = "block";
  buttons[0].click();
  document.getElementById("message").style.marginLeft = "0";
  playSound("assets/sounds/welcome.mp3");
  loadUserDataInNotificationContainer();
  message.loadMessage(window.t("configurations-welcome"), message.bkGreen, false, 60000);
}

function showOwnerForm() {
  for (const button of tabButtons()) button.style.display = "block";
  for (const element of document.querySelectorAll("#app .owner-function")) element.style.display = "block";
}

// ---- Desktop language ----

async function loadLanguageSelector() {
  let codes;
  let current;
  try {
    codes = await I18n.getAvailableLocales();
  } catch (error) {
    console.error("get_available_locales err", error);
    return;
  }
  try {
    current = await I18n.getLocale();
  } catch (error) {
    console.error("get_locale err", error);
    return;
  }
  const select = document.getElementById("companyLanguage");
  select.replaceChildren(...codes.map((code) => new Option(LANGUAGE_LABELS[code] ?? code.toUpperCase(), code)));
  if (codes.includes(current)) select.value = current;
}

async function changeLanguage(event) {
  try {
    await I18n.setLocale(event.target.value);
    await I18n.getInstance().load();
    window.openPage("configurations");
  } catch (error) {
    console.error("cambio lingua err", error);
    message.loadMessage(window.t("msg-unexpected-error", { msg: errorText(error) }), message.bkRed, true, 10000);
  }
}

// ---- System users ----

const USER_FIELDS = ["userNickName", "userName", "userSurname", "userRole", "userEmail", "userPhone",
  "userPassword1", "userPassword2"];

function field(id) {
  return document.getElementById(id);
}

function fieldValue(id) {
  return field(id).value.trim();
}

function textOrEmpty(value) {
  return value === null || value === undefined ? "" : String(value);
}

// `data` becomes the cell's data attributes, which the table's click handler reads.
function iconCell(action, iconClass, tooltip, data) {
  const cell = document.createElement("td");
  cell.className = "icon-cell not-print";
  cell.dataset.action = action;
  Object.assign(cell.dataset, data);
  const icon = document.createElement("span");
  icon.className = `fontAwesome ${iconClass}`;
  icon.title = tooltip;
  cell.append(icon);
  return cell;
}

function userRow(user) {
  const row = document.createElement("tr");
  const values = [user.id, user.last_name, user.first_name, user.nick_name, user.role, user.email, user.phone,
    user.last_login_at];
  values.forEach((value, index) => {
    const cell = document.createElement("td");
    if (index === 0) cell.className = "users-id";
    cell.textContent = textOrEmpty(value);
    row.append(cell);
  });
  const data = { id: String(user.id), name: textOrEmpty(user.first_name) };
  row.append(iconCell("remove", "fa-trash", "DELETE", data), iconCell("edit", "fa-edit", "EDIT", data));
  return row;
}

async function loadUsersTable() {
  try {
    users = await invoke("get_users");
  } catch (error) {
    console.error("get_users err", error);
    return;
  }
  document.getElementById("usersTableBody").replaceChildren(...users.map(userRow));
}

function onUsersTableClick(event) {
  const cell = event.target.closest("td[data-action]");
  if (!cell) return;
  const user = users.find((candidate) => Number(candidate.id) === Number(cell.dataset.id));
  if (!user) return;
  if (cell.dataset.action === "edit") editUser(user);
  else removeUser(user);
}

function editUser(user) {
  editUserId = user.id;
  field("userNickName").value = textOrEmpty(user.nick_name);
  field("userName").value = textOrEmpty(user.first_name);
  field("userSurname").value = textOrEmpty(user.last_name);
  field("userRole").value = textOrEmpty(user.role);
  field("userEmail").value = textOrEmpty(user.email);
  field("userPhone").value = textOrEmpty(user.phone);
  field("userPassword1").value = "";
  field("userPassword2").value = "";
  field("userNickName").disabled = true;
  field("userRole").disabled = user.role === "owner";
  field("userCancelButton").style.display = "inline-block";
  field("userName").focus();
}

function clearUserFields() {
  editUserId = 0;
  for (const id of USER_FIELDS) field(id).value = "";
  field("userNickName").disabled = false;
  field("userRole").disabled = false;
  field("userCancelButton").style.display = "none";
  field("userNickName").focus();
}

// Clearing the form also hides the cancel button.
function cancelUserEdit() {
  clearUserFields();
}

// The first failing rule, as [message key, fields to mark], or null.
function firstUserDataFailure() {
  const isNew = editUserId === 0;
  const nick = fieldValue("userNickName");
  const role = fieldValue("userRole");
  const checks = [
    [() => nick.length < 3, "configurations-nick-invalid", ["userNickName"]],
    [() => isNew && users.some((user) => textOrEmpty(user.nick_name).toUpperCase() === nick.toUpperCase()),
      "configurations-nick-used", ["userNickName"]],
    [() => fieldValue("userName").length < 3, "configurations-name-invalid", ["userName"]],
    [() => fieldValue("userSurname").length < 3, "configurations-surname-invalid", ["userSurname"]],
    [() => role.length < 3, "configurations-role-invalid", ["userRole"]],
    [() => isNew && role.toUpperCase() === "OWNER", "configurations-single-owner", ["userRole"]],
    [() => isNew && fieldValue("userPassword1").length < 8, "configurations-password-min", ["userPassword1"]],
    [() => fieldValue("userPassword1") !== fieldValue("userPassword2"), "configurations-password-mismatch",
      ["userPassword1", "userPassword2"]],
  ];
  const failed = checks.find(([fails]) => fails());
  return failed ? { key: failed[1], fields: failed[2] } : null;
}

function checkUserData() {
  const failure = firstUserDataFailure();
  if (!failure) return true;
  message.loadMessage(window.t(failure.key), message.bkRed);
  for (const id of failure.fields) field_alert(field(id));
  field(failure.fields[0]).focus();
  return false;
}

function userFromForm() {
  return {
    id: editUserId,
    nick_name: fieldValue("userNickName"),
    first_name: fieldValue("userName"),
    last_name: fieldValue("userSurname"),
    role: fieldValue("userRole"),
    email: fieldValue("userEmail"),
    phone: fieldValue("userPhone"),
    active: 1,
  };
}

async function saveUser() {
  if (!checkUserData()) return;
  if (!(await askDialog(window.t("configurations-save-confirm"), window.t(USERS_TITLE_KEY)))) return;
  const user = userFromForm();
  const password = fieldValue("userPassword1");
  try {
    const answer = editUserId === 0
      ? await invoke("insert_user", {
        user: { ...user, password_hash: password, last_login_at: "", failed_login_attempts: 0, created_at: "" },
      })
      : await invoke("update_user_data", { user: { ...user, new_password: password } });
    message.loadMessage(answer, message.bkGreen);
    cancelUserEdit();
    await loadUsersTable();
  } catch (error) {
    console.error("Errore salvataggio utente:", error);
    message.loadMessage(window.t("msg-unexpected-error-plain"), message.bkRed);
  }
}

// There is no delete: a removed user is deactivated, keeping the rows that name it.
async function removeUser(user) {
  if (user.role === "owner") {
    message.loadMessage(window.t("configurations-cannot-remove-user"), message.bkOrange);
    return;
  }
  const question = window.t("configurations-delete-user-confirm", { name: textOrEmpty(user.first_name) });
  if (!(await askDialog(question, window.t(USERS_TITLE_KEY)))) return;
  try {
    await invoke("update_user_data", {
      user: {
        id: user.id,
        first_name: user.first_name,
        last_name: user.last_name,
        role: user.role,
        email: user.email,
        phone: user.phone,
        active: 0,
        new_password: "",
      },
    });
    message.loadMessage(window.t("configurations-user-removed"), message.bkGreen);
    cancelUserEdit();
    await loadUsersTable();
  } catch (error) {
    message.loadMessage(window.t("msg-error", { msg: errorText(error) }), message.bkRed);
  }
}

// ---- Database backup and restore ----

function wait(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function showError(key, error, shownMs = 5000) {
  message.loadMessage(window.t(key, { msg: errorText(error) }), message.bkRed, true, shownMs);
}

// Shows the date and place of the last backup, as far as they are recorded.
async function loadConfigurations() {
  let rows;
  try {
    rows = await invoke("get_configurations");
  } catch (error) {
    showError("configurations-load-error", error);
    return;
  }
  const stored = (key) => rows.find((row) => row.key === key)?.value;
  const date = stored("last_db_backup_date");
  if (date !== undefined) field("last_db_backup_date_value").textContent = dateFromYMDToDMY(date);
  const path = stored("last_db_backup_path");
  if (path !== undefined) field("last_db_backup_path_value").textContent = path;
}

async function chooseBackupFolder() {
  try {
    const folder = await window.shell.dialog.open({ title: "Seleziona cartella per il backup", directory: true, multiple: false });
    if (folder) field("dbBackupPath").value = folder;
  } catch (error) {
    showError("configurations-dir-select-error", error);
  }
}

// The back end writes a snapshot of the open database under the backup name
// and answers its path.
async function backupDatabase() {
  const folder = fieldValue("dbBackupPath");
  if (!folder) {
    message.loadMessage(window.t("configurations-backup-dir-hint"), message.bkRed);
    return;
  }
  try {
    const target = await invoke("backup_database", { folder });
    message.loadMessage(window.t("configurations-backup-done", { path: target }), message.bkGreen, true, 15000);
    await invoke("set_configuration", { key: "last_db_backup_date", value: new Date().toISOString() });
    await invoke("set_configuration", { key: "last_db_backup_path", value: target });
  } catch (error) {
    showError("configurations-backup-error", error, 20000);
    return;
  }
  await loadConfigurations();
}

async function chooseRestoreFile() {
  try {
    const file = await window.shell.dialog.open({
      title: "Seleziona file database da ripristinare",
      directory: false,
      multiple: false,
      filters: [{ name: "Database SQLite", extensions: ["db"] }],
    });
    if (file) field("dbRestorePath").value = file;
  } catch (error) {
    showError("configurations-file-select-error", error);
  }
}

function confirmRestore() {
  return window.shell.dialog.ask(window.t("configurations-restore-irreversible-warning"), {
    title: window.t("configurations-restore-title"),
    kind: "warning",
    okLabel: window.t("configurations-restore-ok"),
    cancelLabel: window.t("configurations-restore-cancel"),
  });
}

function showRestoreProgress() {
  const bar = document.createElement("div");
  bar.className = "progress";
  field("database").append(bar);
}

// Leaves only the message on screen until the program ends.
function hidePageForExit() {
  document.getElementById("app").style.display = "none";
  document.getElementById("navbar").style.display = "none";
  document.getElementById("message").style.marginLeft = "1px";
}

// The file is checked whole before anything is closed; the back end then
// puts it in place of the database without a moment with no database file.
async function restoreDatabase() {
  const path = fieldValue("dbRestorePath");
  if (!path) {
    message.loadMessage(window.t("configurations-restore-file-hint"), message.bkRed);
    return;
  }
  try {
    await invoke("check_database_file", { path });
  } catch (error) {
    showError("configurations-file-validate-error", error);
    return;
  }
  try {
    if (!(await confirmRestore())) {
      message.loadMessage(window.t("configurations-restore-cancelled"), message.bkOrange);
      return;
    }
    showRestoreProgress();
    await invoke("close_db_pool");
    await wait(1000);
    await invoke("restore_database", { path });
    message.loadMessage(window.t("configurations-restore-done"), message.bkGreen);
    hidePageForExit();
    await wait(6000);
    await window.shell.process.exit(0);
  } catch (error) {
    showError("configurations-restore-error", error);
  }
}

// ---- LAN access ----

const LAN_DEFAULT_DAYS = 30;
const LAN_MESSAGE_MS = 10000;
const SVG_NS = "http://www.w3.org/2000/svg";

async function initLanSection() {
  await loadLanTokenUsers();
  await loadLanAutostart();
  field("lanStartButton").addEventListener("click", () => runLanServerCommand("lan_server_start", "configurations-server-start-error"));
  field("lanStopButton").addEventListener("click", () => runLanServerCommand("lan_server_stop", "configurations-server-stop-error"));
  field("lanAutostart").addEventListener("change", saveLanAutostart);
  field("lanTokenCreateButton").addEventListener("click", createLanToken);
  field("lanTokensTableBody").addEventListener("click", onLanTokensTableClick);
  await listenDuringVisit("lan:status-changed", refreshLanStatus);
  await refreshLanStatus();
  await loadLanTokens();
}

function lanUserLabel(user) {
  return `${textOrEmpty(user.first_name)} ${textOrEmpty(user.last_name)} (${textOrEmpty(user.role)})`;
}

async function loadLanTokenUsers() {
  try {
    const list = await invoke("get_users");
    field("lanTokenUser").replaceChildren(...list.map((user) => new Option(lanUserLabel(user), String(user.id))));
  } catch (error) {
    console.error("get_users err", error);
  }
}

async function loadLanAutostart() {
  try {
    const rows = await invoke("get_configurations");
    field("lanAutostart").checked = rows.some((row) => row.key === "lan_server_autostart" && row.value === "1");
  } catch (error) {
    console.error("get_configurations err", error);
  }
}

async function saveLanAutostart(event) {
  try {
    await invoke("set_configuration", { key: "lan_server_autostart", value: event.target.checked ? "1" : "0" });
  } catch (error) {
    console.error("set_configuration err", error);
  }
}

// What the status block shows for a status: "off", { running: { url } } or { error: { message } }.
function lanStatusView(status) {
  if (status?.running) return { badge: "ATTIVO", className: "lan-running", url: textOrEmpty(status.running.url), running: true };
  if (status?.error) return { badge: "ERRORE", className: "lan-error", url: textOrEmpty(status.error.message), running: false };
  return { badge: "SPENTO", className: "lan-off", url: "", running: false };
}

async function refreshLanStatus() {
  let status;
  try {
    status = await invoke("lan_server_status");
  } catch (error) {
    console.error("lan_server_status err", error);
    return;
  }
  const view = lanStatusView(status);
  const badge = field("lanStatusBadge");
  if (!badge) return;
  badge.textContent = view.badge;
  badge.className = `lan-badge ${view.className}`;
  field("lanUrl").textContent = view.url;
  field("lanStartButton").style.display = view.running ? "none" : "inline-block";
  field("lanStopButton").style.display = view.running ? "inline-block" : "none";
}

async function runLanServerCommand(command, errorKey) {
  try {
    await invoke(command);
  } catch (error) {
    showError(errorKey, error, LAN_MESSAGE_MS);
  }
  await refreshLanStatus();
}

function lanTokenRequest() {
  const days = Number(field("lanTokenDays").value);
  return {
    userId: Number(field("lanTokenUser").value),
    name: fieldValue("lanTokenName") || null,
    daysValid: days || LAN_DEFAULT_DAYS,
  };
}

// The token travels in the fragment, which a browser never sends to the server.
function lanTokenLink(serverUrl, token) {
  return `${serverUrl}/#access_token=${token}`;
}

// The document comes from our own command; it is still parsed as SVG and
// imported as elements, never put in as markup, and anything else is refused.
function svgElement(markup) {
  const parsed = new DOMParser().parseFromString(markup, "image/svg+xml");
  const root = parsed.documentElement;
  if (root.namespaceURI !== SVG_NS || root.localName !== "svg" || parsed.getElementsByTagName("parsererror").length > 0) {
    throw new Error("QR code non valido");
  }
  return document.importNode(root, true);
}

function showNewLanToken(link) {
  field("lanNewTokenUrl").textContent = link;
  field("lanQr").replaceChildren();
  field("lanNewTokenBox").style.display = "block";
}

async function createLanToken() {
  const request = lanTokenRequest();
  let created = false;
  try {
    const status = await invoke("lan_server_status");
    if (!status?.running) {
      message.loadMessage(window.t("configurations-lan-need-server"), message.bkOrange, true, LAN_MESSAGE_MS);
      return;
    }
    const answer = await invoke("lan_access_token_create", request);
    created = true;
    const link = lanTokenLink(status.running.url, answer.token);
    showNewLanToken(link);
    field("lanQr").replaceChildren(svgElement(await invoke("lan_qr", { url: link })));
  } catch (error) {
    showError("configurations-token-gen-error", error, LAN_MESSAGE_MS);
  }
  if (created) await loadLanTokens();
}

function lanTokenRow(token) {
  const row = document.createElement("tr");
  for (const value of [token.user_name, token.name, token.created_at, token.expires_at ?? "Mai"]) {
    const cell = document.createElement("td");
    cell.textContent = textOrEmpty(value);
    row.append(cell);
  }
  const state = document.createElement("td");
  state.className = token.active ? "lan-active" : "lan-revoked";
  state.textContent = token.active ? "ATTIVO" : "REVOCATO";
  row.append(state, iconCell("revoke", "fa-trash", "REVOKE", { id: String(token.id) }));
  return row;
}

async function loadLanTokens() {
  let tokens;
  try {
    tokens = await invoke("lan_access_tokens_list");
  } catch (error) {
    console.error("lan_access_tokens_list err", error);
    return;
  }
  field("lanTokensTableBody").replaceChildren(...tokens.map(lanTokenRow));
}

async function onLanTokensTableClick(event) {
  const cell = event.target.closest("td[data-action=revoke]");
  if (!cell) return;
  if (!(await askDialog(window.t("configurations-token-revoke-confirm"), window.t("lan-access-title")))) return;
  try {
    await invoke("lan_access_token_revoke", { id: Number(cell.dataset.id) });
  } catch (error) {
    showError("configurations-token-revoke-error", error);
  }
  await loadLanTokens();
}

// ---- Update ----

const UPDATE_ELEMENT_IDS = {
  button: "updateCheckButton",
  status: "updateStatus",
  text: "updateStatusText",
  row: "updateProgressRow",
  bar: "updateProgress",
};

function updateElements() {
  const elements = Object.fromEntries(Object.entries(UPDATE_ELEMENT_IDS).map(([name, id]) => [name, field(id)]));
  return Object.values(elements).every(Boolean) ? elements : null;
}

async function initUpdateSection() {
  const elements = updateElements();
  if (!elements) return;
  elements.button.addEventListener("click", () => checkForUpdates(elements));
  await listenUpdateProgress(elements.bar);
}

async function listenUpdateProgress(bar) {
  await listenDuringVisit("update:progress", (event) => showUpdateProgress(bar, event.payload ?? {}));
}

function showUpdateProgress(bar, payload) {
  if (payload.done === true) bar.value = 100;
  else if (payload.total) bar.value = Math.round((payload.downloaded / payload.total) * 100);
}

function showUpdateStatus(elements, text, color) {
  elements.text.textContent = text;
  if (color) elements.text.style.color = color;
  elements.status.style.display = "block";
}

async function checkForUpdates(elements) {
  elements.status.style.display = "none";
  elements.row.style.display = "none";
  elements.bar.value = 0;
  try {
    const result = await invoke("check_for_updates");
    if (!result.update_available) {
      showUpdateStatus(elements, window.t("update-up-to-date"), UPDATE_COLORS.ok);
      return;
    }
    showUpdateStatus(elements, window.t("update-available-version", { version: result.new_version }), UPDATE_COLORS.ok);
    const question = `${window.t("update-confirm")}\n\n${result.notes ?? ""}`.trim();
    if (!(await window.shell.dialog.ask(question, { title: "Quorbel | Aggiornamento", kind: "warning" }))) {
      showUpdateStatus(elements, window.t("update-cancelled"), UPDATE_COLORS.info);
      return;
    }
    elements.row.style.display = "block";
    showUpdateStatus(elements, window.t("update-downloading"), UPDATE_COLORS.info);
    await invoke("install_update");
    showUpdateStatus(elements, window.t("update-done"), UPDATE_COLORS.ok);
    setTimeout(() => window.shell.process.relaunch().catch(console.error), RELAUNCH_DELAY_MS);
  } catch (error) {
    console.error("update error:", error);
    showUpdateStatus(elements, window.t("update-error", { msg: errorText(error) }), UPDATE_COLORS.error);
  }
}
