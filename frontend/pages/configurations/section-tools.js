// What the sections of the settings page share: their fields and their error
// messages.
import { errorText } from "../../scripts/bridge.js";
import { message } from "../../scripts/message.js";

export function field(id) {
  return document.getElementById(id);
}

export function fieldValue(id) {
  return field(id).value.trim();
}

export function showError(key, error, shownMs = 5000) {
  message.loadMessage(window.t(key, { msg: errorText(error) }), message.bkRed, true, shownMs);
}
