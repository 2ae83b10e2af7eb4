// The LAN-access section of the settings page: the server the tablets reach,
// its start at launch, and the access tokens handed to them as links.
import { option } from "../../scripts/dom.js";
import { askDialog, invoke } from "../../scripts/bridge.js";
import { message, showError } from "../../scripts/message.js";
import { iconCell, textCell, textOrEmpty } from "../../scripts/table-cells.js";
import { listenToShellDuringVisit } from "../../scripts/page-visit.js";
import { valueReader } from "./section-tools.js";

const LAN_DEFAULT_DAYS = 30;
const LAN_MESSAGE_MS = 10000;
const SVG_NS = "http://www.w3.org/2000/svg";

// One opening of the page: the LAN-access section, its elements found by
// `field`.
export function openLanAccess(field) {
  const fieldValue = valueReader(field);
  return { wireLanSection, loadLanSection, refreshLanStatus };

  function wireLanSection() {
    field("lanStartButton").addEventListener("click", () => runLanServerCommand("lan_server_start", "configurations-server-start-error"));
    field("lanStopButton").addEventListener("click", () => runLanServerCommand("lan_server_stop", "configurations-server-stop-error"));
    field("lanAutostart").addEventListener("change", saveLanAutostart);
    field("lanTokenCreateButton").addEventListener("click", createLanToken);
    field("lanTokensTableBody").addEventListener("click", onLanTokensTableClick);
    listenToShellDuringVisit("lan:status-changed", refreshLanStatus);
  }

  async function loadLanSection() {
    await loadLanTokenUsers();
    await loadLanAutostart();
    await refreshLanStatus();
    await loadLanTokens();
  }

  async function loadLanTokenUsers() {
    try {
      const list = await invoke("get_users");
      field("lanTokenUser").replaceChildren(...list.map((user) => option(String(user.id), lanUserLabel(user))));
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
}

function lanUserLabel(user) {
  return `${textOrEmpty(user.first_name)} ${textOrEmpty(user.last_name)} (${textOrEmpty(user.role)})`;
}

// What the status block shows for a status: "off", { running: { url } } or { error: { message } }.
function lanStatusView(status) {
  if (status?.running) return { badge: window.t("lan-status-running"), className: "lan-running", url: textOrEmpty(status.running.url), running: true };
  if (status?.error) return { badge: window.t("lan-status-error"), className: "lan-error", url: textOrEmpty(status.error.message), running: false };
  return { badge: window.t("lan-status-off"), className: "lan-off", url: "", running: false };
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

function lanTokenRow(token) {
  const row = document.createElement("tr");
  const values = [token.user_name, token.name, token.created_at, token.expires_at ?? window.t("lan-token-never")];
  row.append(...values.map((value) => textCell(value)));
  const state = document.createElement("td");
  state.className = token.active ? "lan-active" : "lan-revoked";
  state.textContent = window.t(token.active ? "lan-token-active" : "lan-token-revoked");
  row.append(state, iconCell("fa-trash", { action: "revoke", id: token.id }, { title: window.t("row-revoke") }));
  return row;
}
