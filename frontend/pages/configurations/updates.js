// The update section of the settings page: the check for a newer version, its
// download with progress, and the relaunch into it.
import { askDialog, errorText, invoke } from "../../scripts/bridge.js";
import { listenToShellDuringVisit } from "../../scripts/page-visit.js";

const UPDATE_COLORS = { ok: "var(--ck-ok, #2e7d32)", info: "var(--ck-info, #1565c0)", error: "var(--ck-red, #c62828)" };
const RELAUNCH_DELAY_MS = 1500;

const UPDATE_ELEMENT_IDS = {
  button: "updateCheckButton",
  status: "updateStatus",
  text: "updateStatusText",
  row: "updateProgressRow",
  bar: "updateProgress",
};

function updateElements(field) {
  const elements = Object.fromEntries(Object.entries(UPDATE_ELEMENT_IDS).map(([name, id]) => [name, field(id)]));
  return Object.values(elements).every(Boolean) ? elements : null;
}

// Wires the section, its elements found by `field`.
export function wireUpdateSection(field) {
  const elements = updateElements(field);
  if (!elements) return;
  elements.button.addEventListener("click", () => checkForUpdates(elements));
  listenToShellDuringVisit("update:progress", (event) => showUpdateProgress(elements.bar, event.payload ?? {}));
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
    if (!(await askDialog(question, window.t("update-ask-title")))) {
      showUpdateStatus(elements, window.t("update-cancelled"), UPDATE_COLORS.info);
      return;
    }
    elements.row.style.display = "block";
    showUpdateStatus(elements, window.t("update-downloading"), UPDATE_COLORS.info);
    await invoke("install_update", { version: result.new_version });
    showUpdateStatus(elements, window.t("update-done"), UPDATE_COLORS.ok);
    setTimeout(() => window.shell.process.relaunch().catch(console.error), RELAUNCH_DELAY_MS);
  } catch (error) {
    console.error("update error:", error);
    showUpdateStatus(elements, window.t("update-error", { msg: errorText(error) }), UPDATE_COLORS.error);
  }
}
