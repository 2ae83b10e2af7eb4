// The opening of the page on display, as the page loader began it. What a
// page attaches outside its own fragment (the document, the window, the
// shell's events) lasts exactly as long as that opening: the loader ends it
// when another page opens.

export function visitSignal() {
  return window.pageVisit.signal;
}

export function listenOnVisit(target, eventName, handler) {
  target.addEventListener(eventName, handler, { signal: visitSignal() });
}

// A shell event the page cannot subscribe to only leaves it without live updates.
export async function listenToShellDuringVisit(eventName, handler) {
  const signal = visitSignal();
  if (!window.shell?.event || signal.aborted) return;
  try {
    const unlisten = await window.shell.event.listen(eventName, handler);
    const end = () => Promise.resolve(unlisten()).catch(() => {});
    if (signal.aborted) end();
    else signal.addEventListener("abort", end, { once: true });
  } catch (error) {
    console.error(`${eventName} listen err`, error);
  }
}
