// One opening of a page. What a page starts while it is on display (a
// listener outside its own fragment, a typing pause, a shell subscription, a
// command) belongs to that opening and ends with it: a listener or pause of a
// page left behind never fires, and the answer to a command it asked is
// dropped, so no page acts after it was left.

// The opening on display; none while the frame itself works (start-up).
let onDisplay = null;

function createVisit() {
  const controller = new AbortController();
  const { signal } = controller;
  return {
    signal,
    end() {
      controller.abort();
      if (onDisplay?.signal === signal) onDisplay = null;
    },
  };
}

// Begins a page's opening, ending any earlier one still on display (one whose
// start failed handed back no teardown).
function openVisit() {
  onDisplay?.end();
  onDisplay = createVisit();
  return onDisplay;
}

// A page module's `init(root)`: opens the visit, runs `start(root)`, which
// builds the page's whole state, and hands back the page's teardown.
export function pageInit(start) {
  return async (root) => {
    const visit = openVisit();
    await start(root);
    return visit.end;
  };
}

// Settles as `promise` does while the opening on display when it was asked
// lasts; after that opening ends it never settles, and whatever waits for it
// is let go with the page.
export function whileOnDisplay(promise) {
  const signal = onDisplay?.signal;
  if (!signal) return promise;
  return new Promise((resolve, reject) => {
    promise.then((value) => signal.aborted || resolve(value), (error) => signal.aborted || reject(error));
  });
}

function visitSignal() {
  return onDisplay?.signal ?? AbortSignal.abort();
}

export function listenOnVisit(target, eventName, handler) {
  target.addEventListener(eventName, handler, { signal: visitSignal() });
}

// Runs `callback` when the opening on display ends.
export function onLeave(callback) {
  visitSignal().addEventListener("abort", callback, { once: true });
}

// A function that runs `callback` once `delayMs` have passed since it was
// last called (the pause in typing before a search); `cancel()` drops a run
// still waiting. The pause of a page that was left never ends.
export function pauseThen(callback, delayMs) {
  const signal = visitSignal();
  let timer;
  const restart = () => {
    clearTimeout(timer);
    if (!signal.aborted) timer = setTimeout(callback, delayMs);
  };
  restart.cancel = () => clearTimeout(timer);
  signal.addEventListener("abort", restart.cancel, { once: true });
  return restart;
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
