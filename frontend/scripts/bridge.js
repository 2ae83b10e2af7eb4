// The page's way to the back end and to the shell's dialogs.
import { whileOnDisplay } from "./page-visit.js";

// Resolves with the command's JSON answer and rejects with its rejection
// value: a text, or an object holding `message`. Asked by a page, the answer
// reaches it only while that page is still on display.
export function invoke(command, args = {}) {
  return whileOnDisplay(window.shell.invoke(command, args));
}

// The same for the frame, which outlives every page.
export function frameInvoke(command, args = {}) {
  return window.shell.invoke(command, args);
}

// The text of a rejection, whatever its shape.
export function errorText(error) {
  if (typeof error === "string") return error;
  if (error && typeof error.message === "string") return error.message;
  return String(error);
}

// The shell's question box, a warning unless `options` say otherwise (kind,
// okLabel, cancelLabel); resolves true for yes.
export function askDialog(text, title, options = {}) {
  return window.shell.dialog.ask(text, { title, kind: "warning", ...options });
}
