// A window drawn over the page holds the keyboard while it is open: Tab and
// Shift+Tab go round its own controls, Escape closes it, and closing gives
// the focus back to the control that opened it. Of dialogs open one over the
// other, the one on top holds it. Its keys are listened to for the opening of
// the page on display only.
import { listenOnVisit } from "./page-visit.js";

const FOCUSABLE = ["a[href]", "button:not([disabled])", "input:not([disabled]):not([type='hidden'])",
  "select:not([disabled])", "textarea:not([disabled])", "[tabindex]:not([tabindex='-1'])"].join(",");

// The dialogs open now, the last one on top, each as { dialog, isOpen }.
let openDialogs = [];

function focusablesIn(dialog) {
  return Array.from(dialog.querySelectorAll(FOCUSABLE)).filter((element) => element.getClientRects().length > 0);
}

// A dialog of a page left, or hidden without `close`, no longer counts.
function onTop(dialog) {
  openDialogs = openDialogs.filter((entry) => entry.dialog.isConnected && entry.isOpen());
  return openDialogs.at(-1)?.dialog === dialog;
}

function forget(dialog) {
  openDialogs = openDialogs.filter((entry) => entry.dialog !== dialog);
}

// `dialog` is shown while it has `shownClass` or, without one, while it
// lacks `hiddenClass`. Answers { open, close }: `open` shows it with the
// focus on its first control, `close` hides it. Escape runs `onEscape`, by
// default `close` (a dialog that asks something answers it by cancelling).
export function modalDialog(dialog, { hiddenClass = "hide", shownClass = null, onEscape = null } = {}) {
  let opener = null;
  const isOpen = () => (shownClass ? dialog.classList.contains(shownClass) : !dialog.classList.contains(hiddenClass));
  const setShown = (shown) => {
    if (shownClass) dialog.classList.toggle(shownClass, shown);
    else dialog.classList.toggle(hiddenClass, !shown);
  };
  dialog.setAttribute("role", "dialog");
  dialog.setAttribute("aria-modal", "true");
  if (!dialog.hasAttribute("tabindex")) dialog.tabIndex = -1;

  const focusInside = (last = false) => {
    const controls = focusablesIn(dialog);
    ((last ? controls.at(-1) : controls[0]) ?? dialog).focus();
  };

  function open() {
    if (!isOpen()) opener = document.activeElement;
    forget(dialog);
    openDialogs.push({ dialog, isOpen });
    setShown(true);
    focusInside();
  }

  function close() {
    forget(dialog);
    if (!isOpen()) return;
    setShown(false);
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

  const holdsKeys = () => isOpen() && onTop(dialog);
  // Only the dialog on top answers a key: one under it is not on top, or
  // finds the key already taken.
  listenOnVisit(document, "keydown", (event) => {
    if (event.defaultPrevented || !holdsKeys()) return;
    if (event.key === "Escape") {
      event.preventDefault();
      (onEscape ?? close)();
    } else if (event.key === "Tab") {
      goRound(event);
    }
  });
  // A click on the page behind, or the page moving the focus itself, brings
  // it back into the dialog.
  listenOnVisit(document, "focusin", (event) => {
    if (holdsKeys() && !dialog.contains(event.target)) focusInside();
  });
  return { open, close };
}
