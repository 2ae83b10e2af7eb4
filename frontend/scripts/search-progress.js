// The frame's line that tells how far the making of the lists' search texts
// has come, while it runs: the lists answer meanwhile, only slower.
import { frameInvoke } from "./bridge.js";

// How often the frame asks, while a making runs.
const POLL_MS = 1000;

function show(line, progress) {
  line.hidden = !progress.running;
  if (progress.running) line.textContent = window.t("search-progress", { made: progress.made, rows: progress.rows });
}

// Follows the making from now on, and again each time the desktop language
// changes, which begins a new one.
export function watchSearchProgress(line) {
  let timer = null;
  const poll = async () => {
    clearTimeout(timer);
    timer = null;
    let progress;
    try {
      progress = await frameInvoke("get_list_search_progress");
    } catch (error) {
      console.warn("get_list_search_progress", error);
      line.hidden = true;
      return;
    }
    show(line, progress);
    if (progress.running) timer = setTimeout(poll, POLL_MS);
  };
  window.shell.event.listen("i18n:locale_changed", poll);
  return poll();
}
