// A window drawn over the page holds the keyboard while it is open: Tab and
// Shift+Tab go round its own controls, Escape closes it, and closing gives
// the focus back to the control that opened it. Its keys are listened to for
// the opening of the page on display only.
import { listenOnVisit } from "./page-visit.js";

const FOCUSABLE = ["a[href]", "button:not([disabled])", "input:not([disabled]):not([type='hidden'])",
  "select:not([disabled])", "textarea:not([disabled])", "[tabindex]:not([tabindex='-1'])"].join(",");

function focusablesIn(dialog) {
  return Array.from(dialog.querySelectorAll(FOCUSABLE)).filter((element) => element.getClientRects().length > 0);
}

// `dialog` is shown while it lacks `hiddenClass`. Answers { open, close }:
// `open` shows it with the focus on its first control, `close` hides it.
export function modalDialog(dialog, { hiddenClass = "hide" } = {}) {
  let opener = null;
  const isOpen = () => !dialog.classList.contains(hiddenClass);
  dialog.setAttribute("role", "dialog");
  dialog.setAttribute("aria-modal", "true");
  if (!dialog.hasAttribute("tabindex")) dialog.tabIndex = -1;

  const focusInside = (last = false) => {
    const controls = focusablesIn(dialog);
    ((last ? controls.at(-1) : controls[0]) ?? dialog).focus();
  };

  function open() {
    if (!isOpen()) opener = document.activeElement;
    dialog.classList.remove(hiddenClass);
    focusInside();
  }

  function close() {
    if (!isOpen()) return;
    dialog.classList.add(hiddenClass);
    if (opener?.isConnected) opener.focus();
    opener = null;
  }

  // Tab from the last control goes to the first, Shift+Tab from the first to
  // the last; from anywhere else the browser moves on within the dialog.
  function goRound(event) {
    const controls = focusablesIn(dialog);
    const at = controls.indexOf(document.activeElement);
    const leaving = event.shiftKey ? at <= 0 : at === -1 || at === controls.length - 1;
    if (!leaving) return;
    event.preventDefault();
    focusInside(event.shiftKey);
  }

  listenOnVisit(document, "keydown", (event) => {
    if (!isOpen()) return;
    if (event.key === "Escape") {
      event.preventDefault();
      close();
    } else if (event.key === "Tab") {
      goRound(event);
    }
  });
  // A click on the page behind, or the page moving the focus itself, brings
  // it back into the dialog.
  listenOnVisit(document, "focusin", (event) => {
    if (isOpen() && !dialog.contains(event.target)) focusInside();
  });
  return { open, close };
}
