// The tab buttons of a page (`.sectionContainer .tab .tablinks`): a click
// shows the section its data-divToShow names, hides the others, writes the
// button's text into the heading (unless the page keeps one heading for all
// its tabs) and puts the focus on the tab's field, when it has one.
// Each tab is { section, focus?, onOpen? }; the buttons, sections and fields
// are found under the page's `root` (the whole document when none is given).
import { within } from "./dom.js";

export const HEADING_FROM_TAB = "from-tab";
export const HEADING_FIXED = "fixed";

function tabButtons(root) {
  return Array.from(root.querySelectorAll(".sectionContainer .tab .tablinks"));
}

function openTab(clicked, tabs, heading, root) {
  const find = within(root);
  for (const button of tabButtons(root)) {
    find(button.getAttribute("data-divToShow")).style.display = "none";
    button.classList.add("inactive");
  }
  clicked.classList.remove("inactive");
  const section = clicked.getAttribute("data-divToShow");
  find(section).style.display = "block";
  if (heading === HEADING_FROM_TAB) document.getElementById("page_title").textContent = clicked.textContent.trim();
  const tab = tabs.find((candidate) => candidate.section === section);
  tab?.onOpen?.();
  if (tab?.focus) find(tab.focus)?.focus();
}

export function wireTabs(tabs, heading = HEADING_FROM_TAB, root = document) {
  for (const button of tabButtons(root)) button.addEventListener("click", () => openTab(button, tabs, heading, root));
}
