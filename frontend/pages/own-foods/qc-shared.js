// What the quality-control form and list share: the outcome of a controlled
// lot as a badge, and its rejected quantity.
import { element } from "../../scripts/dom.js";

const OUTCOMES = {
  accepted: { key: "qc-outcome-accepted", colour: "#2e7d32" },
  rejected: { key: "qc-outcome-rejected", colour: "#c62828" },
  partially_accepted: { key: "qc-outcome-partial", colour: "#ef6c00" },
};

// Any stored outcome other than "accepted" or "rejected" shows as partial.
export function outcomeBadge(code) {
  const outcome = OUTCOMES[code] ?? OUTCOMES.partially_accepted;
  return colouredBadge(window.t(outcome.key), outcome.colour);
}

// White bold text on a coloured background; `pill` rounds it fully.
export function colouredBadge(text, colour, pill = false) {
  const badge = document.createElement("span");
  badge.className = pill ? "qc-badge pill" : "qc-badge";
  badge.textContent = text;
  badge.style.backgroundColor = colour;
  return badge;
}

export function badgeCell(code) {
  return element("td", "", outcomeBadge(code));
}

// Controlled minus accepted, never below 0.
export function rejectedOf(controlled, accepted) {
  return Math.max(0, controlled - accepted);
}

export const ASK_TITLE_KEY = "ownfood-qc-ask-title";

// `root` holds the page.
export function openFormTab(root) {
  root.querySelector('.tablinks[data-divToShow="productionQualityControl"]').click();
}
