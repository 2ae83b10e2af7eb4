// What the sections of the settings page share: their fields, their error
// messages and the shell events a visit listens to.

export function field(id) {
  return document.getElementById(id);
}

export function fieldValue(id) {
  return field(id).value.trim();
}

export function showError(key, error, shownMs = 5000) {
  message.loadMessage(window.t(key, { msg: errorText(error) }), message.bkRed, true, shownMs);
}

// The event listeners of the last visit, by event name; a new visit replaces them.
const visitListeners = new Map();

// A listener the page cannot get only leaves its section without live updates.
export async function listenDuringVisit(eventName, handler) {
  visitListeners.get(eventName)?.().catch(() => {});
  visitListeners.delete(eventName);
  if (!window.shell?.event) return;
  try {
    visitListeners.set(eventName, await window.shell.event.listen(eventName, handler));
  } catch (error) {
    console.error(`${eventName} listen err`, error);
  }
}
